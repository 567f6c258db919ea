#include <signal.h>
#include <QMessageBox>
#include <QtTest>

#include "AppFixture.h"
#include "ChildActivity.h"
#include "ChildProgram.h"
#include "HtmlViewTester.h"
#include "ProgramRunner.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestPaper.h"
#include "app/CExamDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "app/CSplashWnd.h"
#include "data/Globals.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WidgetMsgBox.h"

using namespace Qt::StringLiterals;

namespace {

// The signal's end has begun: its trace line is in the child's own log.
bool endBegun()
{
    QFile log(Globals::LogPath());
    return log.open(QIODevice::ReadOnly) && log.readAll().contains("CQuillonApp::EndInOrder()!");
}

// READY once a popup menu or a modal window is open, from the event loop that
// the open one runs.
void sayReadyWhenOpen(QObject* context)
{
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll] {
        if (!QApplication::activePopupWidget() && !QApplication::activeModalWidget()) return;
        poll->stop();
        ChildProgram::Say("READY");
    });
    poll->start(20);
}

// Tells the parent of each real message box as it shows ("BOX:" and its
// text), LOADING at the first; a key the learner presses as one comes while
// the splash window is up hides the splash from under the box.
class BoxWatch : public QObject {
public:
    explicit BoxWatch(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (e->type() != QEvent::Show || !box) return false;
        ChildProgram::Say("BOX:" + box->text().toUtf8().replace('\n', "\\n"));
        if (!m_loading) ChildProgram::Say("LOADING");
        m_loading = true;
        if (CSplashWnd::Current()) QTest::keyClick(box, Qt::Key_Shift);
        return false;
    }

private:
    bool m_loading = false;
};

// The child: the activity of the scenario, a setting changed that only the
// end writes back, READY, and then what ends the program. The argument holds
// words joined by commas: "quit button" ends it as the learner does
// (ChildActivity::Quit), "session" sends the quit event of a session
// manager's end; otherwise a signal from the parent ends it. "popup menu" and
// "message box": a real one is open when READY is said; "alt": Alt is held
// over the activity. "hold": once the main window has closed, the end says
// ENDING and waits for the parent's "go"; "hold after run" does the same once
// the program's run is over (its exit routine done, the process not yet
// gone). The scenario "starting" has no activity: the start's message waits
// for the end to begin before it goes on (a wait of the start's own, no
// window of its own); with "real boxes" every message is a real box
// instead (BoxWatch), which the end closes.
int runChild()
{
    const QString scenario = ChildProgram::Scenario();
    const QStringList words = ChildProgram::Argument().split(u',', Qt::SkipEmptyParts);
    const auto has = [&](const char* word) { return words.contains(QLatin1String(word)); };
    QObject lines;
    bool go = false;
    ChildProgram::OnLine(&lines, [&](const QByteArray& line) {
        if (line == "go") go = true;
    });
    const auto hold = [&] {
        ChildProgram::Say("ENDING");
        TestGuard::Until([&] { return go; });
    };
    if (scenario == u"starting" && has("real boxes")) {
        WidgetMsgBox::install(Globals::m_strProductName);
        new BoxWatch(&lines);
    } else if (scenario == u"starting") {
        MsgBox::setPresenter([](const MsgBox::Message& m) {
            MsgBox::recorded() << m;
            ChildProgram::Say("LOADING");
            TestGuard::Until(endBegun);
            return int(MsgBox::IdOk);
        });
    }
    const int rc = ProgramRunner::Run(ChildProgram::Folder(), [&](CQuillonDlg& main) {
        // The window may show inside the end's own box, which the end closes.
        if (has("real boxes")) return;
        if (!ChildActivity::Run(scenario, main)) return;
        main.m_pExamDlg->m_bQuickTest = 1;
        if (has("alt")) QTest::keyPress(HtmlViewTester::inputWidget(main.View()), Qt::Key_Alt);
        if (has("popup menu")) {
            sayReadyWhenOpen(&lines);
            PopupMenu menu;
            menu.AppendItem(u"第一项"_s, 1);
            menu.AppendItem(u"第二项"_s, 2);
            const int chosen = menu.Track(main.mapToGlobal(QPoint(300, 300)), &main);
            ChildProgram::Say("CHOSEN " + QByteArray::number(chosen));
        } else if (has("message box")) {
            sayReadyWhenOpen(&lines);
            WidgetMsgBox::install(Globals::m_strProductName);
            MsgBox::show(u"要保存吗?"_s, {}, MsgBox::YesNo, MsgBox::Question);
            MsgBox::setPresenter({});
        } else {
            ChildProgram::Say("READY");
        }
        if (has("quit button")) {
            ChildActivity::Quit(main);
        } else if (has("session")) {
            // Sent as the session manager's end sends it, from the event loop.
            QTimer::singleShot(0, qApp, [] {
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(qApp, &quit);
            });
        }
        // The end closes the window; the program's own loop then ends.
        TestGuard::Until([&] { return !main.isVisible(); });
        if (has("hold")) hold();
    });
    if (has("hold after run")) hold();
    ChildProgram::SayMessages();
    return rc;
}

