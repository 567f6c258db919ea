#include "LocalFileGuard.h"

#include <QWebEngineProfile>

#include "platform/base/RegularFile.h"

void LocalFileGuard::Install()
{
    static LocalFileGuard guard;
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
    // A file that is not there is the engine's to report, as it always was.
    if (RegularFile::look(url.toLocalFile()) == RegularFile::NotRegular) info.block(true);
}
