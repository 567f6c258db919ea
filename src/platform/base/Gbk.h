#pragma once

#include <QByteArray>
#include <QString>

// The data files, pages and settings of the program are GBK text. Anything that
// looks inside a name (case, separators) must work on decoded text: GBK trail
// bytes include 0x5C and 'A'-'Z', so byte-wise work corrupts names.
class Gbk {
public:
    static QString decode(QByteArrayView bytes);
    static QByteArray encode(QStringView text);
    // Lower case of a GBK name, done on the decoded text.
    static QByteArray toLower(QByteArrayView bytes);
};
