#pragma once

#include <QPoint>

class QWidget;

// The popups of a question run (hint windows, popup panels) are child widgets
// of the host window: they follow the main window without help and behave the
// same on every platform. Their builders place them in screen coordinates;
// these helpers convert.
class ChildPopup {
public:
    // Marks a window as the host of the popups of the windows inside it (the
    // exercise player, the test host page).
    static void SetPopupHost(QWidget* host, bool on = true);
    // The widget that carries the popups of a window: the nearest host among
    // the window and its ancestors, else its top-level window.
    static QWidget* HostFor(QWidget* owner);
    // Top-left corner of a window on the screen: a child widget's client origin,
    // a top-level window's frame.
    static QPoint ScreenTopLeft(const QWidget* w);
    // Moves a window so that its top-left corner lies at a screen point,
    // keeping its size and stacking order.
    static void MoveToScreen(QWidget* w, const QPoint& screenPos);
};
