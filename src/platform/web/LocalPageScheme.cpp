#include "LocalPageScheme.h"

#include <QDir>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "PageFileReply.h"

const QByteArray LocalPageScheme::kScheme = QByteArrayLiteral("quillon-file");
const QString LocalPageScheme::kHost = QStringLiteral("local");

void LocalPageScheme::Register()
{
    static const bool registered = [] {
        QWebEngineUrlScheme scheme(kScheme);
        // With a host, all its pages are of one origin and site: the engine
        // keeps one renderer for them, as it does for local files, where a
        // path alone would give every page an origin and a renderer of its own.
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        // As local as file: is: no web content reaches it, and its pages load
        // their own files.
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                        QWebEngineUrlScheme::LocalAccessAllowed);
        QWebEngineUrlScheme::registerScheme(scheme);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

std::function<QString()>& folderSource()
{
    static std::function<QString()> source;
    return source;
}

}  // namespace

void LocalPageScheme::setFolder(std::function<QString()> folder)
{
    folderSource() = std::move(folder);
}

bool LocalPageScheme::serves(const QString& path)
{
    if (!folderSource() || !QDir::isAbsolutePath(path) || path.contains(QChar(0))) return false;
    const QString folder = QDir::cleanPath(folderSource()());
    if (!QDir::isAbsolutePath(folder) || folder == u'/') return false;
    return QDir::cleanPath(path).startsWith(folder + u'/');
}

void LocalPageScheme::Install()
{
    static LocalPageScheme handler;
    static const bool installed = [] {
        Register();
        QWebEngineProfile::defaultProfile()->installUrlSchemeHandler(kScheme, &handler);
        return true;
    }();
    Q_UNUSED(installed);
}

QUrl LocalPageScheme::fromFileUrl(const QUrl& url)
{
    if (!url.isLocalFile()) return url;
    QUrl out = url;
    out.setScheme(QString::fromLatin1(kScheme));
    out.setAuthority(kHost);
    return out;
}

QUrl LocalPageScheme::toFileUrl(const QUrl& url)
{
    if (url.scheme() != QLatin1String(kScheme) || url.host() != kHost) return url;
    // As QUrl::fromLocalFile makes it, so that the two compare equal.
    QUrl out = QUrl::fromLocalFile(url.path(QUrl::FullyDecoded));
    if (url.hasQuery()) out.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (url.hasFragment()) out.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    return out;
}

void LocalPageScheme::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    const QString path = url.path(QUrl::FullyDecoded);
    if (url.host() != kHost || !serves(path)) {
        // What the engine made of a missing file before.
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    PageFileReply::start(job, QDir::cleanPath(path));
}
