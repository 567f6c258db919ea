#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QtTest>
#include <memory>

#include "QuestionHost.h"
#include "ScriptPlayer.h"
#include "TempAppFolder.h"
#include "TestQuestion.h"
#include "chrome/CChromeObject.h"
#include "chrome/CMenu_RuvoMain.h"
#include "chrome/CTbXPSMenu.h"
#include "data/CKM.h"
#include "data/Globals.h"
#include "demodata/CDemoGenerator.h"
#include "engine/CButtonEx.h"
#include "engine/CButtonST.h"
#include "engine/CComboBox_Ex.h"
#include "engine/CEditEx.h"
#include "engine/CFrame.h"
#include "engine/CTMFactory.h"
#include "engine/CTwoDraw.h"
#include "engine/CreateTM.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/InputState.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowLayer.h"
#include "platform/ui/WindowMessages.h"
#include "scripts/CDescLibrary.h"
#include "scripts/CDescParser.h"
#include "scripts/CDragGesture.h"
#include "scripts/CDrawGesture.h"
#include "scripts/CQuestionScript.h"
#include "scripts/CScriptRegistry.h"

using namespace Qt::StringLiterals;
using Desc = CQuestionDesc;

namespace {

constexpr int kDoubleClick = 250;
constexpr int kCustom = 1300;  // a number no description uses yet

Desc g_custom;
CFrameMgr* makeCustom()
{
    return new CQuestionScript(g_custom);
}

Desc parseOne(const QString& text)
{
    QList<CDescParser::Error> errors;
    const QList<Desc> all = CDescParser::parse(text, u"test"_s, &errors);
    for (const CDescParser::Error& e : errors) qWarning("%s", qPrintable(e.toString()));
    return errors.isEmpty() && all.size() == 1 ? all.first() : Desc();
}

}  // namespace

class TestQuestionPlay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyDescribedQuestionHasItsClass();
    void question1003_data();
    void question1003();
    void wrongActionsChangeNothing();
    void everyQuestionToItsEnd_data();
    void everyQuestionToItsEnd();
    void edgeCases_data();
    void edgeCases();
    void setupOfTheFrames();
    void frameOnlyQuestionsStay();
    void heldBackClickReadsTheCursorWhenTheTimerFires_data();
    void heldBackClickReadsTheCursorWhenTheTimerFires();
    void drag_data();
    void drag();
    void dragCursorFeedback();
    void controlsOfADialog();
    void draw_data();
    void draw();
    void outlines();

private:
    CQuestionScript* start(int number, const Desc* custom = nullptr);
    // The methods recorded in the question's method log, as "frame.method".
    QStringList methods(int number) const;
    void moveTo(QPoint client);
    // After a gesture: the step taken, or nothing recorded and the gesture
    // still playable to its step.
    void verifyGestureEnd(CQuestionScript* run, bool step);

    QTemporaryDir m_common;
    std::unique_ptr<TempAppFolder> m_app;
    QuestionHost m_host;
    std::unique_ptr<CFrameMgr> m_run;
};

void TestQuestionPlay::initTestCase()
{
    WindowLayer::Install();
    QApplication::setDoubleClickInterval(kDoubleClick);
    CScriptRegistry::RegisterAll();
    QVERIFY(m_host.Open());
    // The chrome's pictures as the demo data draws them, once for every test.
    QVERIFY(QDir().mkpath(m_common.path() + u"/dat/common"_s));
    QString error;
    QVERIFY2(CDemoGenerator::WriteCommonPacks(m_common.path(), &error), qPrintable(error));
}

void TestQuestionPlay::init()
{
    m_app = std::make_unique<TempAppFolder>();
    const QDir common(m_common.path() + u"/dat/common"_s);
    for (const QString& name : common.entryList(QDir::Files))
        QVERIFY(QFile::copy(common.filePath(name), m_app->file(u"dat/common/"_s + name)));
    TestQuestion::AddSubject(9)->LoadFiles();
    MsgBox::clear();
    m_host.finished = 0;
}

void TestQuestionPlay::cleanup()
{
    m_run.reset();
    Globals::m_pCurrentFrameMgr = nullptr;
    Globals::m_pCurrentFrame = nullptr;
    Globals::FreeCourseModel();
    m_app.reset();
    QTest::mouseMove(&m_host, QPoint(1010, 600));
}

