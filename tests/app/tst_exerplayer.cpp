#include <unistd.h>
#include <QAbstractEventDispatcher>
#include <QtTest>
#include <cerrno>
#include <limits>

#include "AppFixture.h"
#include "AppMainWindow.h"
#include "ExerPlayerWindow.h"
#include "HtmlViewTester.h"
#include "LockHolder.h"
#include "PlantedFile.h"
#include "ProgressNotKept.h"
#include "RunningQuestion.h"
#include "SleepProbe.h"
#include "TestClickScript.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestQuestion.h"
#include "TimerTicks.h"
#include "app/CErrorDlg.h"
#include "app/CExamDlg.h"
#include "app/CExerDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CHtmlDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/CDbRow.h"
#include "data/CProgressStore.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "engine/CFrame.h"
#include "engine/CHelpDlg.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/RegularFile.h"
#include "platform/base/Spin.h"
#include "platform/base/TextFile.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlView.h"

// The exercise player: starting and moving among questions, the end of the
// list, the boxes on the way to a question, the hint, keys, the question's
// page and what it is refused, and a database another program writes.
class TestExerPlayer : public ExerPlayerWindow {
    Q_OBJECT
private slots:
    void initTestCase() { startCase(); }
    void init() { startRow(); }
    void cleanup() { endRow(); }
    void cleanupTestCase() { endCase(); }

    void start_data();
    void start();
    void navigation_data();
    void navigation();
    void finishMessage_data();
    void finishMessage();
    void clickedAsTheBoxCloses_data();
    void clickedAsTheBoxCloses();
    void pageChosenAsTheBoxCloses_data();
    void pageChosenAsTheBoxCloses();
    void hintButton_data();
    void hintButton();
    void keysReachTheQuestion_data();
    void keysReachTheQuestion();
    void requirementLines();
    void pageKeptFromQuestionToQuestion();
    void pageNotAFile_data();
    void pageNotAFile();
    void questionsChangeWhileAnotherProgramWritesTheDatabase();
};

void TestExerPlayer::start_data()
{
    QTest::addColumn<QString>("seq");
    QTest::addColumn<int>("filter");
    QTest::addColumn<bool>("small");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("position");  // 0: the player does not start
    QTest::addColumn<QString>("message");

    QTest::newRow("seq 2") << "2" << 0 << false << false << 2 << "";
    QTest::newRow("seq empty") << "" << 0 << false << false << 1 << "";
    QTest::newRow("seq 0") << "0" << 0 << false << false << 1 << "";
    QTest::newRow("seq negative") << "-2" << 0 << false << false << 1 << "";
    QTest::newRow("seq beyond the list") << "3" << 0 << false << false << 1 << "";
    QTest::newRow("seq with letters") << "2题" << 0 << false << false << 2 << "";
    QTest::newRow("small screen") << "1" << 0 << true << false << 1 << "";
    QTest::newRow("nothing to practise, small screen")
        << "1" << 2 << true << false << 0 << "当前习题集为空，请重新选择！";
    // A position no other row uses shows that the click was handled.
    QTest::newRow("a run is active") << "7" << 0 << false << true << 0 << "";
}

void TestExerPlayer::start()
{
    QFETCH(QString, seq);
    QFETCH(int, filter);
    QFETCH(bool, small);
    QFETCH(bool, busy);
    QFETCH(int, position);
    QFETCH(QString, message);

    CExerDlg* exer = m_main->m_pExerDlg;
    m_main->OnButtonExer();
    if (small) {
        // The window of a 600-pixel screen.
        m_main->resize(1017, 600);
        m_main->m_rcSaved = m_main->geometry();
    }
    const QRect normal = m_main->geometry();
    exer->m_nFilter = filter;
    exer->m_strMatch.clear();
    exer->UpdateData(false);
    exer->BuildExerPage(0);
    QVERIFY(HtmlViewTester::waitForLoaded(exer->View()));
    exer->View()->setValue(u"seq"_s, seq);
    Globals::m_bExerRunning = busy;

    QVERIFY(HtmlViewTester::click(*exer->View(), u"btnStart"_s));
    if (busy)
        QVERIFY(TestGuard::Until([&] { return exer->m_strSeq == seq; }));
    else
        QVERIFY(TestGuard::Until(
            [&] { return player()->isVisible() || !MsgBox::recorded().isEmpty(); }));
    QCOMPARE(messages(), message);
    if (position == 0) {
        QVERIFY(!player()->isVisible());
        QVERIFY(!Globals::m_pCurrentFrameMgr);
        QCOMPARE(Globals::m_bExerRunning, int(busy));
        // The main window keeps its layout.
        QCOMPARE(m_main->geometry(), normal);
        return;
    }
    QCOMPARE(player()->m_nCurrent, position);
    QCOMPARE(currentNumber(), 1000 + position);
    QCOMPARE(Globals::m_bExerRunning, 1);
    QCOMPARE(player()->m_nReturnMode, 0);
    QVERIFY(!m_main->m_pLeftHtmlDlg->isVisible());
    // On a small screen the player covers the screen, and the stop restores
    // the window.
    QCOMPARE(m_main->geometry() != normal, small);
    QVERIFY(clickPlayer(u"ButtonStop"_s));
    QVERIFY(TestGuard::Until([&] { return exer->isVisible(); }));
    QCOMPARE(m_main->geometry(), normal);
    QCOMPARE(Globals::m_bExerRunning, 0);
}

