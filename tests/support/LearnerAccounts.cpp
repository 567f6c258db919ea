/*
 * Creates two system accounts with groupadd, useradd and usermod, and starts programs under their
 * ids. Make checks for root, ensures the shared group, then handles each learner and reads the
 * outcome back from the system's user and group databases instead of relying on a tool's exit
 * code. The Account it returns goes to Run or BecomeAs, which switch the child process to it
 * before the program starts.
 */
#include "LearnerAccounts.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QThread>
#include <algorithm>
#include <optional>

#include "TestGuard.h"

using namespace Qt::StringLiterals;

namespace {

bool runTool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    return process.waitForFinished(TestGuard::Left()) &&
           process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Another program may be changing the account files at the same moment (and
// holds their lock): the tool is tried again a few times.
bool runToolRetried(const QString& tool, const QStringList& arguments)
{
    // A failure of whatever cause is retried, so a lasting one costs 20 pauses of 100 ms, about 2
    // seconds, besides the tool's own run time.
    for (int tries = 0; tries < 20; ++tries) {
        if (runTool(tool, arguments)) return true;
        QThread::msleep(100);
    }
    return false;
}

std::optional<LearnerAccounts::Account> account(const char* name, gid_t shared)
{
    const passwd* pw = ::getpwnam(name);
    if (!pw) return std::nullopt;
    LearnerAccounts::Account out;
    out.uid = pw->pw_uid;
    out.gid = pw->pw_gid;
    int count = 32;
    out.groups.resize(size_t(count));
    // Gives -1 when the account has more than the 32 groups there is room for, which counts as no
    // account; otherwise count becomes the real number and the list shrinks to it, say from 32 to
    // 2.
    if (::getgrouplist(name, pw->pw_gid, out.groups.data(), &count) < 0) return std::nullopt;
    out.groups.resize(size_t(count));
    if (std::find(out.groups.begin(), out.groups.end(), shared) == out.groups.end())
        return std::nullopt;
    return out;
}

}  // namespace

std::vector<LearnerAccounts::Account> LearnerAccounts::Make(gid_t* pGroup, QString* pWhy)
{
    if (::geteuid() != 0) {
        *pWhy = u"only root can make the learners' accounts and run as them"_s;
        return {};
    }
    if (!::getgrnam(kGroup) &&
        !runToolRetried(u"groupadd"_s, {u"-f"_s, QString::fromLatin1(kGroup)})) {
        *pWhy = u"groupadd %1 failed"_s.arg(QString::fromLatin1(kGroup));
        return {};
    }
    const group* gr = ::getgrnam(kGroup);
    if (!gr) {
        *pWhy = u"no group %1"_s.arg(QString::fromLatin1(kGroup));
        return {};
    }
    *pGroup = gr->gr_gid;
    std::vector<Account> out;
    for (const char* name : kLearners) {
        const QString user = QString::fromLatin1(name);
        if (!::getpwnam(name) &&
            !runToolRetried(u"useradd"_s,
                            {u"-M"_s, u"-d"_s, u"/nonexistent"_s, u"-s"_s, u"/usr/sbin/nologin"_s,
                             u"-G"_s, QString::fromLatin1(kGroup), user}))
            continue;
        // Also reached by an account that existed before but is not in the shared group; -a adds
        // that group and keeps the others.
        if (!account(name, *pGroup))
            runToolRetried(u"usermod"_s, {u"-a"_s, u"-G"_s, QString::fromLatin1(kGroup), user});
        if (const auto made = account(name, *pGroup)) out.push_back(*made);
    }
    if (out.size() != 2) *pWhy = u"the learners' accounts could not be made"_s;
    return out.size() == 2 ? out : std::vector<Account>();
}

void LearnerAccounts::BecomeAs(QProcess& process, const Account& who, mode_t mask)
{
    process.setChildProcessModifier([who, mask] {
        // Groups and gid go first: once setuid has given up root, the process may no longer change
        // them.
        if (::setgroups(who.groups.size(), who.groups.data()) != 0 || ::setgid(who.gid) != 0 ||
            ::setuid(who.uid) != 0)
            _exit(77);
        ::umask(mask);
    });
}

bool LearnerAccounts::Run(const Account& who, mode_t mask, const QString& program,
                          const QStringList& arguments, QString* pErrors)
{
    QProcess process;
    BecomeAs(process, who, mask);
    process.start(program, arguments);
    const bool ended = process.waitForFinished(TestGuard::Left());
    if (pErrors) *pErrors = QString::fromLocal8Bit(process.readAllStandardError());
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