// Waits until the trace log of the folder's session has the line.
bool waitForTrace(const AppFixture& f, const QString& line, const QDeadlineTimer& deadline)
{
    while (!deadline.hasExpired()) {
        for (const QFileInfo& log :
             QDir(f.file(u"pf_blue"_s)).entryInfoList({u"qvm*.txt"_s}, QDir::Files))
            if (f.traceLines(log.completeBaseName()).contains(line)) return true;
        QTest::qSleep(50);
    }
    return false;
}

}  // namespace

// A logout or a shutdown (SIGTERM), a closed terminal (SIGHUP), Ctrl+C
// (SIGINT) and a session manager's end stop the program as the learner's own
// end does: the activity under way and the session are kept, and it exits
// with status 0. Each runs the whole program in a child process (this program
// started again) and reads its database afterwards. The rows of a function
// share its guard (TestGuard), which this test's watchdog is sized for
// (tests/app/CMakeLists.txt): the table of ends runs thirteen children.
class TestEndSignals : public QObject {
    Q_OBJECT
private slots:
    void init();
    void endsAsTheQuitButtonEnds_data();
    void endsAsTheQuitButtonEnds();
    void hangUpIgnoredAtStart();
    void secondSignalEndsAtOnce();
    void signalDuringTheEnd_data();
    void signalDuringTheEnd();
    void signalWhileStarting_data();
    void signalWhileStarting();

private:
    // What a run of the activity ended by the quit button keeps, once per
    // activity in this process; a failure of that run fails the row.
    QStringList keptByQuitButton(const QString& activity, const QDeadlineTimer& deadline);
    // A child that ended by itself with status 0 and kept its session's row
    // (and the lesson's viewing stretch) in a whole database.
    static void checkEnded(ChildProgram& child, int rc, const AppFixture& f,
                           const QString& activity);

    QHash<QString, QStringList> m_keptByQuitButton;
};

void TestEndSignals::init()
{
    MsgBox::clear();
}

void TestEndSignals::checkEnded(ChildProgram& child, int rc, const AppFixture& f,
                                const QString& activity)
{
    QVERIFY2(rc == 0 && !child.output().contains("FAILED"),
             ChildActivity::Report(child, rc).constData());
    QCOMPARE(f.rows(u"select f_start <= f_end from tb_op_login"_s), QStringList{u"1"_s});
    if (activity == u"lesson") {
        QCOMPARE(f.rows(u"select f_filename, f_end > f_start from tb_op_video"_s),
                 QStringList{u"v.1-2.avi|1"_s});
    }
    QCOMPARE(f.rows(u"pragma integrity_check"_s), QStringList{u"ok"_s});
}

QStringList TestEndSignals::keptByQuitButton(const QString& activity,
                                             const QDeadlineTimer& deadline)
{
    if (m_keptByQuitButton.contains(activity)) return m_keptByQuitButton.value(activity);
    AppFixture f;
    ChildActivity::Prepare(f);
    ChildProgram child(activity, f.path(), u"quit button"_s);
    [&] {
        QVERIFY2(child.waitForLine("READY", ChildProgram::Left(deadline)),
                 ChildActivity::Report(child, -1).constData());
        checkEnded(child, child.finish(ChildProgram::Left(deadline)), f, activity);
    }();
    if (QTest::currentTestFailed()) return {};
    return m_keptByQuitButton[activity] = ChildActivity::Kept(f);
}

