#include "LocalFileGuard.h"

#include <QWebEngineProfile>
#include <utility>

#include "LocalPageScheme.h"

void LocalFileGuard::PrepareProcess()
{
    // Port 9 of this machine takes no proxy's work (the discard service, if
    // anything); loopback addresses go through it too, not around it. WebRTC
    // gets no UDP, and no responder of local names, whose sockets, one on
    // each interface, would stay for the rest of the run.
    static const char kNowhere[] =
        " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
        " --disable-features=WebRtcHideLocalIpsWithMdns"
        " --proxy-server=127.0.0.1:9 --proxy-bypass-list=<-loopback>";
    static bool prepared = false;
    if (std::exchange(prepared, true)) return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + kNowhere).trimmed());
}

void LocalFileGuard::Install()
{
    static LocalFileGuard guard;
    static const bool installed = [] {
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&guard);
        return true;
    }();
    Q_UNUSED(installed);
}

bool LocalFileGuard::allows(const QUrl& url)
{
    const QString scheme = url.scheme();
    if (url.isLocalFile()) return LocalPageScheme::serves(url.path(QUrl::FullyDecoded));
    return scheme == QLatin1String(LocalPageScheme::kScheme) || scheme == u"data" ||
           scheme == u"blob" || scheme == u"about";
}

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    if (!allows(url))
        info.block(true);
    else if (url.isLocalFile())
        info.redirect(LocalPageScheme::fromFileUrl(url));
}
