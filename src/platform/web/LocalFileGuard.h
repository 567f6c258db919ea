#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Every request of every page passes here first. The pages are local files
// that any learner of a shared app folder may have written, so they reach
// the program's own files alone and no network: a file: address of the data
// folder is sent on to LocalPageScheme, which reads regular files alone (the
// engine opening a FIFO itself would hold one of its threads in the open for
// good, and the program's exit waiting on it; a link to a device would be
// read for ever, a folder listed); the scheme's own addresses, and data:,
// blob: and about: ones, which reach nothing outside the page, go on; every
// other request (a file elsewhere, http, https, WebSocket, ...) is refused
// and ends at once as failed. Installed once on the profile every page uses.
//
// WebRTC's connections pass by every request: pages lose it (HtmlViewPage;
// the engine has no switch that leaves it out), and should a window the page
// reaches by a road of its own keep it, the engine sends WebRTC over no UDP
// (while a connection lasts it holds a socket on the any-address that it sends
// nothing from) and keeps no socket for it once the connection is closed,
// only over TCP through its proxy (to a TURN server), and that proxy, the one
// of every connection the engine opens itself, is port 9 of this machine.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor {
public:
    // Before any thread runs and before the engine starts: the engine's
    // command line (QTWEBENGINE_CHROMIUM_FLAGS) gets the above.
    static void PrepareProcess();
    static void Install();

    // Whether a page may be shown or navigated to at url, as the interceptor
    // would let its request through.
    static bool allows(const QUrl& url);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