CQuestionScript* TestQuestionPlay::start(int number, const Desc* custom)
{
    const Desc* desc = custom ? custom : CDescLibrary::find(number);
    if (!desc || !ScriptPlayer::WritePack(*m_app, *desc)) return nullptr;
    if (custom) {
        g_custom = *custom;
        CTMFactory::Register(number, &makeCustom);
    }
    m_run.reset(CreateTM(&m_host, 0, 2, 0, number));
    if (!m_run) return nullptr;
    m_run->SetOwner(&m_host);
    m_run->StartQuestion();
    return dynamic_cast<CQuestionScript*>(m_run.get());
}

QStringList TestQuestionPlay::methods(int number) const
{
    QStringList out;
    static const QRegularExpression line(u"<fmindex:(\\d+)><method:(\\d+)>"_s);
    const QString log = QString::fromLatin1(m_app->read(u"pf_blue/tm%1method.dat"_s.arg(number)));
    for (auto it = line.globalMatch(log); it.hasNext();) {
        const auto m = it.next();
        out << m.captured(1) + u'.' + m.captured(2);
    }
    return out;
}

void TestQuestionPlay::verifyGestureEnd(CQuestionScript* run, bool step)
{
    QCOMPARE(run->m_nCurFrame, step ? 2 : 1);
    QCOMPARE(methods(kCustom), step ? QStringList{u"1.1"_s} : QStringList{});
    if (step) return;
    ScriptPlayer player(run);
    QString why;
    QVERIFY2(player.Play(0, &why), qPrintable(why));
    QCOMPARE(run->m_nCurFrame, 2);
}

void TestQuestionPlay::moveTo(QPoint client)
{
    CFrame* frame = m_run->GetCurrentFrameWnd();
    QTest::mouseMove(frame, client);
    QCOMPARE(InputState::CursorPos(frame), client);
}

void TestQuestionPlay::everyDescribedQuestionHasItsClass()
{
    QList<int> described;
    for (const Desc& d : CDescLibrary::all()) described << d.number;
    std::sort(described.begin(), described.end());
    QCOMPARE(CScriptRegistry::Numbers(), described);
    for (int n : described) QVERIFY2(CTMFactory::Find(n), qPrintable(QString::number(n)));
    std::unique_ptr<CFrameMgr> script(CTMFactory::Construct(1003));
    auto* run = dynamic_cast<CQuestionScript*>(script.get());
    QVERIFY(run);
    QCOMPARE(run->Description().number, 1003);
    QCOMPARE(QString::fromLatin1(typeid(*run).name()).contains(u"CTM1003"_s), true);

    // The context menus are loaded by resource number, their items in sub-menu 0.
    const std::optional<PopupMenu> menu = PopupMenu::Find(272);
    QVERIFY(menu && menu->GetSubMenu(0));
    QCOMPARE(menu->GetSubMenu(0)->GetID(), 272);
    QCOMPARE(menu->Items().first().caption, u"BT"_s);
    QVERIFY(menu->GetSubMenu(0)->HasCommand(32792));
    QVERIFY(PopupMenu::Find(295));
}

void TestQuestionPlay::question1003_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("menu");
    QTest::newRow("main-menu item 01·11") << 0 << 0;
    QTest::newRow("close box") << 1 << 0;
    QTest::newRow("title bar's context menu") << 2 << 272;
    QTest::newRow("taskbar button's context menu") << 3 << 273;
    QTest::newRow("Alt+F4 as a system key") << 4 << 0;
}

