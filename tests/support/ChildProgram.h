#pragma once

#include <signal.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <source_location>

#include "FaultFs.h"
#include "LinkedNetworks.h"
#include "TestGuard.h"
#include "platform/base/MsgBox.h"

// This test program started again as a child process that runs one scenario
// of the test: the test's main asks Scenario() first and, when it is set, runs
// that scenario instead of the tests. The child talks to the parent through
// its standard output, a line at a time; the messages it showed come last.
// Header only: only tests that start the whole program use it.
class ChildProgram {
public:
    // Unprivileged: as the user "nobody" when this process is root, for whom
    // file permissions hold (they do not for root), with a home of its own;
    // the child ends with code 77 when the user cannot be taken.
    enum User { SameUser, Unprivileged };

    // How the child is started beyond that: variables added to its
    // environment, SIGHUP ignored as `nohup` starts a program, and a network
    // namespace it runs in (LinkedNetworks; the child ends with code 78 when
    // it cannot enter it).
    struct Start {
        QProcessEnvironment environment;
        bool hangUpIgnored = false;
        int network = -1;
    };

    ChildProgram(const QString& scenario, const QString& folder, const QString& argument = {},
                 User user = SameUser)
        : ChildProgram(scenario, folder, argument, user, Start())
    {
    }
    ChildProgram(const QString& scenario, const QString& folder, const QString& argument, User user,
                 const Start& start)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLON_TEST_CHILD"), scenario);
        env.insert(QStringLiteral("QUILLON_TEST_CHILD_FOLDER"), folder);
        env.insert(QStringLiteral("QUILLON_TEST_CHILD_ARGUMENT"), argument);
        env.insert(start.environment);
        TestGuard::HandDown(env);
        const bool unprivileged = user == Unprivileged && geteuid() == 0;
        if (unprivileged) {
            QFile::setPermissions(m_home.path(), QFile::Permissions(0x7777));
            env.insert(QStringLiteral("HOME"), m_home.path());
        }
        if (unprivileged || start.hangUpIgnored || start.network >= 0) {
            // A checkout in a folder that user cannot enter counts as no such
            // user: the child could not start the program.
            m_process.setChildProcessModifier(
                [unprivileged, hangUpIgnored = start.hangUpIgnored, network = start.network,
                 program = QFile::encodeName(QCoreApplication::applicationFilePath())] {
                    if (hangUpIgnored) ::signal(SIGHUP, SIG_IGN);
                    if (network >= 0 && !LinkedNetworks::Enter(network)) _exit(78);
                    if (unprivileged &&
                        (!FaultFs::BecomeUnprivileged() || access(program.constData(), X_OK) != 0))
                        _exit(77);
                });
        }
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QCoreApplication::applicationFilePath(), {});
    }
    ~ChildProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    // The deadline of the running test function's waits (TestGuard).
    static QDeadlineTimer FunctionDeadline() { return TestGuard::Deadline(); }
    // What is left of a deadline, for the waits below.
    static int Left(const QDeadlineTimer& deadline)
    {
        return int(
            std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
    }

    // In the child: the scenario to run (empty in the test itself), its app
    // folder and its argument.
    static QString Scenario() { return qEnvironmentVariable("QUILLON_TEST_CHILD"); }
    static QString Folder() { return qEnvironmentVariable("QUILLON_TEST_CHILD_FOLDER"); }
    static QString Argument() { return qEnvironmentVariable("QUILLON_TEST_CHILD_ARGUMENT"); }
    // In the child: a line to the parent, and at the end every message shown.
    static void Say(const QByteArray& line)
    {
        fprintf(stdout, "%s\n", line.constData());
        fflush(stdout);
    }
    static void SayMessages()
    {
        for (const MsgBox::Message& message : MsgBox::recorded())
            Say("MSG:" + message.text.toUtf8().replace('\n', "\\n"));
    }

    // Waits until the child said the line; false when it ended or the time
    // ran out first (the test's guard unless given).
    bool waitForLine(const QByteArray& line, int msecs = -1,
                     std::source_location where = std::source_location::current())
    {
        return !waitForLineStarting(line, msecs, true, where).isNull();
    }
    // Waits until the child said a line that starts with `prefix` (the whole
    // line when `whole`): the first such line, null when it ended or the
    // time ran out first (the test's guard unless given).
    QByteArray waitForLineStarting(const QByteArray& prefix, int msecs = -1, bool whole = false,
                                   std::source_location where = std::source_location::current())
    {
        TestGuard::Waiting waiting("the child's line " + prefix, where);
        const QDeadlineTimer deadline = msecs < 0 ? TestGuard::Deadline() : QDeadlineTimer(msecs);
        for (;;) {
            for (const QByteArray& line : m_output.split('\n'))
                if (whole ? line == prefix : line.startsWith(prefix)) return line;
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) return {};
            m_process.waitForReadyRead(200);
            m_output += m_process.readAllStandardOutput();
        }
    }
    // A line to the child's standard input.
    void tell(const QByteArray& line)
    {
        m_process.write(line + '\n');
        m_process.waitForBytesWritten(5000);
    }
    // In the child: each line the parent tells goes to `onLine`, from the
    // event loop, while `context` lives.
    static void OnLine(QObject* context, std::function<void(const QByteArray&)> onLine)
    {
        auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, context);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(notifier, &QSocketNotifier::activated, context, [=] {
            char data[512];
            const ssize_t n = ::read(STDIN_FILENO, data, sizeof data);
            if (n <= 0) {
                notifier->setEnabled(false);
                return;
            }
            buffer->append(data, n);
            for (qsizetype end; (end = buffer->indexOf('\n')) >= 0;) {
                const QByteArray line = buffer->left(end);
                buffer->remove(0, end + 1);
                onLine(line);
            }
        });
    }
    // Sends the child a signal (SIGTERM: what a logout or a shutdown sends).
    void sendSignal(int number) { ::kill(pid_t(m_process.processId()), number); }
    // Ends the child at once, as a crash or a power cut would.
    void kill()
    {
        m_process.kill();  // SIGKILL
        m_process.waitForFinished(30000);
    }
    // Waits for the child to end by itself: its exit code, -1 when it crashed
    // or did not end in time (the test's guard unless given).
    int finish(int msecs = -1, std::source_location where = std::source_location::current())
    {
        TestGuard::Waiting waiting("the child's end", where);
        // One that ended while the event loop turned is no longer waited for.
        const bool ended = m_process.state() == QProcess::NotRunning ||
                           m_process.waitForFinished(msecs < 0 ? TestGuard::Left() : msecs);
        m_output += m_process.readAllStandardOutput();
        if (!ended || m_process.exitStatus() != QProcess::NormalExit) return -1;
        return m_process.exitCode();
    }
    bool crashed() const { return m_process.exitStatus() == QProcess::CrashExit; }
    // The signal that ended a crashed child (0 for one that ended by itself).
    int signal() const { return crashed() ? m_process.exitCode() : 0; }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }
    // The messages the child showed.
    QStringList messages() const
    {
        QStringList out;
        for (const QByteArray& line : m_output.split('\n'))
            if (line.startsWith("MSG:"))
                out << QString::fromUtf8(line.mid(4))
                           .replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        return out;
    }
    const QByteArray& output() const { return m_output; }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_output;
};
