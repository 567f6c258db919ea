#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

#include "AppFixture.h"
#include "AppMainWindow.h"
#include "HtmlViewTester.h"
#include "RunningQuestion.h"
#include "TestClickScript.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestPaper.h"
#include "app/CExamDlg.h"
#include "app/CExerDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "app/CTest4Dlg.h"
#include "app/CTest5Dlg.h"
#include "app/CTestPlayDlg.h"
#include "data/CKM.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "demodata/CLessonVideo.h"
#include "engine/CButtonST.h"
#include "engine/CFrame.h"
#include "engine/CTMFactory.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/ui/TrackBar.h"
#include "platform/ui/WidgetMsgBox.h"
#include "platform/web/HtmlView.h"
#include "scripts/CQuestionScript.h"
#include "video/CVideoDlg.h"
#include "video/CVideoPlayDlg.h"

using namespace Qt::StringLiterals;

namespace {

// The test script with a simulated button on every frame: a click on it does
// the step, and the button keeps the keyboard focus it takes with the click;
// Tab reaches it too.
class FocusButtonScript : public TestClickScript {
public:
    static constexpr QRect kButton{600, 40, 80, 24};

    static void Register(int nNumber)
    {
        CTMFactory::Register(nNumber, &CTMFactory::Make<FocusButtonScript>);
    }

    void SetupFrame(int n) override
    {
        TestClickScript::SetupFrame(n);
        if (n < 1 || n > m_arrFrames.size()) return;
        auto* button = new CButtonST;
        button->Create(u"确定"_s, 0x50010000, kButton, m_arrFrames[n - 1]->m_pFrame, 1001);
        button->m_pfnOnClick = &CFrameMgr::NextFrameOfCurrent;
    }
};

// Closes the first message box that shows, as a learner would, and keeps its
// text. A press of Enter alone leaves its release to the box's window, which
// is gone by then.
class BoxCloser {
public:
    enum Way { PressEnter, ClickEnter, ClickOk };

    explicit BoxCloser(Way way)
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, way] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !m_strShown.isEmpty()) return;
            m_strShown = box->text();
            if (way == PressEnter) {
                QTest::keyPress(box->windowHandle(), Qt::Key_Return);
            } else if (way == ClickEnter) {
                QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            } else {
                QAbstractButton* ok = box->buttons().value(0);
                QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {},
                                  ok->mapTo(box, ok->rect().center()));
            }
        });
        m_timer.start(10);
    }

    // The text of the box once it has shown and gone.
    QString closed()
    {
        TestGuard::Until(
            [this] { return !m_strShown.isEmpty() && !QApplication::activeModalWidget(); });
        m_timer.stop();
        return QApplication::activeModalWidget() ? QString() : m_strShown;
    }

private:
    QTimer m_timer;
    QString m_strShown;
};

// A real click on the simulated button of the frame shown.
void clickFrameButtonST()
{
    QVERIFY(Globals::m_pCurrentFrame);
    auto* button = Globals::m_pCurrentFrame->findChild<CButtonST*>();
    QVERIFY(button && button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}

bool focusIsIn(const QWidget* host)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == host || host->isAncestorOf(focus));
}

// Where the focus is: the element of a page (its id), a widget the test named,
// a simulated button, or the class of another widget; with "outside:" when it
// left the host, and "hidden:" when the learner cannot see it (a control of a
// frame left).
QString focusPlace(const QWidget* host)
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus) return u"nowhere"_s;
    QString place = focus->objectName().isEmpty()
                        ? QString::fromLatin1(focus->metaObject()->className())
                        : focus->objectName();
    if (!focus->isVisible()) place.prepend(u"hidden:"_s);
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        if (const auto* view = qobject_cast<const HtmlView*>(w)) {
            const QString id =
                HtmlViewTester::evaluate(const_cast<HtmlView*>(view),
                                         u"document.activeElement ? document.activeElement.id"
                                         " || document.activeElement.tagName : ''"_s)
                    .toString();
            place = u"page:"_s + id;
            break;
        }
    }
    return focusIsIn(host) ? place : u"outside:"_s + place;
}