void TestQuestionPlay::question1003()
{
    QFETCH(int, row);
    QFETCH(int, menu);
    CQuestionScript* run = start(1003);
    QVERIFY(run);
    ScriptPlayer player(run);
    QString why;
    QVERIFY2(player.Play(row, &why), qPrintable(why));
    QCOMPARE(run->m_nCurFrame, 2);
    QCOMPARE(methods(1003), QStringList{u"1.%1"_s.arg(row + 1)});
    QCOMPARE(player.ShownMenus().size(), menu ? 1 : 0);
    if (menu) {
        QCOMPARE(player.ShownMenus().first().menu, menu);
        // At the cursor, one pixel lower.
        const QPoint at = InputState::CursorPos();
        QCOMPARE(player.ShownMenus().first().screen, at + QPoint(0, 1));
    }
    // The step closed the menu it came from.
    auto* menuBar = static_cast<CMenu_RuvoMain*>(run->ChromeObject(0));
    QCOMPARE(menuBar->m_bOpen, 0);
    QVERIFY(menuBar->ShownPanels().isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(m_host.finished, 1);
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestQuestionPlay::wrongActionsChangeNothing()
{
    CQuestionScript* run = start(1003);
    QVERIFY(run);
    ScriptPlayer player(run);
    auto* menuBar = static_cast<CMenu_RuvoMain*>(run->ChromeObject(0));
    QString why;

    // A left button down elsewhere closes an open drop-down and takes no step.
    QVERIFY2(player.Reveal(menuBar, u"menu_ruvomain\\btn_01_11"_s, &why), qPrintable(why));
    QCOMPARE(menuBar->m_bOpen, 1);
    player.Mouse(Desc::Slot::LeftDown, QPoint(400, 300));
    QCOMPARE(menuBar->m_bOpen, 0);
    QVERIFY(menuBar->ShownPanels().isEmpty());

    // A right button down outside both regions shows no menu.
    player.AnswerMenus(32792);
    player.Mouse(Desc::Slot::RightDown, QPoint(400, 300));
    QVERIFY(player.ShownMenus().isEmpty());

    // Wrong keys.
    player.Key(115);
    player.Key(115, Desc::Ctrl);
    player.Key(116, Desc::Alt);

    // The title bar's menu dismissed, then another command of it.
    for (int answer : {0, 32997, 33316}) {
        player.AnswerMenus(answer);
        player.Mouse(Desc::Slot::RightDown, QPoint(300, 10));
    }
    QCOMPARE(player.ShownMenus().size(), 3);
    QCOMPARE(run->m_nCurFrame, 1);
    QVERIFY(methods(1003).isEmpty());

    // The menu opens again and its close command takes the step.
    player.AnswerMenus(32792);
    player.Mouse(Desc::Slot::RightDown, QPoint(300, 10));
    QCOMPARE(run->m_nCurFrame, 2);
    QCOMPARE(methods(1003), QStringList{u"1.3"_s});
}

void TestQuestionPlay::everyQuestionToItsEnd_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QList<int>>("path");
    for (int n = 1001; n <= 1008; ++n) {
        const Desc* desc = CDescLibrary::find(n);
        QVERIFY(desc);
        const QList<QList<int>> paths = ScriptPlayer::Paths(*desc);
        for (int m = 0; m < paths.size(); ++m)
            QTest::addRow("%d method %d", n, m + 1) << n << paths[m];
    }
}

void TestQuestionPlay::everyQuestionToItsEnd()
{
    QFETCH(int, number);
    QFETCH(QList<int>, path);
    CQuestionScript* run = start(number);
    QVERIFY(run);
    ScriptPlayer player(run);
    QString why;
    QVERIFY2(player.PlayPath(path, &why), qPrintable(why));
    QCOMPARE(run->m_nCurFrame, run->Description().frameCount());
    QStringList expected;
    for (int r : path) {
        const Desc::Row& row = run->Description().rows[r];
        expected << u"%1.%2"_s.arg(row.frame).arg(row.method);
    }
    QCOMPARE(methods(number), expected);
    QCoreApplication::processEvents();
    QCOMPARE(m_host.finished, 1);
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestQuestionPlay::edgeCases_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QList<int>>("before");  // rows played first
    // "left-down X Y", "double-click X Y", "right-down X Y answer C", "key MODS VK"
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");  // the method log after it, "" for none
    using L = QList<int>;
    QTest::newRow("1003: left bound of the close box")
        << 1003 << L{} << u"left-down 776 12"_s << u"1.2"_s;
    QTest::newRow("1003: right and bottom bounds")
        << 1003 << L{} << u"left-down 798 24"_s << u"1.2"_s;
    QTest::newRow("1003: top bound") << 1003 << L{} << u"left-down 790 1"_s << u"1.2"_s;
    QTest::newRow("1003: one pixel left") << 1003 << L{} << u"left-down 775 12"_s << u""_s;
    QTest::newRow("1003: one pixel right") << 1003 << L{} << u"left-down 799 12"_s << u""_s;
    QTest::newRow("1003: one pixel below") << 1003 << L{} << u"left-down 790 25"_s << u""_s;
    QTest::newRow("1003: title bar at x 728")
        << 1003 << L{} << u"right-down 728 23 answer 32792"_s << u"1.3"_s;
    QTest::newRow("1003: no menu at x 729")
        << 1003 << L{} << u"right-down 729 23 answer 32792"_s << u""_s;
    QTest::newRow("1002: double-click on the bound")
        << 1002 << L{} << u"double-click 71 464"_s << u"1.1"_s;
    QTest::newRow("1002: double-click beyond") << 1002 << L{} << u"double-click 72 464"_s << u""_s;
    QTest::newRow("1002: a single click") << 1002 << L{} << u"left-down 40 430"_s << u""_s;
    QTest::newRow("1004: Alt+F4") << 1004 << L{} << u"key Alt 115"_s << u"1.1"_s;
    QTest::newRow("1004: F4 without Alt") << 1004 << L{} << u"key - 115"_s << u""_s;
    QTest::newRow("1004: Ctrl instead of Alt") << 1004 << L{} << u"key Ctrl 115"_s << u""_s;
    QTest::newRow("1004: Alt with another key") << 1004 << L{} << u"key Alt 116"_s << u""_s;
    QTest::newRow("1004: an extra modifier") << 1004 << L{} << u"key Alt+Shift 115"_s << u"1.1"_s;
    QTest::newRow("1008: F1 without Ctrl") << 1008 << L{} << u"key - 112"_s << u""_s;
    QTest::newRow("1008: Shift instead of Ctrl") << 1008 << L{} << u"key Shift 112"_s << u""_s;
    QTest::newRow("1008: Ctrl+Shift+F1 takes the Ctrl+F1 step")
        << 1008 << L{} << u"key Ctrl+Shift 112"_s << u"1.2"_s;
    QTest::newRow("1008: the key row of frame 1 on frame 2")
        << 1008 << L{0} << u"key Ctrl 112"_s << u"1.1"_s;
    QTest::newRow("1005: frame 1's menu only within y 48-72")
        << 1005 << L{} << u"right-down 400 73 answer 33694"_s << u""_s;
    QTest::newRow("1005: another command of menu 274")
        << 1005 << L{} << u"right-down 400 60 answer 33696"_s << u""_s;
    QTest::newRow("1005: frame 2's menu down to y 99")
        << 1005 << L{0} << u"right-down 400 99 answer 33697"_s << u"1.1 2.2"_s;
    QTest::newRow("1001: a left button down on frame 1 only closes")
        << 1001 << L{} << u"left-down 790 10"_s << u""_s;
    QTest::newRow("1001: frame 2's region") << 1001 << L{0} << u"left-down 799 0"_s << u"1.1 2.1"_s;
}

void TestQuestionPlay::edgeCases()
{
    QFETCH(int, number);
    QFETCH(QList<int>, before);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    CQuestionScript* run = start(number);
    QVERIFY(run);
    ScriptPlayer player(run);
    QString why;
    QVERIFY2(player.PlayPath(before, &why), qPrintable(why));
    const int frame = run->m_nCurFrame;

    const QStringList w = input.split(u' ');
    if (w[0] == u"key") {
        int mods = Desc::NoModifier;
        if (w[1].contains(u"Ctrl"_s)) mods |= Desc::Ctrl;
        if (w[1].contains(u"Shift"_s)) mods |= Desc::Shift;
        if (w[1].contains(u"Alt"_s)) mods |= Desc::Alt;
        player.Key(w[2].toInt(), mods);
    } else {
        const QPoint at(w[1].toInt(), w[2].toInt());
        if (w.size() > 4) player.AnswerMenus(w[4].toInt());
        const Desc::Slot slot = w[0] == u"double-click" ? Desc::Slot::DoubleClick
                                : w[0] == u"right-down" ? Desc::Slot::RightDown
                                                        : Desc::Slot::LeftDown;
        player.Mouse(slot, at);
    }
    const QStringList log = expected.split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(methods(number), log);
    const int steps = int(log.size()) - int(before.size());
    QCOMPARE(run->m_nCurFrame, frame + steps);
}

void TestQuestionPlay::setupOfTheFrames()
{
    CQuestionScript* run = start(1003);
    QVERIFY(run);
    CFrame* frame = run->GetCurrentFrameWnd();
    auto* menu = static_cast<CMenu_RuvoMain*>(run->ChromeObject(0));
    QVERIFY(menu);
    QCOMPARE(menu->m_pTopButtons[0]->pos(), QPoint(28, 27));
    // Blink list: item 01·11, title 01; the item's click is the script's.
    QCOMPARE(frame->m_arrBlinkWnds.size(), 2);
    QCOMPARE(frame->m_arrBlinkWnds[0].data(), menu->m_pItems01[10]);
    QCOMPARE(frame->m_arrBlinkWnds[1].data(), menu->m_pTopButtons[0]);
    QVERIFY(menu->m_pItems01[10]->m_pfnOnClick == &CQuestionScript::OnButtonClick);
    QVERIFY(menu->m_pItems01[9]->m_pfnOnClick != &CQuestionScript::OnButtonClick);
    QVERIFY(frame->m_pfnOnLButtonDown == &CQuestionScript::OnCloser<Desc::Slot::LeftDown>);
    QVERIFY(frame->m_pfnOnRButtonDown == &CQuestionScript::OnMouse<Desc::Slot::RightDown>);
    QVERIFY(!frame->m_pfnOnMouseMove);
    // The getter returns the menu whatever the current frame.
    QCOMPARE(CMenu_RuvoMain::s_pfnGetInstance(), menu);
    run->NextFrame();
    QCOMPARE(CMenu_RuvoMain::s_pfnGetInstance(), menu);
    m_run.reset();
    Globals::m_pCurrentFrameMgr = nullptr;
    // Left set, it reaches no script that is gone.
    QVERIFY(!CMenu_RuvoMain::s_pfnGetInstance());

    // 1005: a menu per frame, with its check mark; none on the last frame.
    run = start(1005);
    QVERIFY(run);
    auto* first = static_cast<CMenu_RuvoMain*>(run->ChromeObject(0));
    QCOMPARE(CMenu_RuvoMain::s_pfnGetInstance(), first);
    const QImage checked =
        Globals::m_pCurrentKM->GetImage(u"menu_ruvomain\\btn_03_06_02_ck_out.jpg"_s);
    QVERIFY(!checked.isNull());
    QCOMPARE(first->m_pItems03_06[1]->m_images[1].width, checked.width());
    run->NextFrame();
    auto* second = static_cast<CMenu_RuvoMain*>(run->ChromeObject(1));
    QVERIFY(second && second != first);
    QCOMPARE(CMenu_RuvoMain::s_pfnGetInstance(), second);
    run->NextFrame();
    QVERIFY(!CMenu_RuvoMain::s_pfnGetInstance());
}

void TestQuestionPlay::frameOnlyQuestionsStay()
{
    QVERIFY(TestQuestion::WritePack(*m_app, 1086, TestQuestion::FrameFile({1, 1, 0}),
                                    TestQuestion::Pictures(3)));
    m_run.reset(CreateTM(&m_host, 0, 2, 0, 1086));
    QVERIFY(m_run);
    m_run->StartQuestion();
    auto* run = dynamic_cast<CQuestionScript*>(m_run.get());
    QVERIFY(run && run->Description().frameOnly);
    ScriptPlayer player(run);
    player.Mouse(Desc::Slot::LeftDown, QPoint(400, 300));
    player.Mouse(Desc::Slot::DoubleClick, QPoint(400, 300));
    player.AnswerMenus(32792);
    player.Mouse(Desc::Slot::RightDown, QPoint(400, 300));
    player.Key(115, Desc::Alt);
    player.Key(13);
    QCOMPARE(run->m_nCurFrame, 1);
    QVERIFY(player.ShownMenus().isEmpty());
    // The player still pages.
    run->NextFrame();
    QCOMPARE(run->m_nCurFrame, 2);
}

void TestQuestionPlay::heldBackClickReadsTheCursorWhenTheTimerFires_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("then");  // where the cursor is when the timer fires
    QTest::addColumn<QString>("expected");
    QTest::newRow("pressed inside, moved out") << QPoint(150, 150) << QPoint(500, 500) << u""_s;
    QTest::newRow("pressed outside, moved in") << QPoint(500, 500) << QPoint(150, 150) << u"1.1"_s;
    QTest::newRow("stays inside") << QPoint(150, 150) << QPoint(160, 160) << u"1.1"_s;
}