void TestExerPlayer::navigation_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("frame");       // stepped to before the action
    QTest::addColumn<QString>("action");  // a button, or "goto:" with the text typed
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("endFrame");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("attempt");  // the row written, "" for none

    const QString first = kImportant + u":已到第一题!"_s;
    const QString last = kImportant + u":已到最后一题!"_s;
    const QString range = kImportant + u':' + kOutOfRange;
    QTest::newRow("previous on the first") << 1 << 1 << "ButtonPrev" << 1 << 1 << first << "";
    QTest::newRow("previous") << 2 << 2 << "ButtonPrev" << 1 << 1 << ""
                              << "1002|2|-1";
    QTest::newRow("next") << 1 << 1 << "ButtonNext" << 2 << 1 << ""
                          << "1001|1|-1";
    QTest::newRow("next on the last") << 2 << 1 << "ButtonNext" << 2 << 1 << last << "";
    QTest::newRow("go to 2") << 1 << 1 << "goto:2" << 2 << 1 << ""
                             << "1001|1|-1";
    QTest::newRow("go to empty") << 1 << 2 << "goto:" << 1 << 2 << range << "";
    QTest::newRow("go to 0") << 1 << 1 << "goto:0" << 1 << 1 << range << "";
    QTest::newRow("go to -1") << 2 << 1 << "goto:-1" << 2 << 1 << range << "";
    QTest::newRow("go to beyond") << 1 << 1 << "goto:3" << 1 << 1 << range << "";
    QTest::newRow("redo, unfinished") << 1 << 2 << "ButtonRedo" << 1 << 1 << ""
                                      << "1001|1|-1";
    QTest::newRow("redo, finished") << 1 << 3 << "ButtonRedo" << 1 << 1 << ""
                                    << "1001|1|1";
    QTest::newRow("back on the first step")
        << 1 << 1 << "ButtonBack" << 1 << 1 << u"当前是第一步，不能后退!"_s << "";
    QTest::newRow("back") << 1 << 3 << "ButtonBack" << 1 << 2 << ""
                          << "";
}

void TestExerPlayer::navigation()
{
    QFETCH(int, start);
    QFETCH(int, frame);
    QFETCH(QString, action);
    QFETCH(int, position);
    QFETCH(int, endFrame);
    QFETCH(QString, message);
    QFETCH(QString, attempt);

    play({1001, 1002}, start);
    stepTo(frame);
    HtmlView* view = player()->View();
    QString button = action;
    if (action.startsWith(u"goto:"_s)) {
        QVERIFY(HtmlViewTester::type(*view, u"tmgoto"_s, action.mid(5)));
        button = u"ButtonGoto"_s;
    }
    QVERIFY(HtmlViewTester::click(*view, button));
    // Where the player stays put, the position alone says nothing: wait for
    // the message the click must bring.
    QVERIFY(TestGuard::Until([&] {
        if (!message.isEmpty()) return !MsgBox::recorded().isEmpty();
        return player()->m_nCurrent == position && currentFrame() == endFrame;
    }));
    Spin::until([] { return false; }, 100);
    QCOMPARE(messages(), message);
    QCOMPARE(player()->m_nCurrent, position);
    QCOMPARE(currentNumber(), 1000 + position);
    QCOMPARE(currentFrame(), endFrame);
    QCOMPARE(attemptRows().join(u' '), attempt);
    // The page shows the question's place in the list.
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QCOMPARE(HtmlViewTester::evaluate(view, u"document.getElementById('tmno').value"_s).toString(),
             QString::number(position));
    QCOMPARE(
        HtmlViewTester::evaluate(view, u"document.getElementById('tmtotal').value"_s).toString(),
        "2");
}

