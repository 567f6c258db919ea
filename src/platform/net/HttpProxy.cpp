/*
 * Decides how each URL is to be reached: directly, through a proxy, or not at all. fromEnvironment
 * copies the settings once, and routeFor then works on that copy alone, so later changes to the
 * environment have no effect. The bypass list is consulted before the proxy setting is parsed,
 * which leaves a bypassed host reachable even when the setting is malformed.
 */
#include "HttpProxy.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <initializer_list>

namespace {

// The first of the variables that is set and not empty.
QString firstSet(const QProcessEnvironment& env, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const QString value = env.value(QString::fromLatin1(name)).trimmed();
        if (!value.isEmpty()) return value;
    }
    return {};
}

bool isHttps(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

}  // namespace

HttpProxy HttpProxy::fromEnvironment(const QProcessEnvironment& env)
{
    HttpProxy proxy;
    const bool cgi = env.contains(QStringLiteral("REQUEST_METHOD"));
    proxy.m_http =
        cgi ? firstSet(env, {"http_proxy"}) : firstSet(env, {"http_proxy", "HTTP_PROXY"});
    proxy.m_https = firstSet(env, {"https_proxy", "HTTPS_PROXY"});
    // Runs of commas and white space count as one separator: "a, b,,c" gives three items.
    proxy.m_noProxy = firstSet(env, {"no_proxy", "NO_PROXY"})
                          .split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    return proxy;
}

HttpProxy::Route HttpProxy::routeFor(const QUrl& url) const
{
    const QString& setting = isHttps(url) ? m_https : m_http;
    if (setting.isEmpty() || bypassed(url)) return {};
    Route route;
    // Each early return below leaves the route refused; only a setting that passes all the checks
    // becomes Proxy.
    route.kind = Route::Unusable;
    // Without the added scheme, "proxy:3128" would be read as a URL of scheme "proxy".
    const QUrl proxy(
        setting.contains(QLatin1String("://")) ? setting : QStringLiteral("http://") + setting,
        QUrl::StrictMode);
    const int port = proxy.port(80);
    if (!proxy.isValid() ||
        proxy.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 ||
        proxy.host().isEmpty() || port <= 0 ||
        (!proxy.path().isEmpty() && proxy.path() != QLatin1String("/")) || proxy.hasQuery() ||
        proxy.hasFragment())
        return route;
    route.kind = Route::Proxy;
    route.host = proxy.host();
    route.port = quint16(port);
    if (!proxy.userName().isEmpty()) {
        // Basic credentials are encoded from the decoded text: "p%40ss" in the setting is sent as
        // "p@ss". A password without a user name is ignored.
        const QString credentials =
            proxy.userName(QUrl::FullyDecoded) + u':' + proxy.password(QUrl::FullyDecoded);
        route.authorization = "Basic " + credentials.toUtf8().toBase64();
    }
    return route;
}

bool HttpProxy::bypassed(const QUrl& url) const
{
    const QString host = url.host().toLower();  // an IPv6 address without its brackets
    const int port = url.port(isHttps(url) ? 443 : 80);
    // Null when the host is a name. Nothing is resolved here, so a subnet item never matches a
    // name.
    const QHostAddress address(host);
    for (const QString& item : m_noProxy) {
        if (item == u'*') return true;
        if (item.contains(u'/')) {  // a subnet, "10.0.0.0/8"
            const std::pair<QHostAddress, int> subnet = QHostAddress::parseSubnet(item);
            if (!address.isNull() && !subnet.first.isNull() && address.isInSubnet(subnet))
                return true;
            continue;
        }
        // "name", "name:port", an address, "[IPv6 address]:port".
        QString name = item;
        QString itemPort;
        if (name.startsWith(u'[')) {
            const qsizetype close = name.indexOf(u']');
            if (close < 0) continue;
            const QString rest = name.mid(close + 1);
            if (!rest.isEmpty() && !rest.startsWith(u':')) continue;
            // "[::1]:8080" gives port "8080" and name "::1".
            itemPort = rest.mid(1);
            name = name.mid(1, close - 1);
        } else if (name.count(u':') == 1) {
            // Exactly one colon marks a port; a bare IPv6 address such as "::1" has more and stays
            // whole.
            itemPort = name.section(u':', 1);
            name = name.section(u':', 0, 0);
        }
        if (!itemPort.isEmpty()) {
            bool ok = false;
            if (itemPort.toInt(&ok) != port || !ok) continue;
        }
        // An address is named only as one.
        const QHostAddress itemAddress(name);
        if (!itemAddress.isNull() || !address.isNull()) {
            if (itemAddress.isEqual(address)) return true;
            continue;
        }
        // A name covers the names under it: "example.org", ".example.org"
        // and "*.example.org" all cover "www.example.org".
        if (name.startsWith(QLatin1String("*.")))
            name = name.mid(2);
        else if (name.startsWith(u'.'))
            name = name.mid(1);
        name = name.toLower();
        // The added dot keeps "example.org" from covering "notexample.org". An item such as "*."
        // leaves an empty name, which covers nothing.
        if (!name.isEmpty() && (host == name || host.endsWith(u'.' + name))) return true;
    }
    return false;
}
