#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <memory>
#include <source_location>
#include <utility>

#include "TestGuard.h"
#include "platform/base/Spin.h"
#include "platform/web/HtmlDialog.h"
#include "platform/web/HtmlView.h"

// What a test reads of a page and its real input on page elements: QTest
// events on the widget that takes the view's input, at the middle of the
// element's rectangle. Each makes the web view of a view not shown yet, and
// its waits turn the event loop (the engine's work is driven by it; a wait
// that sleeps between rounds of events slows a page load down to seconds)
// within the test's guard. Header only, so tests that never show a page need
// not link the web engine.
class HtmlViewTester {
public:
    // Waits until the last navigation has loaded and the values written have
    // reached the page; false on a failed load or when timeoutMs (the guard
    // unless given) ends the wait.
    static bool waitForLoaded(HtmlView* view, int timeoutMs = -1,
                              std::source_location where = std::source_location::current())
    {
        view->webView();
        TestGuard::Waiting waiting("a page loaded", where);
        return Spin::until(
                   [view] {
                       return !view->isLoading() &&
                              (!view->lastLoadOk() || !view->hasWritesInFlight());
                   },
                   timeoutMs < 0 ? TestGuard::Left() : qMin(timeoutMs, TestGuard::Left())) &&
               view->lastLoadOk();
    }
    static bool waitForLoaded(HtmlView& view, int timeoutMs = -1,
                              std::source_location where = std::source_location::current())
    {
        return waitForLoaded(&view, timeoutMs, where);
    }

    // Runs a script in the page's own world and returns its result (null when
    // none came within timeoutMs, the guard unless given).
    static QVariant evaluate(HtmlView* view, const QString& script, int timeoutMs = -1,
                             std::source_location where = std::source_location::current())
    {
        return evaluateIn(QWebEngineScript::MainWorld, view, script, timeoutMs, where);
    }
    // The same in the given world of the page.
    static QVariant evaluateIn(quint32 world, HtmlView* view, const QString& script,
                               int timeoutMs = -1,
                               std::source_location where = std::source_location::current())
    {
        auto result = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
        view->webView()->page()->runJavaScript(script, world, [result](const QVariant& v) {
            *result = {true, v};
        });
        TestGuard::Waiting waiting("a script's result", where);
        if (!Spin::until([&] { return result->first; },
                         timeoutMs < 0 ? TestGuard::Left() : qMin(timeoutMs, TestGuard::Left())))
            return {};
        return result->second;
    }
    // Runs body as the body of an async function in the given world and
    // returns what it returns, as text ("error: ..." for what it throws);
    // "pending" when it has not ended within the guard.
    static QString awaitScript(HtmlView* view, const QString& body,
                               quint32 world = QWebEngineScript::MainWorld,
                               std::source_location where = std::source_location::current())
    {
        evaluateIn(world, view,
                   QStringLiteral("window.__result = undefined; (async function(){ try { "
                                  "window.__result = String(await (async function(){ %1 })()); }"
                                  " catch (e) { window.__result = 'error: ' + e; } })(); true")
                       .arg(body),
                   -1, where);
        QString result = QStringLiteral("pending");
        TestGuard::Until(
            [&] {
                const QVariant value =
                    evaluateIn(world, view, QStringLiteral("window.__result"), -1, where);
                if (!value.isValid()) return false;
                result = value.toString();
                return true;
            },
            where);
        return result;
    }

    static QVariant evaluate(HtmlView& view, const QString& script, int timeoutMs = -1,
                             std::source_location where = std::source_location::current())
    {
        return evaluate(&view, script, timeoutMs, where);
    }

    // The widget that receives the view's mouse and key events.
    static QWidget* inputWidget(HtmlView* view)
    {
        QWebEngineView* web = view->webView();
        QWidget* proxy = web->focusProxy();
        return proxy ? proxy : web;
    }
    static QWidget* inputWidget(HtmlView& view) { return inputWidget(&view); }

    // The element's rectangle in inputWidget() coordinates, scrolled into view
    // first; empty when the page has no such element.
    static QRect elementRect(HtmlView* view, const QString& id)
    {
        const QString script =
            QStringLiteral(
                "(function(){var e=document.getElementById(%1);if(!e)return null;"
                "e.scrollIntoView({block:'nearest',inline:'nearest'});"
                "var r=e.getBoundingClientRect();"
                "return [r.left,r.top,r.width,r.height];})()")
                .arg(QString::fromUtf8(QJsonDocument(QJsonArray{id})
                                           .toJson(QJsonDocument::Compact)
                                           .chopped(1)
                                           .mid(1)));
        const QVariantList r = evaluate(view, script).toList();
        if (r.size() != 4) return {};
        QWebEngineView* web = view->webView();
        const qreal zoom = web->zoomFactor();
        const QRect inView = QRectF(r[0].toDouble() * zoom, r[1].toDouble() * zoom,
                                    r[2].toDouble() * zoom, r[3].toDouble() * zoom)
                                 .toAlignedRect();
        QWidget* input = inputWidget(view);
        return input == web ? inView : inView.translated(input->mapFrom(web, QPoint(0, 0)));
    }
    static QRect elementRect(HtmlView& view, const QString& id) { return elementRect(&view, id); }

    static bool click(HtmlView& view, const QString& id, Qt::MouseButton button = Qt::LeftButton)
    {
        const QRect rect = elementRect(view, id);
        if (rect.isEmpty()) return false;
        QTest::mouseClick(inputWidget(view), button, Qt::NoModifier, rect.center());
        return true;
    }

    // A click on the middle of an element without an id: the one the script
    // expression gives (a table row, a cell of it), scrolled into view.
    static bool clickElement(HtmlView& view, const QString& element)
    {
        const QVariantList r =
            evaluate(view, QStringLiteral("(function(){var e=%1;"
                                          "e.scrollIntoView({block:'nearest',inline:'nearest'});"
                                          "var b=e.getBoundingClientRect();"
                                          "return [b.left+b.width/2,b.top+b.height/2];})()")
                               .arg(element))
                .toList();
        if (r.size() != 2) return false;
        QTest::mouseClick(inputWidget(view), Qt::LeftButton, Qt::NoModifier,
                          QPoint(r[0].toInt(), r[1].toInt()));
        return true;
    }

    // A click on an element of a page's view, once the view has loaded it.
    static bool clickPage(HtmlDialog* page, const QString& id)
    {
        return waitForLoaded(page->View()) && click(*page->View(), id);
    }

    // Clicks into a text box, deletes what it holds and types the text.
    static bool type(HtmlView& view, const QString& id, const QString& text)
    {
        if (!click(view, id)) return false;
        const int length =
            evaluate(view, QStringLiteral("document.getElementById('%1').value.length").arg(id))
                .toInt();
        QWidget* input = inputWidget(view);
        QTest::keyClick(input, Qt::Key_End);
        for (int i = 0; i < length; ++i) QTest::keyClick(input, Qt::Key_Backspace);
        QTest::keyClicks(input, text);
        return true;
    }
};
