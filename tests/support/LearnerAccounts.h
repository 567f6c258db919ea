#pragma once

#include <sys/types.h>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <vector>

// Two learners' real accounts as an administrator sets them up to share an
// app folder: each with a group of its own, both also in one shared group.
// Only root can make them and run as them.
class LearnerAccounts {
public:
    struct Account {
        uid_t uid = 0;
        gid_t gid = 0;
        std::vector<gid_t> groups;
    };

    // The shared group and the learners' names.
    static constexpr char kGroup[] = "quillon-tg";
    static constexpr const char* kLearners[] = {"quillon-t1", "quillon-t2"};

    // The two learners' accounts, made when missing, and the shared group's
    // id; empty, with why, when they cannot be had (not root, or the account
    // tools failed).
    static std::vector<Account> Make(gid_t* pGroup, QString* pWhy);
    // Has the process become the account, with the umask, as it starts; it
    // ends with code 77 when the account cannot be taken.
    static void BecomeAs(QProcess& process, const Account& who, mode_t mask);
    // Runs a program as the account with the umask, to its end within the
    // test's guard: true when it ended with 0; pErrors gets what it wrote on
    // its error output.
    static bool Run(const Account& who, mode_t mask, const QString& program,
                    const QStringList& arguments, QString* pErrors = nullptr);
};
