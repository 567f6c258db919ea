#pragma once

#include <QColor>
#include <QtGlobal>

// A colour as the course data and the scripts write it: red in the low byte,
// then green, then blue (0xFFEEFF is red 255, green 238, blue 255).
using ColorRef = quint32;

constexpr ColorRef MakeColorRef(int r, int g, int b)
{
    return ColorRef(r & 0xFF) | (ColorRef(g & 0xFF) << 8) | (ColorRef(b & 0xFF) << 16);
}

inline QColor ColorRefToQColor(ColorRef c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline ColorRef QColorToColorRef(const QColor& c)
{
    return MakeColorRef(c.red(), c.green(), c.blue());
}