void TestExerPlayer::finishMessage_data()
{
    QTest::addColumn<bool>("autoNext");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("wParam");
    QTest::addColumn<QList<int>>("newList");  // filled before the message; empty: none
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("message");

    QTest::newRow("automatic advance off") << false << 1 << 0 << QList<int>{} << 1001 << 3 << "";
    QTest::newRow("automatic advance on") << true << 1 << 0 << QList<int>{} << 1002 << 1 << "";
    QTest::newRow("automatic advance on the last")
        << true << 2 << 0 << QList<int>{} << 1002 << 3 << kImportant + u":已到最后一题!"_s;
    QTest::newRow("1 after a new list")
        << false << 1 << 1 << QList<int>{1002, 1001} << 1002 << 1 << "";
}

void TestExerPlayer::finishMessage()
{
    QFETCH(bool, autoNext);
    QFETCH(int, start);
    QFETCH(int, wParam);
    QFETCH(QList<int>, newList);
    QFETCH(int, number);
    QFETCH(int, frame);
    QFETCH(QString, message);

    player()->m_bAutoNext = autoNext;
    play({1001, 1002}, start);
    if (wParam == 0) {
        // The last step posts the message itself.
        stepTo(3);
    } else {
        player()->ClearPlayList();
        for (int id : newList) player()->AddToPlayList(record(id));
        Window::PostMessage(player(), WM_QUESTION_FINISHED, wParam, 0);
    }
    Spin::until([] { return false; }, 300);
    QCOMPARE(currentNumber(), number);
    QCOMPARE(currentFrame(), frame);
    QCOMPARE(messages(), message);
}

void TestExerPlayer::clickedAsTheBoxCloses_data()
{
    QTest::addColumn<QString>("road");    // what shows the box, on the list 1001 1002 1001
    QTest::addColumn<QString>("button");  // the player's button clicked as it closes
    QTest::addColumn<int>("position");    // the question that runs after (0: none, the list
                                          // shows)
    const QString missing = u"missing"_s, notKept = u"not kept"_s;
    const QString stop = u"stop, not kept"_s, finished = u"finished, not kept"_s;
    QTest::newRow("the next one's pack missing, previous") << missing << "ButtonPrev" << 1;
    QTest::newRow("the next one's pack missing, next") << missing << "ButtonNext" << 3;
    QTest::newRow("the next one's pack missing, stop") << missing << "ButtonStop" << 0;
    QTest::newRow("the one left not kept, previous") << notKept << "ButtonPrev" << 1;
    QTest::newRow("the one left not kept, stop") << notKept << "ButtonStop" << 0;
    QTest::newRow("the one stopped not kept, next") << stop << "ButtonNext" << 2;
    QTest::newRow("the one finished not kept, stop") << finished << "ButtonStop" << 0;
}

