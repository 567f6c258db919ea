// The main window's version check: one request to the update server per
// start, answered asynchronously on the user-interface thread.

#include <QFile>
#include <QFileInfo>

#include "app/CQuillonDlg.h"
#include "data/Globals.h"
#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"
#include "platform/base/RegularFile.h"
#include "platform/base/TextFile.h"
#include "platform/base/WriteTarget.h"
#include "platform/net/HttpSession.h"
#include "platform/ui/WindowMessages.h"

namespace {

constexpr int kUpdatePort = 8989;

QString g_systemCfgPath;  // test hook: the administrator's settings file

// The key's value in "Home" of the settings file read from path, trimmed,
// when the file may be trusted with it; else none, and why is traced.
QString trustedValue(const QString& path, const IniFile& file, const QString& key)
{
    const QString value = file.value(QStringLiteral("Home"), key).trimmed();
    if (value.isEmpty() || file.trust() == IniFile::Trusted) return value;
    const RegularFile::Origin& origin = file.origin();
    QString why;
    switch (file.trust()) {
    case IniFile::Trusted:
        break;
    case IniFile::OthersFile:
        why = QStringLiteral("属于用户 %1（不是当前用户或 root）").arg(origin.owner);
        break;
    case IniFile::OpenToOthers:
        why = QStringLiteral("组或其他用户可以写入（权限 %1）")
                  .arg(origin.mode, 4, 8, QLatin1Char('0'));
        break;
    case IniFile::SecondName:
        why = QStringLiteral("另有 %1 个硬链接").arg(origin.names - 1);
        break;
    case IniFile::OpenFolder:
        why = QStringLiteral("所在路径上的文件夹 %1 其他用户可以改动").arg(origin.openFolder);
        break;
    }
    Globals::WriteLog(QStringLiteral("%1 %2，未采用其中的 %3").arg(path, why, key));
    return {};
}

}  // namespace

int CQuillonDlg::OpenInternetSession()
{
    if (m_hInternet) return 0;
    m_hInternet = new HttpSession(QByteArrayLiteral("Agent-AutoUpdate"), this);
    return 0;
}

int CQuillonDlg::CloseInternetSession()
{
    if (m_hInternet) {
        m_hInternet->Abort();
        // Later: this may run inside the session's own report of a request.
        m_hInternet->deleteLater();
    }
    m_hInternet = nullptr;
    return 0;
}

QString CQuillonDlg::AddressSetting(const QString& key)
{
    // In a shared app folder any learner can put a cfg.ini in place: a file
    // of their own, a link to one of root's whose lines they can steer, a
    // file of root's renamed to that name (a frame file the administrator's
    // run wrote out of the learner's pack), or they rewrite one left open to
    // them. Its addresses would send the administrator's run to the learner's
    // server, or open the learner's page in a browser running as the
    // administrator. Only a file no one else could have written or put where
    // it stands is taken; where the app folder is shared, the administrator
    // keeps the addresses in a file of their own outside it. The program's
    // own rewrite of an untrusted cfg.ini leaves the addresses out
    // (SaveSettings), so that a later run does not take them as the
    // program's.
    const QString value = trustedValue(CfgPath(), IniFile::load(CfgPath()), key);
    if (!value.isEmpty()) return value;
    // Read only for the key, not kept in place of cfg.ini.
    return trustedValue(SystemCfgPath(), IniFile::loadOnce(SystemCfgPath()), key);
}

QString CQuillonDlg::SystemCfgPath()
{
    return g_systemCfgPath.isEmpty() ? QStringLiteral("/etc/quillon.ini") : g_systemCfgPath;
}

void CQuillonDlg::SetSystemCfgPathForTest(const QString& path)
{
    g_systemCfgPath = path;
}

QStringList CQuillonDlg::AddressKeys()
{
    return {QStringLiteral("UpdateServer"), QStringLiteral("DownloadUrl")};
}

QUrl CQuillonDlg::UpdateUrl()
{
    const QString server = AddressSetting(QStringLiteral("UpdateServer"));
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
    DownloadUrlToFile(url, VersionFilePath(), [this](int result) {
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
    // Always from the server, never from a cache on the way.
    const HttpSession::Headers headers = {
        {"Accept", "*/*"}, {"Pragma", "no-cache"}, {"Cache-Control", "no-cache"}};
    m_hInternet->Get(
        url, headers, [this, path, done = std::move(done)](const HttpSession::Answer& answer) {
            if (answer.status == 0) {
                // No server answered: the session is not used again.
                CloseInternetSession();
                done(-1);
                return;
            }
            // Only a whole successful answer is the file asked for: an error
            // page is not, whatever it holds, nor a body cut at its cap or by
            // the connection; the copy of an earlier check then stays.
            const bool success = answer.status >= 200 && answer.status < 300;
            if (!success || answer.ending != HttpSession::Ending::Whole) {
                done(-1);
                return;
            }
            const bool written = WriteTarget::makeFolders(QFileInfo(path).path()) &&
                                 TextFile::writeAtomic(path, answer.body, {}, TextFile::NotSynced);
            done(written ? 0 : -1);
        });
}

int CQuillonDlg::ReadVersionFile()
{
    QFile file;
    if (RegularFile::open(file, VersionFilePath(), QIODevice::Text) != RegularFile::Ok) {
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
