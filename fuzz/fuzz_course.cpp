// The course file: read into the course model, which is then freed.
#include "FuzzSupport.h"
#include "data/CCourseReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::Put(QStringLiteral("dat/0000.dat"), Fuzz::Bytes(data, size));
    CCourseReader::Load(path);
    Globals::FreeCourseModel();
    MsgBox::clear();
    return 0;
}
