#include "Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

// GBK keeps ASCII as it is. Text of ASCII alone, most lines of the files,
// skips the converter, which costs more to set up than a short line to convert.
QString Gbk::decode(QByteArrayView bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes.data(), bytes.size());
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

QByteArray Gbk::encode(QStringView text)
{
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLatin1();
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QByteArray Gbk::toLower(QByteArrayView bytes)
{
    return encode(decode(bytes).toLower());
}
