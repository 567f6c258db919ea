#pragma once

#include <QByteArray>
#include <QColor>

// Course-model and picture helpers for tests.
class TestCourse {
public:
    // Deletes the whole course model of Globals and empties it.
    static void FreeModel();
    // A picture file of one colour in the given format ("JPG", "BMP").
    static QByteArray Picture(const char* format, int width, int height, QColor color);
};