// Presses Tab (Shift+Tab when back) in the window n times, as a learner does,
// and notes where the focus is after each, once it has settled on one of the
// places expected: a page moves its focus a moment after the key, and passes
// it on a moment after leaving its last element, with none focused between.
QStringList tabThrough(QWidget* window, const QWidget* host, int n, bool back,
                       const QStringList& expected)
{
    QStringList places;
    QString at = focusPlace(host);
    for (int i = 0; i < n; ++i) {
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        const QString before = at;
        TestGuard::Until([&] { return (at = focusPlace(host)) != before; });
        QElapsedTimer still;
        still.start();
        TestGuard::Until([&] {
            const QString now = focusPlace(host);
            if (now != at) {
                at = now;
                still.restart();
            }
            return expected.contains(at) && still.elapsed() >= 200;
        });
        places << at;
    }
    return places;
}

// The lesson player's controls by what the learner sees of them.
void nameLessonControls(CVideoPlayDlg* lesson)
{
    const std::pair<QWidget*, const char*> named[] = {
        {lesson->m_editSection, "section"},    {lesson->m_editCount, "count"},
        {lesson->m_pBtnPrev, "prev"},          {lesson->m_pBtnNext, "next"},
        {lesson->m_pBtnJump, "jump"},          {lesson->m_editJump, "jump box"},
        {lesson->m_checkContinue, "continue"}, {lesson->m_sliderPosition, "position"},
        {lesson->m_pBtnPlay, "play"},          {lesson->m_pBtnPause, "pause"},
        {lesson->m_pBtnStop, "stop"},          {lesson->m_pBtnReturn, "return"},
        {lesson->m_sliderVolume, "volume"},    {lesson->m_pPlayer, "picture"}};
    for (const auto& [widget, name] : named) widget->setObjectName(QString::fromLatin1(name));
}

// The lesson player's stops in the order the learner sees them, row by row.
const QStringList kLessonRound{"section",  "count",    "prev",     "next", "jump",
                               "jump box", "continue", "position", "play", "pause",
                               "stop",     "return",   "volume"};

QString focusChain()
{
    const QWidget* focus = QApplication::focusWidget();
    QStringList chain;
    for (const QWidget* w = focus; w; w = w->parentWidget())
        chain << QString::fromLatin1(w->metaObject()->className());
    return chain.join(u" < "_s);
}

}  // namespace

// The keyboard focus stays with the question's host when the widget that held
// it goes away with its frame, so keys typed afterwards still reach the
// question and never a page of the main window; and a run that another page
// replaced leaves nothing behind that blocks the next start.
class TestPlayerFocus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void exerciseRun_data();
    void exerciseRun();
    void testRun();
    void enterThatClosedABox();
    void tabNeverReachesACoveredPage_data();
    void tabNeverReachesACoveredPage();
    void lessonPlayerFocusShows();
    void lessonPlayerButtonsTakeSpace_data();
    void lessonPlayerButtonsTakeSpace();
    void altF4OverAQuestionAfterALesson_data();
    void altF4OverAQuestionAfterALesson();

private:
    // 开始 on the exercise list; true when the player runs question 1.
    bool startFromList();
    // 开始 on the lesson list; the lesson player, shown, its controls named.
    CVideoPlayDlg* openLessonPlayer();

    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
};

void TestPlayerFocus::initTestCase()
{
    m_fixture = new AppFixture;
    m_fixture->addVideoFolder();
    TestPaper::Write(*m_fixture);
    FocusButtonScript::Register(1001);
    FocusButtonScript::Register(1002);
    // The third question plays the steps of 1106, whose last way takes any key
    // pressed while Enter is down.
    CTMFactory::Register(1003, []() -> CFrameMgr* { return new CQuestionScript(1106); });
    QVERIFY(TestQuestion::WritePack(m_fixture->path(), 1003, TestQuestion::FrameFile({4, 0}),
                                    TestQuestion::Pictures(2)));
    m_main = AppMainWindow::Open(*m_fixture);
    QVERIFY(m_main);
}

void TestPlayerFocus::init()
{
    MsgBox::clear();
    TestClickScript::keys().clear();
}

void TestPlayerFocus::cleanup()
{
    // A row that failed leaves no run behind for the next one.
    if (Globals::m_pCurrentFrameMgr && !TestPaper::Toolbar())
        m_main->m_pExerPlayDlg->OnButtonStop();
    Globals::m_bExerRunning = 0;
    m_main->OnButtonExer();
}

void TestPlayerFocus::cleanupTestCase()
{
    delete m_main;
    Globals::CloseConnection();
    delete m_fixture;
}

