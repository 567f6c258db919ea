#pragma once

#include <sys/prctl.h>
#include <unistd.h>
#include <QMetaEnum>
#include <QtTest>
#include <optional>

#include "AppFixture.h"
#include "ChildActivity.h"
#include "ChildProgram.h"
#include "FaultFs.h"
#include "PrivateDesktop.h"
#include "ProgramRunner.h"
#include "TestPaper.h"
#include "XSessionManager.h"
#include "app/CExamDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/CKM.h"
#include "data/CTM.h"
#include "data/CVideo.h"
#include "data/Globals.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/desktop/SessionManagerClient.h"

// What the session manager's tests share: the program in a child, started
// under a manager and telling the test what it holds and hears; a stand-in
// manager in a child of another account; how a run ended; and the entry of
// their test files, which the children run again.

using namespace Qt::StringLiterals;

namespace {

// The progress that differs from a new learner's, one line per question or
// lesson, as the child holds it in memory.
inline QStringList heldProgress()
{
    QStringList out;
    for (const CTM* tm : std::as_const(Globals::m_arrTM))
        if (tm->m_nStatus != 0) out << u"tm %1|%2"_s.arg(tm->m_nID).arg(tm->m_nStatus);
    for (const CKM* km : std::as_const(Globals::m_arrKM))
        for (const CVideo* video : km->m_arrVideo)
            if (video->m_nStatus != 0 || video->m_nPos != 0)
                out << u"video %1|%2|%3"_s.arg(video->m_strFileName)
                           .arg(video->m_nStatus)
                           .arg(video->m_nPos);
    return out;
}

// The program's client of the session manager, in a child.
inline SessionManagerClient* sessionClient()
{
    return qApp->findChild<SessionManagerClient*>();
}

// The child: the activity of the scenario, a setting changed that only the
// end writes back, READY; then it runs until the session manager or a signal
// ends it. It answers the parent's "state N" with "STATE N shown" or "STATE N
// gone" (the main window), says its process id first ("PID" and the
// number), at each save the session manager asks of the program's data, once
// the program has saved, the progress it holds ("HELD" and heldProgress
// joined by commas), "DIE" when the manager's Die comes, and "SM" and the
// client's state each time it changes (SM Registered, SM NotUsed, SM Lost),
// and at its end "ENDED", or "ENDED BY A GUARD" when a guard of the test's
// closed its window. The
// argument: "quit" ends it as the learner ends it after READY; "cannot save"
// makes every write of the process fail before READY (a file-size limit of
// 0), and the first message shown then says "TOLD" and its text and waits
// for the parent's "ok", as a box waits for the learner.
inline int runManagedChild()
{
    const QString scenario = ChildProgram::Scenario();
    QObject lines;
    bool ok = false;
    bool waitedInVain = false;
    ChildProgram::Say("PID " + QByteArray::number(QCoreApplication::applicationPid()));
    ChildProgram::OnLine(&lines, [&](const QByteArray& line) {
        if (line == "ok") ok = true;
        if (line.startsWith("state ")) {
            const CQuillonDlg* main = CQuillonDlg::Main();
            ChildProgram::Say("STATE " + line.mid(6) +
                              (main && main->isVisible() ? " shown" : " gone"));
        }
    });
    if (SessionManagerClient* client = sessionClient()) {
        // After the program's own handler, which was connected first.
        QObject::connect(client, &SessionManagerClient::saveYourself, &lines,
                         [] { ChildProgram::Say("HELD " + heldProgress().join(u',').toUtf8()); });
        QObject::connect(client, &SessionManagerClient::die, &lines,
                         [] { ChildProgram::Say("DIE"); });
        QObject::connect(
            client, &SessionManagerClient::stateChanged, &lines,
            [](SessionManagerClient::State state) {
                ChildProgram::Say(
                    QByteArray("SM ") +
                    QMetaEnum::fromType<SessionManagerClient::State>().valueToKey(state));
            });
    }
    const int rc = ProgramRunner::Run(ChildProgram::Folder(), [&](CQuillonDlg& main) {
        if (!ChildActivity::Run(scenario, main)) return;
        main.m_pExamDlg->m_bQuickTest = 1;
        if (ChildProgram::Argument() == u"cannot save") {
            if (!ChildActivity::Step(
                    FaultFs::FailingWrites::Apply(FaultFs::FileSizeLimit, ChildProgram::Folder()),
                    "fault"))
                return;
            MsgBox::setPresenter([&](const MsgBox::Message& m) {
                MsgBox::recorded() << m;
                ChildProgram::Say("TOLD " + m.text.toUtf8().replace('\n', "\\n"));
                Spin::until([&] { return ok; }, 600000);
                return int(MsgBox::IdOk);
            });
        }
        ChildProgram::Say("READY");
        if (ChildProgram::Argument() == u"quit") ChildActivity::Quit(main);
        waitedInVain = !Spin::until([&] { return !main.isVisible(); }, 600000);
    });
    // How it ended: not by a guard of the test's, which would close the
    // window of a program that went on running, with status 0 too.
    ChildProgram::Say(waitedInVain || ProgramRunner::GuardClosed() ? "ENDED BY A GUARD" : "ENDED");
    ChildProgram::SayMessages();
    return rc;
}

// The child "manager": a session manager of the test's own that behaves as
// its argument says ("never registers", "first connection only" or "dies at
// once", then perhaps a comma and the well-known port to listen at, a comma
// and "tcp" to listen on TCP too, and a comma and the address of a host of the
// test's own whose clients it takes too), for another account; says "ADDRESS"
// and its addresses, joined by commas, and works until it is ended.
inline int runManagerStandIn()
{
    // Never longer than the test, even one its watchdog ended.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) return 1;
    const QStringList words = ChildProgram::Argument().split(u',');
    if (!words.value(3).isEmpty()) XSessionManager::TakeClientsFrom(words.value(3).toLatin1());
    const XSessionManager::Behaviour behaviour =
        words.value(0) == u"never registers"         ? XSessionManager::NeverRegisters
        : words.value(0) == u"first connection only" ? XSessionManager::FirstConnectionOnly
        : words.value(0) == u"dies at once"          ? XSessionManager::DiesAtOnce
                                                     : XSessionManager::Answers;
    XSessionManager manager(behaviour, words.value(1).toLatin1(), words.value(2) == u"tcp");
    if (!manager.Listening()) {
        ChildProgram::Say("FAILED " + manager.Log().join(u"; "_s).toUtf8());
        return 1;
    }
    ChildProgram::Say("ADDRESS " + manager.Addresses().join(','));
    for (;;) manager.Serve(60000);
}

// The program in a child on the desktop's X server (where Qt would have a
// session manager of its own), with SESSION_MANAGER naming the one given,
// and how long its client is given to register: the program's own deadline
// (0), or, for a row where the manager is to be used, the row's: a test's
// manager answers only when the test's process gets its turn, which a loaded
// machine may give it late.
inline ChildProgram::Start managed(const PrivateDesktop& desktop, const QByteArray& sessionManager,
                                   int deadlineMs = 0)
{
    ChildProgram::Start start;
    start.environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    start.environment.insert(u"DISPLAY"_s, QString::fromLatin1(desktop.Display()));
    start.environment.insert(u"SESSION_MANAGER"_s, QString::fromLatin1(sessionManager));
    if (deadlineMs > 0)
        start.environment.insert(u"QUILLON_TEST_SM_DEADLINE"_s, QString::number(deadlineMs));
    return start;
}

// The whole program in a child, registered with a session manager of the
// test's own as it starts, its activity done and READY said.
class ManagedChild {
public:
    explicit ManagedChild(XSessionManager::Behaviour behaviour = XSessionManager::Answers)
        : manager(behaviour)
    {
    }

