#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

// One 800 by 600 screenshot of a demo question: a plain mock of the
// presentation application (title bar, menu bar, toolbars, a slide that shows
// the question's requirement, status bar and taskbar) or of the desktop, with
// the frame's hot regions drawn as neutral controls and a dialog behind the
// frame's widgets.
class CScreenshot {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    struct Control {
        QRect rect;
        QString label;
    };
    struct Scene {
        bool desktop = false;
        QString title;        // the slide's heading
        QString requirement;  // the slide's text
        QString step;         // "第 1 / 3 步"
        QPoint menuAt{28, 27};
        QList<Control> controls;
        QRect dialog;         // empty: no dialog
        QList<QRect> fields;  // sunken boxes under edit and combo boxes
        QRect dragSource;
        QImage dragPicture;
        QRect dropTarget;
    };

    static QImage Draw(const Scene& scene);
    // A picture of any chrome picture name, its key colour shown as the button face.
    static QImage ChromePicture(const QString& name);
};