void TestExerPlayer::clickedAsTheBoxCloses()
{
    // A click on the player that a message box's own event loop takes as the
    // box closes: what it asks for is done, the question left is recorded
    // once, and nothing of the step that showed the box follows for a
    // question or a page the learner has left.
    QFETCH(QString, road);
    QFETCH(QString, button);
    QFETCH(int, position);
    player()->m_bAutoNext = road == u"finished, not kept"_s;
    play({1001, 1002, 1001}, 1);
    Globals::m_bExerRunning = 1;
    player()->m_nReturnMode = CExerPlayDlg::ReturnToExercises;
    const auto unfail = failing(road == u"missing"_s ? road : u"not kept"_s);
    // Its state has something to keep as it is left.
    record(1001)->m_bChanged = 1;
    bool clicked = false;
    MsgBox::setPresenter([&](const MsgBox::Message& m) {
        MsgBox::recorded().append(m);
        if (!clicked && clickPlayer(button)) {
            clicked = true;
            // Taken while the box's loop still turns.
            TestGuard::Until([&] {
                return position == 0 ? m_main->m_pExerDlg->isVisible()
                                     : player()->m_nCurrent == position && currentFrame() == 1;
            });
        }
        return int(MsgBox::IdOk);
    });
    const auto unpresent = qScopeGuard([] { MsgBox::setPresenter({}); });
    if (road == u"finished, not kept"_s)
        stepTo(3);
    else
        QVERIFY(clickPlayer(road.startsWith(u"stop"_s) ? u"ButtonStop"_s : u"ButtonNext"_s));
    QVERIFY(TestGuard::Until([&] { return clicked; }));
    Spin::until([] { return false; }, 300);
    QCOMPARE(MsgBox::recorded().size(), 1);
    QVERIFY2(MsgBox::recorded()[0].text.contains(road == u"missing"_s
                                                     ? u"1002.dat 不存在，请与技术支持联系！"_s
                                                     : u"学习进度无法保存"_s),
             qPrintable(messages()));
    // The question left, once.
    QCOMPARE(attemptRows().size(), 1);
    QVERIFY(attemptRows()[0].startsWith(u"1001|"_s));
    if (position == 0) {
        QVERIFY(m_main->m_pExerDlg->isVisible());
        QVERIFY(!player()->isVisible());
        QVERIFY(!Globals::m_pCurrentFrameMgr);
        QCOMPARE(Globals::m_bExerRunning, 0);
        return;
    }
    QVERIFY(player()->isVisible());
    QCOMPARE(player()->m_nCurrent, position);
    QCOMPARE(currentNumber(), position == 2 ? 1002 : 1001);
    QCOMPARE(currentFrame(), 1);
    QVERIFY(Globals::m_pCurrentFrame && Globals::m_pCurrentFrame->isVisible());
    QCOMPARE(Globals::m_bExerRunning, 1);
}

void TestExerPlayer::pageChosenAsTheBoxCloses_data()
{
    QTest::addColumn<bool>("late");  // the page answers the click only after the box has gone
    QTest::newRow("the page at once") << false;
    QTest::newRow("the page late") << true;
}

void TestExerPlayer::pageChosenAsTheBoxCloses()
{
    // The exercise list started on a question whose pack is missing: the
    // area button clicked as its message closes shows its page, the player
    // does not cover it, nothing runs behind it, and the next start begins.
    QFETCH(bool, late);
    CExerDlg* exer = m_main->m_pExerDlg;
    m_main->OnButtonExer();
    exer->BuildExerPage(0);
    QCOMPARE(exer->m_arrShown.size(), 2);
    // The start reads the page's box.
    QVERIFY(HtmlViewTester::waitForLoaded(exer->View()));
    QVERIFY(HtmlViewTester::type(*exer->View(), u"seq"_s, u"2"_s));
    QVERIFY(Spin::until([&] { return exer->View()->value(u"seq"_s) == u"2"_s; }));
    const auto unfail = failing(u"missing"_s);
    HtmlView* home = m_main->View();
    QVERIFY(HtmlViewTester::waitForLoaded(home));
    QWidget* tests = m_main->m_pExamDlg;
    bool clicked = false;
    MsgBox::setPresenter([&](const MsgBox::Message& m) {
        MsgBox::recorded().append(m);
        if (!clicked && HtmlViewTester::click(*home, u"ButtonTest"_s)) {
            clicked = true;
            if (!late) TestGuard::Until([tests] { return tests->isVisible(); });
        }
        return int(MsgBox::IdOk);
    });
    const auto unpresent = qScopeGuard([] { MsgBox::setPresenter({}); });
    exer->StartExercise();
    QVERIFY(clicked);
    if (late) GUARDED_VERIFY(tests->isVisible());
    Spin::until([] { return false; }, 300);
    QCOMPARE(MsgBox::recorded().size(), 1);
    QVERIFY(tests->isVisible());
    QVERIFY(!player()->isVisible());
    QVERIFY(!Globals::m_pCurrentFrameMgr);
    QCOMPARE(Globals::m_bExerRunning, 0);
    QVERIFY(attemptRows().isEmpty());
}

