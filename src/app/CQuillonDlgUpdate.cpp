// The main window's version check: one request to the update server per
// start, answered asynchronously on the user-interface thread.

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <memory>

#include "app/CQuillonDlg.h"
#include "data/Globals.h"
#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"
#include "platform/ui/WindowMessages.h"

namespace {

constexpr int kUpdatePort = 8989;
// A silent server must not keep the check open for the whole run.
constexpr int kTransferTimeoutMs = 10000;
// The answer is eight digits; an error page or anything else gets no further
// than this.
constexpr qint64 kMaxAnswerBytes = 4096;

// A network error before or during the transfer, as against an answer of the
// server (an error page too), which counts as the answer.
bool isNetworkError(QNetworkReply::NetworkError e)
{
    return e != QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied;
}

}  // namespace

int CQuillonDlg::OpenInternetSession()
{
    if (m_hInternet) return 0;
    m_hInternet = new QNetworkAccessManager(this);
    return 0;
}

int CQuillonDlg::CloseInternetSession()
{
    if (m_pUpdateReply) {
        m_pUpdateReply->disconnect(this);
        m_pUpdateReply->abort();
        m_pUpdateReply->deleteLater();
    }
    // Later: this may run inside a signal of one of the session's replies.
    if (m_hInternet) m_hInternet->deleteLater();
    m_hInternet = nullptr;
    return 0;
}

QUrl CQuillonDlg::UpdateUrl()
{
    const QString server =
        IniFile::readString(CfgPath(), QStringLiteral("Home"), QStringLiteral("UpdateServer"))
            .trimmed();
    if (server.isEmpty()) return {};
    // Only a host and a port: a path, a user or a query in the setting makes
    // no server.
    const QUrl given(QStringLiteral("http://") + server, QUrl::StrictMode);
    if (!given.isValid() || given.host().isEmpty() || !given.path().isEmpty() ||
        !given.userInfo().isEmpty() || given.hasQuery() || given.hasFragment())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(given.host());
    url.setPort(given.port(kUpdatePort));
    url.setPath(QStringLiteral("/verrepo/%1/version.txt").arg(Globals::GetModuleCode()));
    return url;
}

QString CQuillonDlg::VersionFilePath()
{
    return AppPaths::find(Globals::m_strAppDir, QStringLiteral("update/version.txt"));
}

int CQuillonDlg::CheckForUpdate()
{
    const QUrl url = UpdateUrl();
    if (url.isEmpty() || !m_hInternet) {
        m_bUpdateBusy = 0;
        return -1;
    }
    const QString path = VersionFilePath();
    QDir().mkpath(QFileInfo(path).path());
    DownloadUrlToFile(url, path, [this](int result) {
        if (result != 0) {
            m_bUpdateBusy = 0;
            return;
        }
        ReadVersionFile();
    });
    return 0;
}

void CQuillonDlg::DownloadUrlToFile(const QUrl& url, const QString& path,
                                    std::function<void(int)> done)
{
    if (!m_hInternet) {
        done(-1);
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "*/*");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Agent-AutoUpdate"));
    // Always from the server, never kept in a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setTransferTimeout(kTransferTimeoutMs);

    QNetworkReply* reply = m_hInternet->get(request);
    m_pUpdateReply = reply;
    auto body = std::make_shared<QByteArray>();
    auto capped = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::readyRead, this, [reply, body, capped] {
        body->append(reply->read(kMaxAnswerBytes - body->size()));
        if (body->size() >= kMaxAnswerBytes && !*capped) {
            *capped = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, body, capped, path, done = std::move(done)] {
                reply->deleteLater();
                if (m_pUpdateReply == reply) m_pUpdateReply = nullptr;
                if (!*capped && reply->isOpen())
                    body->append(reply->read(kMaxAnswerBytes - body->size()));
                const bool answered =
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
                if (!*capped && isNetworkError(reply->error())) {
                    // No server reached: the session is not used again.
                    if (!answered) CloseInternetSession();
                    done(-1);
                    return;
                }
                QSaveFile file(path);
                const bool written = file.open(QIODevice::WriteOnly) &&
                                     file.write(*body) == body->size() && file.commit();
                done(written ? 0 : -1);
            });
}

int CQuillonDlg::ReadVersionFile()
{
    QFile file(VersionFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_bUpdateBusy = 0;
        return -1;
    }
    // The first line with its line end: exactly eight characters means eight
    // digits and nothing after them.
    const QByteArray line = file.readLine(1024);
    file.close();
    m_bUpdateBusy = 0;
    if (line.size() != 8) return -1;
    if (IniFile::atoi(QString::fromLatin1(line)) > Globals::m_nProgramVersion) {
        Globals::m_bUpdateReady = 1;
        PostMessage(this, WM_UPDATE_CHECKED, 1, 0);
    }
    return 0;
}
