#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// The field form shared by the course file and the progress files: fields
// "<key:value>" anywhere in a line of GBK text.
class CFieldLine {
public:
    CFieldLine() = delete;

    // Finds the first occurrence of key (its full text, e.g. "<tmid:") at or
    // after from. The value runs to the first '>' after the key, or is empty
    // when none follows. False when the key does not occur.
    static bool Find(QByteArrayView line, QByteArrayView key, QByteArray* value = nullptr,
                     qsizetype from = 0);

    // A decimal number the way the files were always read: leading white space,
    // an optional sign, then the digits up to the first other character; no
    // digits give 0. Out-of-range values saturate.
    static qint64 Int64(QByteArrayView value);
    static int Int(QByteArrayView value);
};