void TestExerPlayer::hintButton_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("shownFlag");
    QTest::addColumn<bool>("window");
    QTest::addColumn<bool>("blinking");
    QTest::addColumn<bool>("toggles");  // each press turns the hint on or off

    QTest::newRow("hint lines, once") << 1001 << 1 << 1 << 1 << true << true << true;
    QTest::newRow("hint lines, twice") << 1001 << 2 << 2 << 0 << false << false << true;
    QTest::newRow("no hint lines") << 1002 << 2 << 1 << 1 << false << false << true;
    QTest::newRow("last frame") << 1001 << 3 << 1 << 0 << false << false << false;
}

void TestExerPlayer::hintButton()
{
    QFETCH(int, number);
    QFETCH(int, frame);
    QFETCH(int, presses);
    QFETCH(int, shownFlag);
    QFETCH(bool, window);
    QFETCH(bool, blinking);
    QFETCH(bool, toggles);

    play({number}, 1);
    stepTo(frame);
    CFrame* f = Globals::m_pCurrentFrame;
    for (int i = 0; i < presses; ++i) {
        const int before = f->m_bHintShown;
        QVERIFY(clickPlayer(u"ButtonHelp"_s));
        if (toggles)
            GUARDED_VERIFY(f->m_bHintShown != before);
        else
            Spin::until([] { return false; }, 1000);  // a press that changes nothing
    }
    QCOMPARE(f->m_bHintShown, shownFlag);
    QCOMPARE(f->m_pHintDlg && f->m_pHintDlg->isVisible(), window);
    QCOMPARE(f->IsTimerRunning(IDT_BLINK), blinking);
    if (window) QCOMPARE(f->m_bBlinkOn, 1);
    if (!blinking) QCOMPARE(f->m_bBlinkOn, 0);
    QCOMPARE(currentFrame(), frame);
}

void TestExerPlayer::keysReachTheQuestion_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<int>>("forwarded");

    QTest::newRow("F5 in the page") << "page" << int(Qt::Key_F5) << 0 << QList<int>{116};
    QTest::newRow("Ctrl+P in the page")
        << "page" << int(Qt::Key_P) << int(Qt::ControlModifier) << QList<int>{80};
    QTest::newRow("Enter in the page") << "page" << int(Qt::Key_Return) << 0 << QList<int>{13};
    QTest::newRow("Escape on the frame") << "frame" << int(Qt::Key_Escape) << 0 << QList<int>{27};
    QTest::newRow("a letter on the frame") << "frame" << int(Qt::Key_A) << 0 << QList<int>{65};
}

void TestExerPlayer::keysReachTheQuestion()
{
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QList<int>, forwarded);

    play({1001}, 1);
    QWidget* target = where == "page" ? HtmlViewTester::inputWidget(player()->View())
                                      : (QWidget*)Globals::m_pCurrentFrame;
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    Spin::until([] { return false; }, 100);
    QList<int>& keys = TestClickScript::keys();
    if (keys.startsWith(17)) keys.removeFirst();  // the Ctrl press itself
    QCOMPARE(keys, forwarded);
    QVERIFY(player()->isVisible() && m_main->isVisible());
    QCOMPARE(currentNumber(), 1001);
}

void TestExerPlayer::requirementLines()
{
    CTM* tm = record(1002);
    const QString desc = std::exchange(tm->m_strTmDesc, u"第一行<BR>第二行<br>第三行 <b>"_s);
    const auto restore = qScopeGuard([&] { tm->m_strTmDesc = desc; });
    play({1001, 1002}, 2);
    QCOMPARE(player()->m_strTmDesc, tm->m_strNo + u".第一行\r\n第二行\r\n第三行 <b>"_s);
    QCOMPARE(HtmlViewTester::evaluate(player()->View(),
                                      u"document.getElementById('tmdesc').innerText"_s),
             tm->m_strNo + u".第一行\n第二行\n第三行 <b>"_s);
}