bool TestPlayerFocus::startFromList()
{
    CExerDlg* exer = m_main->m_pExerDlg;
    if (!TestGuard::Until([&] { return exer->isVisible(); })) return false;
    if (!HtmlViewTester::clickPage(exer, u"btnStart"_s)) return false;
    CExerPlayDlg* player = m_main->m_pExerPlayDlg;
    return TestGuard::Until([&] { return player->isVisible() && currentNumber() == 1001; });
}

CVideoPlayDlg* TestPlayerFocus::openLessonPlayer()
{
    CVideoPlayDlg* lesson = m_main->m_pVideoPlayDlg;
    if (!HtmlViewTester::clickPage(m_main, u"ButtonVideo"_s) ||
        !TestGuard::Until([&] { return m_main->m_pVideoDlg->isVisible(); }) ||
        !HtmlViewTester::clickPage(m_main->m_pVideoDlg, u"btnStart"_s) ||
        !TestGuard::Until([&] { return lesson->isVisible(); }))
        return nullptr;
    nameLessonControls(lesson);
    return lesson;
}

void TestPlayerFocus::exerciseRun_data()
{
    QTest::addColumn<QString>("how");  // how the run is left before 开始 is pressed again
    QTest::newRow("Enter after a button of question 2 took the focus") << "enter";
    QTest::newRow("another page shown in place of the player") << "page";
}

void TestPlayerFocus::exerciseRun()
{
    QFETCH(QString, how);
    CExerPlayDlg* player = m_main->m_pExerPlayDlg;
    CVideoDlg* lessons = m_main->m_pVideoDlg;
    Globals::ExecuteSQL(u"delete from tb_op_tm"_s);

    QVERIFY(HtmlViewTester::click(*m_main->View(), u"ButtonExer"_s));
    QVERIFY(startFromList());
    QCOMPARE(Globals::m_bExerRunning, 1);
    // The page shown has the focus, not the list it replaced.
    QVERIFY2(focusIsIn(player), qPrintable(focusChain()));

    if (how == "enter") {
        // Question 2: its frames are made after every page of the window.
        QVERIFY(HtmlViewTester::clickPage(player, u"ButtonNext"_s));
        QVERIFY(TestGuard::Until([] { return currentNumber() == 1002; }));
        clickFrameButtonST();
        QCOMPARE(currentFrame(), 2);
        QVERIFY2(focusIsIn(player), qPrintable(focusChain()));

        // Enter reaches the question once and leaves the player where it is.
        QTest::keyClick(m_main->windowHandle(), Qt::Key_Return);
        Spin::until([] { return false; }, 300);
        QCOMPARE(TestClickScript::keys(), QList<int>{13});
        QVERIFY(player->isVisible());
        QVERIFY(!lessons->isVisible());
        QCOMPARE(currentNumber(), 1002);

        QVERIFY(HtmlViewTester::clickPage(player, u"ButtonStop"_s));
    } else {
        // The lesson list replaces the player as its menu button would.
        m_main->OnButtonVideo();
        QVERIFY(lessons->isVisible() && !player->isVisible());
        QVERIFY(!Globals::m_pCurrentFrameMgr && !Globals::m_pCurrentFrame);
        QCOMPARE(Globals::m_bExerRunning, 0);
        // The attempt is written and the state kept, as the stop does.
        QCOMPARE(m_fixture->rows(u"select f_id, f_result from tb_op_tm"_s), QStringList{"1001|-1"});
        QCOMPARE(m_fixture->rows(u"select f_id, f_status from tb_st_tm where f_id = 1001"_s),
                 QStringList{"1001|-1"});
        m_main->OnButtonExer();
    }

    // 开始 starts again.
    QVERIFY(startFromList());
    QCOMPARE(Globals::m_bExerRunning, 1);
    QVERIFY(HtmlViewTester::clickPage(player, u"ButtonStop"_s));
    QVERIFY(TestGuard::Until([&] { return m_main->m_pExerDlg->isVisible(); }));
    QCOMPARE(Globals::m_bExerRunning, 0);
    QVERIFY(MsgBox::recorded().isEmpty() ||
            MsgBox::recorded().first().text.contains("默认语言不是中文"));
}

