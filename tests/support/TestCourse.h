#pragma once

#include <QByteArray>
#include <QColor>

// Picture helpers for tests.
class TestCourse {
public:
    // A picture file of one colour in the given format ("JPG", "BMP").
    static QByteArray Picture(const char* format, int width, int height, QColor color);
};
