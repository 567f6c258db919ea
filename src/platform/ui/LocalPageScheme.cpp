#include "LocalPageScheme.h"

#include <QBuffer>
#include <QDir>
#include <QMimeDatabase>
#include <QMimeType>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "platform/base/RegularFile.h"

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
    QByteArray bytes;
    if (url.host() != kHost || !QDir::isAbsolutePath(path) ||
        RegularFile::read(path, bytes) != RegularFile::Ok) {
        // What the engine made of a missing file before.
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The type by the name alone, as the engine tells it for a local file (a
    // page that starts as XHTML is still read as HTML); no character set, so
    // that a page's own declaration, or else the view's default, decides as
    // before. A name that tells nothing leaves it to the content.
    static const QMimeDatabase types;
    QMimeType mime = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (mime.isDefault()) mime = types.mimeTypeForData(bytes);
    const QByteArray type = mime.name().toLatin1();
    // The engine reads the buffer on a thread of its own until the job goes.
    auto* buffer = new QBuffer;
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
    job->reply(type, buffer);
}