void TestPlayerFocus::testRun()
{
    CTest* paper = m_main->m_pKM->m_arrTest.first();
    CExamDlg::m_bTestBusy = 1;
    CExamDlg::StartTestSequence(paper);
    const auto end = qScopeGuard([] {
        TestPaper::EndTest();
        TestGuard::Until([] { return !Globals::m_pCurrentFrameMgr; });
    });
    QVERIFY(TestPaper::Toolbar());
    QVERIFY(TestGuard::Until([] { return currentNumber() == 1001; }));
    CTestPlayDlg* host = m_main->m_pTestPlayDlg;

    // The learner works on the stage: a click there makes the main window the
    // active one, as a window manager does.
    QApplication::setActiveWindow(m_main);
    QVERIFY(m_main->isActiveWindow());
    QVERIFY2(focusIsIn(host), qPrintable(focusChain()));
    for (int step = 2; step <= 3; ++step) {
        clickFrameButtonST();
        QCOMPARE(currentFrame(), step);
        QVERIFY2(focusIsIn(host), qPrintable(focusChain()));
    }
    // On question 2 too, whose frames came after every page.
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_NEXT));
    QVERIFY(TestGuard::Until([] { return currentNumber() == 1002; }));
    QApplication::setActiveWindow(m_main);
    clickFrameButtonST();
    QCOMPARE(currentFrame(), 2);
    QVERIFY2(focusIsIn(host), qPrintable(focusChain()));

    QTest::keyClick(m_main->windowHandle(), Qt::Key_Return);
    Spin::until([] { return false; }, 300);
    QCOMPARE(TestClickScript::keys(), QList<int>{13});
    QVERIFY(host->isVisible());
    QCOMPARE(currentNumber(), 1002);
}

// An Enter that closed a message box is not down afterwards: its release went
// to the box, which was gone by then, so no key typed later counts as Enter.
void TestPlayerFocus::enterThatClosedABox()
{
    CExerPlayDlg* player = m_main->m_pExerPlayDlg;
    QVERIFY(HtmlViewTester::clickPage(m_main, u"ButtonExer"_s));
    QVERIFY(startFromList());
    QVERIFY(HtmlViewTester::waitForLoaded(player->View()));
    QVERIFY(HtmlViewTester::type(*player->View(), u"tmgoto"_s, u"3"_s));
    QVERIFY(HtmlViewTester::clickPage(player, u"ButtonGoto"_s));
    QVERIFY(TestGuard::Until([] { return currentNumber() == 1003; }));
    QCOMPARE(currentFrame(), 1);

    // 后退一步 on the first step: the message box, closed by a real Enter.
    WidgetMsgBox::install(u"砺学舟"_s);
    const auto recordAgain = qScopeGuard([] { MsgBox::setPresenter({}); });
    BoxCloser closer(BoxCloser::PressEnter);
    QVERIFY(HtmlViewTester::clickPage(player, u"ButtonBack"_s));
    QCOMPARE(closer.closed(), u"当前是第一步，不能后退!"_s);
    // Its release would go to the box's window, which is gone: it never comes.

    // Keys typed in 转到 reach the question, none of them as Enter.
    QVERIFY(HtmlViewTester::waitForLoaded(player->View()));
    QVERIFY(HtmlViewTester::type(*player->View(), u"tmgoto"_s, u"7"_s));
    Spin::until([] { return false; }, 300);
    QCOMPARE(currentFrame(), 1);
    QVERIFY(Globals::m_pCurrentFrameMgr->m_pTM->m_nStatus != 1);

    // Enter itself still does the step.
    QTest::keyClick(m_main->windowHandle(), Qt::Key_Return);
    QVERIFY(TestGuard::Until([] { return currentFrame() == 2; }));
    QVERIFY(HtmlViewTester::clickPage(player, u"ButtonStop"_s));
}

void TestPlayerFocus::tabNeverReachesACoveredPage_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("back");          // Shift+Tab
    QTest::addColumn<QStringList>("round");  // the places one round of Tab visits, in order

    // The player's page (its two counters are no stops), then the button on
    // the question's frame.
    const QStringList page{"ButtonPrev", "ButtonNext",  "ButtonRedo", "ButtonBack",
                           "ButtonHelp", "ButtonSlide", "tmgoto",     "ButtonGoto",
                           "autonext",   "autohelp",    "ButtonStop"};
    QStringList exercise;
    for (const QString& id : page) exercise << u"page:"_s + id;
    exercise << u"CButtonST"_s;
    QStringList exerciseBack(exercise.crbegin(), exercise.crend());
    exerciseBack.move(0, exerciseBack.size() - 1);  // from the page's start, back to its last
    QTest::newRow("exercise, Tab") << "exercise" << false << exercise;
    QTest::newRow("exercise, Shift+Tab") << "exercise" << true << exerciseBack;
    // The frame left keeps its button, hidden with it: never a stop.
    QTest::newRow("exercise, Tab after a frame change")
        << "exercise, next frame" << false << exercise;
    // The test host's page has nothing to stop at but itself.
    const QStringList test{"CButtonST", "page:BODY"};
    QTest::newRow("test, Tab") << "test" << false << test;
    QTest::newRow("test, Shift+Tab") << "test" << true << test;
    // The other pages that cover the window: the lesson player (its boxes,
    // buttons and sliders as they stand on its panel; not the picture) and the
    // result page.
    QTest::newRow("lesson, Tab") << "lesson" << false << kLessonRound;
    QStringList lessonBack(kLessonRound.crbegin(), kLessonRound.crend());
    QTest::newRow("lesson, Shift+Tab") << "lesson" << true << lessonBack;
    QTest::newRow("result, Tab") << "result" << false
                                 << QStringList{"page:ButtonReview", "page:ButtonExit"};
}