void TestQuestionPlay::heldBackClickReadsTheCursorWhenTheTimerFires()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, then);
    QFETCH(QString, expected);
    const Desc desc = parseOne(
        u"question 1300 held back\nsteps 1\nframe 1\n    wait double-click\n"
        "| 1 | 1 | single-click | x 100-200, y 100-200 |\n"
        "| 1 | 2 | double-click | x 100-200, y 100-200 |\n"_s);
    CQuestionScript* run = start(kCustom, &desc);
    QVERIFY(run);
    CFrame* frame = run->GetCurrentFrameWnd();
    QCOMPARE(frame->m_bWaitDblClk, 1);
    QTest::mouseMove(frame, press);
    QTest::mousePress(frame, Qt::LeftButton, {}, press);
    QTest::mouseRelease(frame, Qt::LeftButton, {}, press);
    QVERIFY(frame->IsTimerRunning(IDT_DEFERRED_CLICK));
    moveTo(then);
    QCOMPARE(run->m_nCurFrame, 1);
    QTRY_VERIFY(!frame->IsTimerRunning(IDT_DEFERRED_CLICK));
    QCOMPARE(methods(kCustom), expected.split(u' ', Qt::SkipEmptyParts));

    // A double click takes its own row, never the held-back one.
    if (expected.isEmpty()) {
        ScriptPlayer player(run);
        player.Mouse(Desc::Slot::DoubleClick, QPoint(120, 120));
        QTest::qWait(kDoubleClick + 60);
        QCOMPARE(methods(kCustom), QStringList{u"1.2"_s});
        QCOMPARE(run->m_nCurFrame, 2);
    }
}

