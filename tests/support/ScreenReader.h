#pragma once

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "TestGuard.h"
#include "platform/base/Spin.h"

// What a real X screen shows, read back pixel by pixel: what the learner
// sees, whichever window painted it.
class ScreenReader {
public:
    // The colour at a point of the screen (invalid when it cannot be read).
    static QColor At(QPoint at)
    {
        const QImage shot =
            QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
        return shot.isNull() ? QColor() : shot.pixelColor(0, 0);
    }

    // Asked from inside the loop of a box that has shown: "BOX SHOWN" when its
    // face is on the screen at a corner of it, where only its face is, a
    // second on; else what is there instead.
    static QByteArray BoxFace(const QMessageBox& box)
    {
        Spin::until([] { return false; }, 1000);
        const QPoint corner = box.geometry().topLeft() + QPoint(4, 4);
        const QColor face = box.palette().color(QPalette::Window);
        if (TestGuard::Until([&] { return At(corner) == face; })) return "BOX SHOWN";
        return "BOX " + At(corner).name().mid(1).toUtf8() + " not " + face.name().mid(1).toUtf8();
    }
};