// Tab and Shift+Tab go round the controls the learner sees on a page that
// covers the window (the players from the first question of a run, the
// lesson player, the result page) and never give the focus to a page below
// it, whose buttons Enter would press.
void TestPlayerFocus::tabNeverReachesACoveredPage()
{
    QFETCH(QString, road);
    QFETCH(bool, back);
    QFETCH(QStringList, round);

    QWidget* host = nullptr;
    std::optional<QScopeGuard<std::function<void()>>> leave;
    int frame = 1;
    if (road.startsWith(u"exercise")) {
        QVERIFY(HtmlViewTester::clickPage(m_main, u"ButtonExer"_s));
        QVERIFY(startFromList());
        host = m_main->m_pExerPlayDlg;
        if (road.endsWith(u"next frame")) {
            clickFrameButtonST();
            QCOMPARE(currentFrame(), ++frame);
        }
    } else if (road == "lesson") {
        host = openLessonPlayer();
        QVERIFY(host);
    } else {
        CExamDlg::m_bTestBusy = 1;
        CExamDlg::StartTestSequence(m_main->m_pKM->m_arrTest.first());
        leave.emplace([] {
            TestPaper::EndTest();
            TestGuard::Until([] { return !Globals::m_pCurrentFrameMgr; });
            if (CTest5Dlg* result = TestPaper::ResultPage()) result->OnButtonExit();
        });
        QVERIFY(TestPaper::Toolbar());
        QVERIFY(TestGuard::WindowExposed(TestPaper::Toolbar()));
        QVERIFY(TestGuard::Until([] { return currentNumber() == 1001; }));
        host = m_main->m_pTestPlayDlg;
        if (road == "result") {
            TestPaper::EndTest();
            QVERIFY(TestGuard::Until([] { return TestPaper::ResultPage() != nullptr; }));
            host = TestPaper::ResultPage();
        }
    }
    if (auto* page = qobject_cast<HtmlDialog*>(host))
        QVERIFY(HtmlViewTester::waitForLoaded(page->View()));
    // The learner works on the page: a click there makes the main window the
    // active one, as a window manager does.
    QApplication::setActiveWindow(m_main);
    QVERIFY(TestGuard::WindowActive(m_main));
    QVERIFY2(focusIsIn(host), qPrintable(focusChain()));

    // Two rounds and the first place again.
    const QStringList places = tabThrough(m_main, host, 2 * round.size() + 1, back, round);
    QStringList expected;
    const int first = round.indexOf(places.first());
    QVERIFY2(first >= 0, qPrintable(places.join(u", "_s)));
    for (int i = 0; i < places.size(); ++i) expected << round[(first + i) % round.size()];
    QCOMPARE(places, expected);
    if (road != "lesson" && road != "result") QCOMPARE(currentFrame(), frame);

    if (road == "test") {
        // The toolbar keeps Tab to itself as well.
        CTest4Dlg* toolbar = TestPaper::Toolbar();
        QApplication::setActiveWindow(toolbar);
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(toolbar->windowHandle(), Qt::Key_Tab,
                            back ? Qt::ShiftModifier : Qt::NoModifier);
            const QWidget* focus = QApplication::focusWidget();
            QVERIFY2(!focus || focus->window() == toolbar, qPrintable(focusChain()));
        }
    }
}

