#pragma once

#include <QString>

// A record of two texts; it belongs to whoever makes it.
class CRequire {
public:
    QString m_strFirst;
    QString m_strSecond;
};
