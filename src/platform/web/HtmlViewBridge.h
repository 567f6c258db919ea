#pragma once

#include <QObject>
#include <QVariantMap>

class HtmlView;

// The object a page's script talks to over the web channel. Kept apart from the
// view so that a page reaches these calls and nothing else of the widget.
class HtmlViewBridge : public QObject {
    Q_OBJECT
public:
    explicit HtmlViewBridge(HtmlView* view);

public slots:
    void pageReady(const QString& token);
    void pageEvent(const QString& token, const QVariantMap& event, const QVariantMap& values);
    void pageValues(const QString& token, const QVariantMap& values);
    void pageClickDone();

private:
    HtmlView* m_view;
};