void TestQuestionPlay::drag_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("step");
    QTest::newRow("dropped at x 333") << QPoint(300, 100) << QPoint(333, 110) << true << true;
    QTest::newRow("dropped at x 348, y 123")
        << QPoint(314, 115) << QPoint(348, 123) << true << true;
    QTest::newRow("dropped at x 332") << QPoint(296, 99) << QPoint(332, 110) << true << false;
    QTest::newRow("dropped at x 349") << QPoint(300, 100) << QPoint(349, 110) << true << false;
    QTest::newRow("released outside the frame")
        << QPoint(300, 100) << QPoint(900, 110) << true << false;
    QTest::newRow("pressed outside the source")
        << QPoint(295, 100) << QPoint(340, 110) << false << false;
}

void TestQuestionPlay::drag()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(bool, started);
    QFETCH(bool, step);
    const Desc desc = parseOne(
        u"question 1300 a picture dragged\nsteps 1\nframe 1\n"
        "    drag image 18×20, source x 296–314, y 99–115, drop x 333–348, y 100–123\n"
        "| 1 | 1 | drag | |\n"_s);
    CQuestionScript* run = start(kCustom, &desc);
    QVERIFY(run);
    CFrame* frame = run->GetCurrentFrameWnd();
    CDragGesture* drag = run->DragGesture(1);
    QVERIFY(drag);
    QCOMPARE(drag->Image().size(), QSize(18, 20));
    // The picture is blue on white: white is the mask.
    QCOMPARE(qAlpha(drag->Image().pixel(5, 5)), 255);

    QTest::mouseMove(frame, press);
    QTest::mousePress(frame, Qt::LeftButton, {}, press);
    QCOMPARE(drag->IsDragging(), started);
    QCOMPARE(drag->DragImage() != nullptr, started);
    if (started) {
        QCOMPARE(QWidget::mouseGrabber(), frame);
        QCOMPARE(frame->cursor().shape(), Qt::ArrowCursor);
    }
    QTest::mouseMove(frame, release);
    if (started) QCOMPARE(drag->DragImage()->pos(), release);
    QTest::mouseRelease(frame, Qt::LeftButton, {}, release);
    QVERIFY(!drag->IsDragging());
    QVERIFY(!drag->DragImage());
    QVERIFY(!QWidget::mouseGrabber());
    // A failed drag leaves the learner free to drag again.
    verifyGestureEnd(run, step);
}

void TestQuestionPlay::dragCursorFeedback()
{
    const Desc desc = parseOne(
        u"question 1300 a picture dragged\nsteps 1\nframe 1\n"
        "    drag image 18×20, source x 296–314, y 99–115, drop x 333–348, y 100–123\n"
        "| 1 | 1 | drag | |\n"_s);
    CQuestionScript* run = start(kCustom, &desc);
    QVERIFY(run);
    CFrame* frame = run->GetCurrentFrameWnd();
    CDragGesture* drag = run->DragGesture(1);
    const auto shapeAfter = [&](QPoint p) {
        QTest::mouseMove(frame, p);
        return std::make_pair(drag->IsCrossShown(), frame->cursor().shape());
    };
    QCOMPARE(shapeAfter({200, 200}).first, false);
    QCOMPARE(shapeAfter({296, 99}), std::make_pair(true, Qt::CrossCursor));
    QCOMPARE(shapeAfter({340, 110}), std::make_pair(true, Qt::CrossCursor));
    QCOMPARE(shapeAfter({320, 110}), std::make_pair(false, Qt::ArrowCursor));
    QCOMPARE(shapeAfter({348, 123}), std::make_pair(true, Qt::CrossCursor));
    QCOMPARE(shapeAfter({349, 123}), std::make_pair(false, Qt::ArrowCursor));
}