void TestExerPlayer::pageKeptFromQuestionToQuestion()
{
    CTM* tm = record(1002);
    const QString markup = u"<img src=x onerror=\"window.__ran=1\">');window.__ran=2;('\"`${1}`"_s;
    const QString desc = std::exchange(tm->m_strTmDesc, markup);
    const auto restore = qScopeGuard([&] { tm->m_strTmDesc = desc; });
    play({1001, 1002}, 1);
    HtmlView* view = player()->View();
    QVERIFY(HtmlViewTester::evaluate(view, u"window.__kept = 'same document'; true"_s).toBool());
    player()->OnButtonNext();
    // The next question's values reach the page it already shows, as text.
    QVERIFY(!view->isLoading());
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QCOMPARE(HtmlViewTester::evaluate(view, u"window.__kept"_s).toString(), u"same document"_s);
    QCOMPARE(HtmlViewTester::evaluate(view, u"document.getElementById('tmno').value"_s).toString(),
             u"2"_s);
    QCOMPARE(
        HtmlViewTester::evaluate(view, u"document.getElementById('tmdesc').innerText"_s).toString(),
        tm->m_strNo + u'.' + markup);
    QCOMPARE(HtmlViewTester::evaluate(view, u"document.getElementById('tmdesc').children.length"_s)
                 .toInt(),
             0);
    QVERIFY(!HtmlViewTester::evaluate(view, u"window.__ran"_s).isValid());
    // Another document in the view (a link followed) is replaced by the player's.
    view->navigate(u"about:blank"_s);
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    player()->OnButtonPrev();
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QCOMPARE(HtmlViewTester::evaluate(view, u"document.getElementById('tmno').value"_s).toString(),
             u"1"_s);
}

namespace {

// Pages the web view is refused though they are regular files, as pageNotAFile's kinds.
enum PlantedPage { Missing = -1, OthersLink = -2, SecondLink = -3, TenMiB = -4 };

}  // namespace

void TestExerPlayer::pageNotAFile_data()
{
    QTest::addColumn<int>("kind");  // a PlantedFile::Kind, or a PlantedPage
    QTest::addColumn<QString>("reason");
    const QString special = u"不是普通文件（而是管道、设备或套接字）"_s;
    // Refused as it was read, not written.
    const QString refused = u"没有读取权限"_s;
    QTest::newRow("FIFO") << int(PlantedFile::Fifo) << special;
    QTest::newRow("link to /dev/zero") << int(PlantedFile::EndlessDevice) << special;
    QTest::newRow("socket") << int(PlantedFile::Socket) << special;
    QTest::newRow("folder") << int(PlantedFile::Folder) << u"同名的文件夹已存在"_s;
    QTest::newRow("100 MiB") << int(PlantedFile::Huge) << u"文件过大"_s;
    QTest::newRow("missing") << int(Missing) << u"文件不存在"_s;
    // Above what a page file may be, and within what other files may.
    QTest::newRow("10 MiB") << int(TenMiB) << u"文件过大"_s;
    QTest::newRow("another user's link") << int(OthersLink) << refused;
    QTest::newRow("a second hard link") << int(SecondLink) << refused;
}

