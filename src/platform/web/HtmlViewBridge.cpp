/*
 * Forwards each call from a page's script to the view with its arguments unchanged and unchecked;
 * the view is also the QObject parent, so it deletes the bridge.
 */
#include "HtmlViewBridge.h"

#include "HtmlView.h"

HtmlViewBridge::HtmlViewBridge(HtmlView* view) : QObject(view), m_view(view) {}

void HtmlViewBridge::pageReady(const QString& token)
{
    m_view->pageReady(token);
}

void HtmlViewBridge::pageEvent(const QString& token, const QVariantMap& event,
                               const QVariantMap& values)
{
    m_view->pageEvent(token, event, values);
}

void HtmlViewBridge::pageValues(const QString& token, const QVariantMap& values)
{
    m_view->pageValues(token, values);
}

void HtmlViewBridge::pageClickDone()
{
    m_view->pageClickDone();
}
