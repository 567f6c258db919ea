// cfg.ini and every other INI text: parsed from memory and from a file, read
// back by the program's own accessors, and rewritten with changed values.
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/base/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::Bytes(data, size);
    const IniFile ini(bytes);
    ini.contains(QStringLiteral("Setting"), QStringLiteral("SlideInterval"));
    ini.value(QStringLiteral("Course"), QStringLiteral("backG_1"));
    ini.intValue(QStringLiteral("Setting"), QStringLiteral("AutoNext"), 0);
    // The exit's keys set in one pass are set as one after the other would.
    const QList<IniFile::Setting> settings = {
        {QStringLiteral("ExerPlay"), QStringLiteral("AutoNext"), QStringLiteral("1")},
        {QStringLiteral("Setting"), QStringLiteral("autonext"), QStringLiteral("2")},
        {QStringLiteral("Test"), QStringLiteral("NeedLogin"), QStringLiteral("0")},
        {QStringLiteral("exerplay"), QStringLiteral("AutoHelp"), QStringLiteral("1")},
        {QStringLiteral("TEST"), QStringLiteral("needlogin"), QStringLiteral("3")}};
    QByteArray oneByOne = bytes;
    for (const IniFile::Setting& setting : settings)
        oneByOne = IniFile::withValues(oneByOne, {setting});
    if (IniFile::withValues(bytes, settings) != oneByOne) abort();

    const QString path = Fuzz::Put(QStringLiteral("pf_blue/cfg.ini"), bytes);
    IniFile::readString(path, QStringLiteral("Setting"), QStringLiteral("UserID"), {});
    IniFile::readInt(path, QStringLiteral("Setting"), QStringLiteral("SlideInterval"), 5);
    IniFile::load(path);
    IniFile::atoi(QString::fromLatin1(bytes.left(64)));
    return 0;
}