// The lesson player shows which control has the focus: the panel around it
// looks otherwise than when another one has it.
void TestPlayerFocus::lessonPlayerFocusShows()
{
    CVideoPlayDlg* lesson = openLessonPlayer();
    QVERIFY(lesson);
    QApplication::setActiveWindow(m_main);
    QVERIFY(TestGuard::WindowActive(m_main));
    for (const QString& name : kLessonRound) {
        auto* control = lesson->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        QVERIFY2(control, qPrintable(name));
        const QRect around = control->geometry().adjusted(-3, -3, 3, 3);
        control->setFocus(Qt::TabFocusReason);
        const QImage focused = lesson->grab(around).toImage();
        lesson->m_pPlayer->setFocus(Qt::OtherFocusReason);
        const QImage unfocused = lesson->grab(around).toImage();
        QVERIFY2(focused != unfocused, qPrintable(name));
    }
}

void TestPlayerFocus::lessonPlayerButtonsTakeSpace_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("下一节") << "next";
    QTest::newRow("返回") << "return";
}

// Tab to a button of the lesson player and Space presses it, as a click does.
void TestPlayerFocus::lessonPlayerButtonsTakeSpace()
{
    QFETCH(QString, button);
    CVideoPlayDlg* lesson = openLessonPlayer();
    QVERIFY(lesson);
    QCOMPARE(lesson->m_nCurSection, 1);
    QApplication::setActiveWindow(m_main);
    QVERIFY(TestGuard::WindowActive(m_main));
    const QStringList places =
        tabThrough(m_main, lesson, kLessonRound.indexOf(button) + 1, false, kLessonRound);
    QCOMPARE(places.last(), button);
    QTest::keyClick(m_main->windowHandle(), Qt::Key_Space);
    if (button == "next") {
        QCOMPARE(lesson->m_nCurSection, 2);
        QVERIFY(lesson->isVisible());
    } else {
        QVERIFY(TestGuard::Until([&] { return m_main->m_pVideoDlg->isVisible(); }));
        QVERIFY(!lesson->isVisible());
    }
}

void TestPlayerFocus::altF4OverAQuestionAfterALesson_data()
{
    QTest::addColumn<bool>("enter");  // the end's message closed by Enter, else by a click
    QTest::newRow("message closed by Enter") << true;
    QTest::newRow("message closed by a click") << false;
}

// A lesson watched to its end, its message closed, back to the list; then a
// question in the exercise player, the pointer over its slide, Alt held and
// the close request a window manager makes of Alt+F4: the key goes to the
// question and the program stays open.
void TestPlayerFocus::altF4OverAQuestionAfterALesson()
{
    QFETCH(bool, enter);
    const QByteArray kept = m_fixture->read(u"dat/video/v.1-2.avi"_s);
    m_fixture->put(u"dat/video/v.1-2.avi"_s, CLessonVideo::Make(u"第一课"_s, 2));
    const auto restore = qScopeGuard([&] { m_fixture->put(u"dat/video/v.1-2.avi"_s, kept); });
    WidgetMsgBox::install(u"砺学舟"_s);
    const auto recordAgain = qScopeGuard([] { MsgBox::setPresenter({}); });
    BoxCloser closer(enter ? BoxCloser::ClickEnter : BoxCloser::ClickOk);

    CVideoPlayDlg* lesson = openLessonPlayer();
    QVERIFY(lesson);
    const QString shown = closer.closed();
    QVERIFY2(shown.contains(u"播放完毕"_s), qPrintable(shown));
    QApplication::setActiveWindow(m_main);
    QWindow* window = m_main->windowHandle();
    QTest::mouseClick(lesson->m_pBtnReturn, Qt::LeftButton);
    QVERIFY(TestGuard::Until([&] { return m_main->m_pVideoDlg->isVisible(); }));

    QVERIFY(HtmlViewTester::clickPage(m_main, u"ButtonExer"_s));
    QVERIFY(startFromList());
    TestClickScript::keys().clear();
    const QPoint slide = Globals::m_pCurrentFrame->mapTo(m_main, QPoint(300, 300));
    QTest::mouseMove(window, slide);
    QTest::mouseMove(window, slide + QPoint(5, 3));
    QTest::keyPress(window, Qt::Key_Alt);
    const auto release = qScopeGuard([&] { QTest::keyRelease(window, Qt::Key_Alt); });
    window->close();
    QVERIFY(m_main->isVisible());
    QVERIFY2(TestClickScript::keys().contains(115),
             qPrintable(QString::number(TestClickScript::keys().size())));
    QCOMPARE(currentNumber(), 1001);
}

QUILLON_TEST_ENTRY(TestPlayerFocus, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestPlayerFocus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_playerfocus.moc"
