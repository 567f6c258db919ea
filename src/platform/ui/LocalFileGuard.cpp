/*
 * Sends requests for local file addresses on the default web profile over to LocalPageScheme and
 * lets other addresses pass.
 */
#include "LocalFileGuard.h"

#include <QWebEngineProfile>

#include "LocalPageScheme.h"

void LocalFileGuard::Install()
{
    static LocalFileGuard guard;
    // A static's initialiser runs once, so later calls change nothing.
    static const bool installed = [] {
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&guard);
        return true;
    }();
    Q_UNUSED(installed);
}

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    if (!url.isLocalFile()) return;
    info.redirect(LocalPageScheme::fromFileUrl(url));
}
