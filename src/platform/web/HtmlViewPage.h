#pragma once

#include <QWebEnginePage>

// The page of an HtmlView. Its documents may come from a shared folder that
// any learner can write, so they go nowhere but to the program's own files:
// a navigation elsewhere (a link, a script setting location) is refused and
// the page stays as it was, and no document of it, frames included, has
// WebRTC, whose connections no request passes by (LocalFileGuard stops
// every other road out). Links for the learner's browser are the program's
// to open (UrlOpener), never the page's.
class HtmlViewPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit HtmlViewPage(QObject* parent = nullptr);

    // For tests of the guard's work: in the documents of every page made from
    // now on, window.quillonGuardVisits counts the windows and frame elements
    // the guard there has looked at.
    static void countGuardVisits();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};
