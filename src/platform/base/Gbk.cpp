#include "Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString Gbk::decode(QByteArrayView bytes)
{
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

QByteArray Gbk::encode(QStringView text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QByteArray Gbk::toLower(QByteArrayView bytes)
{
    return encode(decode(bytes).toLower());
}
