#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

// The web proxy the environment names for an address, as Linux programs take
// it: http_proxy for http addresses, https_proxy for https ones, each in lower
// case before upper case, and none for a host that no_proxy names ("*", a
// name that also covers the names under it, an address, a subnet, each
// perhaps with a port). HTTP_PROXY is not taken in a CGI process, where a
// request's Proxy header sets it. Only plain http proxies (as "host:port" or
// "http://[user:password@]host[:port]", port 80 by default) can be used; a
// proxy given in any other form is not, and the address is then not reached
// at all rather than reached around the proxy.
class HttpProxy {
public:
    // No proxy.
    HttpProxy() = default;
    static HttpProxy fromEnvironment(
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

    struct Route {
        enum Kind { Direct, Proxy, Unusable } kind = Direct;
        QString host;  // the proxy's
        quint16 port = 0;
        QByteArray authorization;  // a Proxy-Authorization value, or empty
    };
    Route routeFor(const QUrl& url) const;

private:
    bool bypassed(const QUrl& url) const;

    QString m_http;
    QString m_https;
    QStringList m_noProxy;
};