void TestEndSignals::endsAsTheQuitButtonEnds_data()
{
    QTest::addColumn<QString>("activity");
    QTest::addColumn<int>("signal");  // 0: the quit event of a session manager's end
    // Open or held when the end comes: a real popup menu, a real message box,
    // the Alt key.
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("lesson, SIGTERM") << "lesson" << SIGTERM << "";
    QTest::newRow("lesson, SIGHUP") << "lesson" << SIGHUP << "";
    QTest::newRow("question, SIGTERM") << "question" << SIGTERM << "";
    QTest::newRow("question, SIGINT") << "question" << SIGINT << "";
    QTest::newRow("test, SIGTERM") << "test" << SIGTERM << "";
    QTest::newRow("test, popup menu open, SIGHUP") << "test" << SIGHUP << "popup menu";
    QTest::newRow("question, popup menu open, SIGTERM") << "question" << SIGTERM << "popup menu";
    QTest::newRow("question, message box open, SIGTERM") << "question" << SIGTERM << "message box";
    QTest::newRow("question, Alt held, SIGTERM") << "question" << SIGTERM << "alt";
    QTest::newRow("lesson, the session manager's end") << "lesson" << 0 << "";
}

// The row's activity ended by its signal (or a session manager's end) keeps
// what the same run ended by the quit button keeps.
void TestEndSignals::endsAsTheQuitButtonEnds()
{
    QFETCH(QString, activity);
    QFETCH(int, signal);
    QFETCH(QString, meanwhile);

    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    const QStringList reference = keptByQuitButton(activity, deadline);
    if (QTest::currentTestFailed()) return;
    AppFixture f;
    ChildActivity::Prepare(f);
    ChildProgram child(activity, f.path(), signal ? meanwhile : u"session"_s);
    QVERIFY2(child.waitForLine("READY", ChildProgram::Left(deadline)),
             ChildActivity::Report(child, -1).constData());
    if (signal) child.sendSignal(signal);
    const int rc = child.finish(ChildProgram::Left(deadline));
    checkEnded(child, rc, f, activity);
    if (QTest::currentTestFailed()) return;
    // The menu went without a choice.
    if (meanwhile == u"popup menu")
        QVERIFY2(child.output().contains("CHOSEN 0"), ChildActivity::Report(child, rc).constData());
    QCOMPARE(ChildActivity::Kept(f), reference);
}

// Started with SIGHUP ignored (as under nohup), the program keeps it ignored:
// a hang-up neither ends it nor begins an end that a later SIGTERM would cut
// short.
void TestEndSignals::hangUpIgnoredAtStart()
{
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    AppFixture f;
    ChildActivity::Prepare(f);
    ChildProgram::Start start;
    start.hangUpIgnored = true;
    ChildProgram child(u"question"_s, f.path(), u"hold"_s, ChildProgram::SameUser, start);
    QVERIFY2(child.waitForLine("READY", ChildProgram::Left(deadline)),
             ChildActivity::Report(child, -1).constData());
    child.sendSignal(SIGHUP);
    child.sendSignal(SIGTERM);
    child.tell("go");
    const int rc = child.finish(ChildProgram::Left(deadline));
    QVERIFY2(rc == 0, ChildActivity::Report(child, rc).constData());
    QCOMPARE(f.rows(u"select count(*) from tb_op_login"_s), QStringList{u"1"_s});
}

// A second SIGTERM while the first one's end runs ends the program at once;
// what was kept before stays whole and the next start works.
void TestEndSignals::secondSignalEndsAtOnce()
{
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    AppFixture f;
    ChildActivity::Prepare(f);
    ChildProgram child(u"question"_s, f.path(), u"hold"_s);
    QVERIFY2(child.waitForLine("READY", ChildProgram::Left(deadline)),
             ChildActivity::Report(child, -1).constData());
    child.sendSignal(SIGTERM);
    // The second one once the end has begun; the end waits for the word.
    QVERIFY2(waitForTrace(f, u"CQuillonApp::EndInOrder()!"_s, deadline),
             ChildActivity::Report(child, -1).constData());
    child.sendSignal(SIGTERM);
    child.tell("go");
    const int rc = child.finish(ChildProgram::Left(deadline));
    QVERIFY2(child.signal() == SIGTERM, ChildActivity::Report(child, rc).constData());
    QCOMPARE(f.rows(u"pragma integrity_check"_s), QStringList{u"ok"_s});
    // The step taken before was kept as it happened.
    QCOMPARE(f.rows(u"select count(*) from tb_op_tm_detail where f_id = 1001"_s).value(0) != u"0",
             true);

    const int next = ProgramRunner::Run(f, [](CQuillonDlg& main) { QVERIFY(main.m_pKM); });
    QCOMPARE(next, 0);
}

