#pragma once

#include <QTest>

#include "platform/ui/HtmlView.h"

// Real mouse clicks on page elements: QTest events on the widget that takes the
// view's input, at the middle of the element's rectangle. Header only, so tests
// that never show a page need not link the web engine.
class HtmlViewTester {
public:
    static bool click(HtmlView& view, const QString& id, Qt::MouseButton button = Qt::LeftButton) {
        const QRect rect = view.elementRect(id);
        if (rect.isEmpty()) return false;
        QTest::mouseClick(view.inputWidget(), button, Qt::NoModifier, rect.center());
        return true;
    }
};
