#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Keeps the web engine from opening local files itself: a page, a style sheet
// or a picture of the data folder that is a FIFO when the engine opens it
// would hold one of the engine's threads in its open for good (and the
// program's exit waiting on it), a link to a device would be read for ever, a
// folder would be listed. A file: address a page names is sent on to
// LocalPageScheme, which reads regular files alone. Installed once on the
// profile every page uses.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor {
public:
    static void Install();

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