void TestEndSignals::signalDuringTheEnd_data()
{
    // Where the end that the quit button began waits for the signal.
    QTest::addColumn<QString>("hold");
    QTest::newRow("main window closed") << "hold";
    QTest::newRow("program's run over") << "hold after run";
}

// A signal that comes while the quit button's end runs lets that end finish:
// the program exits with status 0 and keeps what the quit button keeps.
void TestEndSignals::signalDuringTheEnd()
{
    QFETCH(QString, hold);
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    const QStringList reference = keptByQuitButton(u"question"_s, deadline);
    if (QTest::currentTestFailed()) return;
    AppFixture f;
    ChildActivity::Prepare(f);
    ChildProgram child(u"question"_s, f.path(), u"quit button,"_s + hold);
    QVERIFY2(child.waitForLine("ENDING", ChildProgram::Left(deadline)),
             ChildActivity::Report(child, -1).constData());
    // Sent to the process before the word: the waiting (main) thread takes it
    // as it wakes for the word, before it reads it.
    child.sendSignal(SIGTERM);
    child.tell("go");
    checkEnded(child, child.finish(ChildProgram::Left(deadline)), f, u"question"_s);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(ChildActivity::Kept(f), reference);
}

void TestEndSignals::signalWhileStarting_data()
{
    // "real boxes": the messages in real boxes, and cfg.ini a folder, so
    // that the end has one of its own to show, over the splash window (the
    // active one), which goes while the box is open.
    QTest::addColumn<QString>("boxes");
    QTest::newRow("messages recorded") << "";
    QTest::newRow("real boxes, settings not kept, the splash gone under the box") << "real boxes";
}

// A signal that comes while the program starts (its main window made, the
// course being loaded, its loop not yet running) ends it once the window
// runs; a box of the end that outlives the window it was shown over still
// lets the end keep the session.
void TestEndSignals::signalWhileStarting()
{
    QFETCH(QString, boxes);
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    AppFixture f;
    ChildActivity::Prepare(f);
    if (!boxes.isEmpty()) {
        QVERIFY(QFile::remove(f.file(u"cfg.ini"_s)));
        QVERIFY(QDir().mkdir(f.file(u"cfg.ini"_s)));
    }
    ChildProgram child(u"starting"_s, f.path(), boxes);
    QVERIFY2(child.waitForLine("LOADING", ChildProgram::Left(deadline)),
             ChildActivity::Report(child, -1).constData());
    child.sendSignal(SIGTERM);
    const int rc = child.finish(ChildProgram::Left(deadline));
    QVERIFY2(rc == 0, ChildActivity::Report(child, rc).constData());
    if (boxes.isEmpty()) {
        QCOMPARE(child.messages().size(), 1);
    } else {
        QVERIFY2(child.output().contains("BOX:" + QStringLiteral("设置无法保存").toUtf8()),
                 ChildActivity::Report(child, rc).constData());
    }
    // The session's row is written after the progress is saved.
    QCOMPARE(f.rows(u"select count(*) from tb_op_login"_s), QStringList{u"1"_s});
    QCOMPARE(f.rows(u"pragma integrity_check"_s), QStringList{u"ok"_s});
}

QUILLON_TEST_ENTRY(TestEndSignals, argc, argv)
{
    // The start of "starting" shows the message of a screen too small.
    if (ChildProgram::Scenario() == u"starting")
        AppFixture::UseScreen(1000, 600);
    else
        AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestPaper::RegisterScripts();
    if (!ChildProgram::Scenario().isEmpty()) return runChild();
    TestEndSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_endsignals.moc"