void TestExerPlayer::pageNotAFile()
{
    // The panel's page cannot be read when the learner starts from the list:
    // one message names the file and the reason, no question starts, and the
    // list is back, from which a start works once the page is there again.
    QFETCH(int, kind);
    QFETCH(QString, reason);
    if (kind == OthersLink && geteuid() != 0) QSKIP("only root can give a link to another user");
    const QString page = Globals::DataPath(u"exerplay.htm"_s);
    const QString kept = page + u".kept"_s;
    const QString other = page + u".other"_s;  // where a link leads, or its second name
    QVERIFY(QFile::rename(page, kept));
    const auto putBack = [&] {
        QFile::remove(page);
        QFile::remove(other);
        QDir(page).removeRecursively();
        QFile::rename(kept, page);
    };
    auto restore = qScopeGuard(putBack);
    if (kind >= 0) QVERIFY(PlantedFile::Make(PlantedFile::Kind(kind), page));
    if (kind == TenMiB) QVERIFY(PlantedFile::Make(PlantedFile::Huge, page, qint64(10) << 20));
    if (kind == OthersLink) {
        QVERIFY(QFile::copy(kept, other));
        QVERIFY(QFile::link(other, page));
        QCOMPARE(::lchown(QFile::encodeName(page).constData(), 65534, 65534), 0);
    }
    if (kind == SecondLink) {
        QVERIFY(QFile::copy(kept, page));
        QCOMPARE(::link(QFile::encodeName(page).constData(), QFile::encodeName(other).constData()),
                 0);
    }
    // As at the program's start: the player's view has not shown its page.
    player()->View()->navigate(u"about:blank"_s);
    QVERIFY(HtmlViewTester::waitForLoaded(player()->View()));

    CExerDlg* exer = m_main->m_pExerDlg;
    const auto startFromList = [&] {
        m_main->OnButtonExer();
        exer->m_nFilter = 0;
        exer->m_strMatch.clear();
        exer->UpdateData(false);
        exer->BuildExerPage(0);
        QVERIFY(HtmlViewTester::waitForLoaded(exer->View()));
        exer->View()->setValue(u"seq"_s, u"1"_s);
        QVERIFY(HtmlViewTester::click(*exer->View(), u"btnStart"_s));
    };
    QFile log(Globals::LogPath());
    const qint64 traced = log.size();
    startFromList();
    QVERIFY(TestGuard::Until([&] { return !MsgBox::recorded().isEmpty(); }));
    // Back on the list, nothing running, free to start again.
    QVERIFY(TestGuard::Until([&] { return !Globals::m_bExerRunning; }));
    QCOMPARE(messages(),
             TextFile::failureMessage(u"读取exerplay.htm失败，请与技术支持联系！"_s, page, reason));
    QVERIFY(exer->isVisible());
    QVERIFY(m_main->m_pLeftHtmlDlg->isVisible());
    QVERIFY(!player()->isVisible());
    QVERIFY(!Globals::m_pCurrentFrameMgr);
    if (kind >= 0 && kind != PlantedFile::Folder && kind != PlantedFile::Huge) {
        QVERIFY(log.open(QIODevice::ReadOnly) && log.seek(traced));
        QVERIFY(Gbk::decode(log.readAll()).contains(page + u" 不是普通文件"_s));
    }

    restore.dismiss();
    putBack();
    MsgBox::clear();
    startFromList();
    QVERIFY(TestGuard::Until([&] { return player()->isVisible(); }));
    QVERIFY(HtmlViewTester::waitForLoaded(player()->View()));
    QCOMPARE(currentNumber(), 1001);
    QVERIFY(clickPlayer(u"ButtonStop"_s));
    QVERIFY(TestGuard::Until([&] { return exer->isVisible(); }));
    QCOMPARE(messages(), QString());
}

// Another program holds the lock of the database's one writer (byte 120 of
// its shared memory) while the learner clicks 下一题 four times: no click
// waits for it (the interface thread asks for no sleep), nothing is told,
// the states go to the text files meanwhile, and the attempt rows land in
// their order once the lock goes.
void TestExerPlayer::questionsChangeWhileAnotherProgramWritesTheDatabase()
{
    const QString path = m_fixture->file(u"oprecord.db"_s);
    const auto tidy = qScopeGuard([&] {
        CProgressStore::SaveTMStatus();
        QFile::remove(m_fixture->file(u"pf_blue/.tm.st"_s));
    });
    play({1001, 1002, 1001, 1002, 1001}, 1);
    LockHolder other(path + u"-shm"_s, 120, LockHolder::Write, LockHolder::ThisUser);
    QCOMPARE(other.error(), 0);
    qint64 waited = 0;
    {
        SleepProbe probe;
        for (int n = 2; n <= 5; ++n) {
            QVERIFY(clickPlayer(u"ButtonNext"_s));
            QVERIFY(TestGuard::Until([&] { return player()->m_nCurrent == n; }));
        }
        waited = probe.microseconds();
    }
    QCOMPARE(waited, 0);
    QCOMPARE(messages(), QString());
    QCOMPARE(m_fixture->rows(u"select f_id from tb_op_tm"_s), QStringList());
    QVERIFY(m_fixture->read(u"pf_blue/.pending.st"_s).contains("<file:.tm.st>"));
    QVERIFY(m_fixture->read(u"pf_blue/.tm.st"_s).contains("<tmid:1002><status:-1>"));

    other.release();
    const QStringList left = {u"1001"_s, u"1002"_s, u"1001"_s, u"1002"_s};
    GUARDED_COMPARE(m_fixture->rows(u"select f_id from tb_op_tm order by rowid"_s), left);
    QCOMPARE(messages(), QString());
    // The next save lands the states and drops the note.
    QVERIFY(CProgressStore::SaveTMStatus());
    QVERIFY(!QFile::exists(m_fixture->file(u"pf_blue/.pending.st"_s)));
    QCOMPARE(m_fixture->rows(u"select f_status from tb_st_tm where f_id = 1002"_s),
             QStringList{u"-1"_s});
}

QUILLON_TEST_ENTRY(TestExerPlayer, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestExerPlayer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exerplayer.moc"