    // A failure fails the running test function.
    void Start(const QString& activity, const QString& argument, const QDeadlineTimer& deadline)
    {
        QVERIFY(desktop.StartX(u"us"_s));
        QVERIFY2(manager.Listening(), qPrintable(manager.Log().join(u'\n')));
        ChildActivity::Prepare(f);
        child.emplace(activity, f.path(), argument, ChildProgram::SameUser,
                      managed(desktop, manager.Address(), ChildProgram::Left(deadline)));
        QVERIFY2(manager.WaitForClient(ChildProgram::Left(deadline)),
                 qPrintable(manager.Log().join(u'\n') + child->errors()));
        QVERIFY2(child->waitForLine("READY", ChildProgram::Left(deadline)),
                 ChildActivity::Report(*child, -1).constData());
    }

    PrivateDesktop desktop;
    XSessionManager manager;
    AppFixture f;
    std::optional<ChildProgram> child;
};

// The trace lines of the folder's runs.
inline QStringList traceOf(const AppFixture& f)
{
    QStringList trace;
    for (const QFileInfo& log :
         QDir(f.file(u"pf_blue"_s)).entryInfoList({u"qvm*.txt"_s}, QDir::Files))
        trace += f.traceLines(log.completeBaseName());
    return trace;
}

// The program's end was the one a signal or a session manager's Die begins
// (traced), not the close of a guard of the child's (which ends a child left
// running, with status 0 too). Without its trace when the trace could not be
// written.
inline bool endedInOrder(const AppFixture& f, const ChildProgram& child, bool traced)
{
    return child.output().contains("\nENDED\n") &&
           (!traced || traceOf(f).join(u'\n').contains(u"CQuillonApp::EndInOrder()!"_s));
}
#define VERIFY_ENDED_IN_ORDER_TRACED(f, child, traced)                    \
    QVERIFY2(endedInOrder(f, child, traced),                              \
             (ChildActivity::Report(child, -1) + "\ntrace:\n" +           \
              traceOf(f).filter(u"CQuillonApp::"_s).join(u'\n').toUtf8()) \
                 .constData())
#define VERIFY_ENDED_IN_ORDER(f, child) VERIFY_ENDED_IN_ORDER_TRACED(f, child, true)

// The entry of a session manager's test file. Its children start the test
// program again, and so this entry: "manager" runs the stand-in manager, a
// scenario the program; without one it runs the test.
template <class Test>
int runSessionManagerTest(int argc, char** argv)
{
    if (ChildProgram::Scenario() == u"manager") return runManagerStandIn();
    // The row's time for the program's client to register.
    if (const int ms = qEnvironmentVariableIntValue("QUILLON_TEST_SM_DEADLINE"); ms > 0)
        SessionManagerClient::SetDeadline(ms);
    FaultFs::Prepare();
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestPaper::RegisterScripts();
    if (!ChildProgram::Scenario().isEmpty()) return runManagedChild();
    Test test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace
