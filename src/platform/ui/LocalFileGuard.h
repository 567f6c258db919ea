#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Keeps the web engine from local files that are not regular files: a page, a
// style sheet or a picture of the data folder that is a FIFO would hold one of
// the engine's threads in its open for good (and the program's exit waiting on
// it), a link to a device would be read for ever, a folder would be listed.
// Such a request is blocked, and the engine shows its page for a blocked one.
// Installed once on the profile every page uses.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor {
public:
    static void Install();

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
