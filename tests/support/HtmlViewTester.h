#pragma once

#include <QTest>

#include "platform/web/HtmlDialog.h"
#include "platform/web/HtmlView.h"

// Real input on page elements: QTest events on the widget that takes the view's
// input, at the middle of the element's rectangle. Header only, so tests that
// never show a page need not link the web engine.
class HtmlViewTester {
public:
    static bool click(HtmlView& view, const QString& id, Qt::MouseButton button = Qt::LeftButton)
    {
        const QRect rect = view.elementRect(id);
        if (rect.isEmpty()) return false;
        QTest::mouseClick(view.inputWidget(), button, Qt::NoModifier, rect.center());
        return true;
    }

    // A click on the middle of an element without an id: the one the script
    // expression gives (a table row, a cell of it), scrolled into view.
    static bool clickElement(HtmlView& view, const QString& element)
    {
        const QVariantList r =
            view.evaluate(QStringLiteral("(function(){var e=%1;"
                                         "e.scrollIntoView({block:'nearest',inline:'nearest'});"
                                         "var b=e.getBoundingClientRect();"
                                         "return [b.left+b.width/2,b.top+b.height/2];})()")
                              .arg(element))
                .toList();
        if (r.size() != 2) return false;
        QTest::mouseClick(view.inputWidget(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(r[0].toInt(), r[1].toInt()));
        return true;
    }

    // A click on an element of a page's view, once the view has loaded it.
    static bool clickPage(HtmlDialog* page, const QString& id)
    {
        return page->View()->waitForLoaded() && click(*page->View(), id);
    }

    // Clicks into a text box, deletes what it holds and types the text.
    static bool type(HtmlView& view, const QString& id, const QString& text)
    {
        if (!click(view, id)) return false;
        const int length =
            view.evaluate(QStringLiteral("document.getElementById('%1').value.length").arg(id))
                .toInt();
        QWidget* input = view.inputWidget();
        QTest::keyClick(input, Qt::Key_End);
        for (int i = 0; i < length; ++i) QTest::keyClick(input, Qt::Key_Backspace);
        QTest::keyClicks(input, text);
        return true;
    }
};
