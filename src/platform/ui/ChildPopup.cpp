/*
 * Finds the widget that carries a window's popups through a dynamic property set on hosts, and
 * converts positions between the screen and a widget's parent.
 */
#include "ChildPopup.h"

#include <QVariant>
#include <QWidget>

namespace {
const char kHostProperty[] = "_quillon_popupHost";
}

void ChildPopup::SetPopupHost(QWidget* host, bool on)
{
    host->setProperty(kHostProperty, on);
}

QWidget* ChildPopup::HostFor(QWidget* owner)
{
    if (!owner) return nullptr;
    for (QWidget* w = owner; w; w = w->parentWidget()) {
        if (w->property(kHostProperty).toBool()) return w;
        // The walk ends at the first top-level window, so a host mark on a dialog's parent is not
        // seen from inside the dialog.
        if (w->isWindow()) return w;
    }
    return owner->window();
}

QPoint ChildPopup::ScreenTopLeft(const QWidget* w)
{
    return w->isWindow() ? w->pos() : w->mapToGlobal(QPoint(0, 0));
}

void ChildPopup::MoveToScreen(QWidget* w, const QPoint& screenPos)
{
    if (w->isWindow() || !w->parentWidget())
        w->move(screenPos);
    else
        w->move(w->parentWidget()->mapFromGlobal(screenPos));
}