void TestQuestionPlay::controlsOfADialog()
{
    const Desc desc = parseOne(
        u"question 1300 a dialog\nsteps 1-4\n"
        "frame 1\n"
        "    edit A (290, 238, 330, 251) auto-scroll \"0.8\"\n"
        "    combo D (355, 283, 416, 352) items \"行\", \"磅\" initial 1\n"
        "    check (248, 305, 258, 315)\n"
        "    image button btn_ok at (404, 327)\n"
        "frame 2\n"
        "    combo (409, 52, 471, 269) items \"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"66%\" "
        "initial 6\n"
        "frame 3\n"
        "    edit notes (165, 133, 333, 146) \"考试重点\"\n"
        "frame 4\n"
        "    radio A (243, 247, 255, 260) ticked\n"
        "    radio B (243, 265, 255, 278)\n"
        "| 1 | 1 | click btn_ok | if A = \"2\" and D = 0 and check ticked |\n"
        "| 2 | 1 | select = 6 | |\n"
        "| 3 | 1 | change notes = \"考试重点\" | |\n"
        "| 4 | 1 | click B ticked | |\n"_s);
    CQuestionScript* run = start(kCustom, &desc);
    QVERIFY(run);
    ScriptPlayer player(run);
    auto* a = qobject_cast<CEditEx*>(run->WidgetWindow(0));
    auto* d = qobject_cast<CComboBox_Ex*>(run->WidgetWindow(1));
    auto* check = qobject_cast<CButtonEx*>(run->WidgetWindow(2));
    auto* ok = run->Button({u"btn_ok"_s, 0, {}}, 1);
    QVERIFY(a && d && check && ok);
    QCOMPARE(a->GetWindowText(), u"0.8"_s);
    QCOMPARE(d->GetCurSel(), 1);
    QCOMPARE(check->GetCheck(), 0);
    QCOMPARE(ok->size(), QSize(60, 24));
    QVERIFY(run->GetCurrentFrameWnd()->m_arrBlinkWnds.contains(ok));

    // OK compares every value as text when it is clicked.
    ScriptPlayer::ClickOn(ok);
    ScriptPlayer::TypeInto(a, u"2 "_s);
    ScriptPlayer::Choose(d, 0);
    ScriptPlayer::Tick(check, true);
    ScriptPlayer::ClickOn(ok);
    QCOMPARE(run->m_nCurFrame, 1);
    QString why;
    QVERIFY2(player.Play(0, &why), qPrintable(why));
    QCOMPARE(run->m_nCurFrame, 2);

    // The initial selection took no step; a learner's choice of it does.
    auto* combo = qobject_cast<CComboBox_Ex*>(run->WidgetWindow(4));
    QCOMPARE(combo->GetCurSel(), 6);
    QCOMPARE(run->m_nCurFrame, 2);
    ScriptPlayer::Choose(combo, 5);
    QCOMPARE(run->m_nCurFrame, 2);
    ScriptPlayer::Choose(combo, 6);
    QCOMPARE(run->m_nCurFrame, 3);

    // So did the initial text; typing it again does.
    QCOMPARE(qobject_cast<CEditEx*>(run->WidgetWindow(5))->GetWindowText(), u"考试重点"_s);
    QVERIFY2(player.Play(2, &why), qPrintable(why));
    QCOMPARE(run->m_nCurFrame, 4);

    // The radio button already selected takes no step.
    ScriptPlayer::ClickOn(run->WidgetWindow(6));
    QCOMPARE(run->m_nCurFrame, 4);
    QVERIFY2(player.Play(3, &why), qPrintable(why));
    QCOMPARE(run->m_nCurFrame, 5);
    QCOMPARE(methods(kCustom), (QStringList{u"1.1"_s, u"2.1"_s, u"3.1"_s, u"4.1"_s}));
}

