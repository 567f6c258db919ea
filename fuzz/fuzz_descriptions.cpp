// A description file: parsed, and what parses checked by the validator.
#include "FuzzSupport.h"
#include "scripts/CDescParser.h"
#include "scripts/CDescValidator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QList<CDescParser::Error> errors;
    const QList<CQuestionDesc> all =
        CDescParser::parse(QString::fromUtf8(Fuzz::Bytes(data, size)), QStringLiteral("fuzz.txt"),
                           &errors);
    CDescValidator::checkAll(all);
    return 0;
}
