#pragma once

#include <QByteArray>
#include <QString>

// A short lesson video: a title card with a running clock and progress bar,
// stored as Motion-JPEG in an AVI file, which the player decodes with the
// GStreamer plugins the program already needs (avidemux, jpegdec).
class CLessonVideo {
public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 360;
    static constexpr int kFps = 8;

    static QByteArray Make(const QString& title, int seconds);
};