void TestQuestionPlay::draw_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("stroke");
    QTest::addColumn<bool>("step");
    QTest::newRow("pressed at the zone's edge")
        << QPoint(180, 251) << true << QPoint(393, 347) << true << true;
    QTest::newRow("pressed where only the cross shows")
        << QPoint(200, 210) << true << QPoint(383, 337) << false << false;
    QTest::newRow("pressed without Shift")
        << QPoint(200, 231) << false << QPoint(383, 337) << false << false;
    QTest::newRow("released beyond the end zone")
        << QPoint(200, 231) << true << QPoint(394, 337) << true << false;
}

void TestQuestionPlay::draw()
{
    QFETCH(QPoint, press);
    QFETCH(bool, shift);
    QFETCH(QPoint, release);
    QFETCH(bool, stroke);
    QFETCH(bool, step);
    const Desc desc = parseOne(
        u"question 1300 drawn\nsteps 1\nframe 1\n"
        "    draw from (200, 231) within 20, cross (200, 230), target (383, 337), "
        "release (383, 337) within 10, rectangle, red, shift\n"
        "| 1 | 1 | draw | |\n"_s);
    CQuestionScript* run = start(kCustom, &desc);
    QVERIFY(run);
    CFrame* frame = run->GetCurrentFrameWnd();
    CDrawGesture* gesture = run->DrawGesture(1);
    QVERIFY(gesture);
    const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::mouseMove(frame, press);
    QCOMPARE(gesture->IsCrossShown(), press.y() <= 250);
    QTest::mousePress(frame, Qt::LeftButton, mods, press);
    QPointer<CTwoDraw> overlay = gesture->Overlay();
    QCOMPARE(!overlay.isNull(), stroke);
    if (!stroke) {
        QTest::mouseRelease(frame, Qt::LeftButton, mods, press);
        QCOMPARE(run->m_nCurFrame, 1);
        return;
    }
    // The outline starts at the start point, wherever the press fell.
    QTest::mouseMove(overlay, QPoint(300, 300));
    const QImage shown = overlay->grab().toImage();
    QCOMPARE(shown.pixelColor(200, 260), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(250, 231), QColor(Qt::red));
    QTest::mouseMove(overlay, release);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, release);
    QTRY_VERIFY(overlay.isNull());
    // After a failed stroke a new press starts a fresh one.
    verifyGestureEnd(run, step);
}

void TestQuestionPlay::outlines()
{
    using Shape = Desc::Shape;
    const auto drawn = [](Shape shape) {
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawContext dc(painter);
        dc.SelectPen(MakeColorRef(255, 0, 0), 1);
        CDrawGesture::DrawShape(dc, shape, QPoint(10, 10), QPoint(51, 41));
        painter.end();
        return image;
    };
    const auto red = [](const QImage& i, int x, int y) { return i.pixelColor(x, y) == Qt::red; };
    const QImage rect = drawn(Shape::Rectangle);
    QVERIFY(red(rect, 10, 25) && red(rect, 51, 25) && red(rect, 30, 41) && !red(rect, 30, 25));
    // Halves truncate: mx = 30, my = 25.
    const QImage diamond = drawn(Shape::Diamond);
    QVERIFY(red(diamond, 10, 25) && red(diamond, 30, 10) && red(diamond, 51, 25) &&
            !red(diamond, 10, 10));
    // Inner corners at ((30 + 10) / 2, (25 + 10) / 2) = (20, 17) and (40, 33).
    const QImage inner = drawn(Shape::InnerRectangle);
    QVERIFY(red(inner, 20, 25) && red(inner, 40, 25) && red(inner, 30, 17) && red(inner, 30, 33) &&
            red(inner, 15, 13));
    const QImage triangle = drawn(Shape::RightTriangle);
    QVERIFY(red(triangle, 10, 30) && red(triangle, 30, 41) && !red(triangle, 51, 20));
}

QTEST_MAIN(TestQuestionPlay)
#include "tst_questionplay.moc"
