#include <QtTest>

#include "EdgeTable.h"
#include "QuestionRuns.h"
#include "ScriptPlayer.h"
#include "TestMain.h"
#include "TestQuestion.h"
#include "chrome/CChromeObject.h"
#include "chrome/CMenu_RuvoMain.h"
#include "engine/CButtonST.h"
#include "engine/CPopupInfo.h"
#include "platform/ui/PopupMenu.h"

using namespace Qt::StringLiterals;
using Desc = CQuestionDesc;

namespace {

// QUILLON_PLAY_ONLY=q1009-1017 plays the descriptions and edge rows of that
// file alone.
bool playsFile(const QString& file)
{
    const QString only = qEnvironmentVariable("QUILLON_PLAY_ONLY");
    return only.isEmpty() || file == only || file == only + u".txt"_s;
}

}  // namespace

// The described questions played: every method path and edge row of every
// description file, and the set-up of described frames.
class TestQuestionPlay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_runs.initTestCase(); }
    void init() { m_runs.init(sharesFolder()); }
    void cleanup() { m_runs.cleanup(sharesFolder()); }
    void cleanupTestCase() { m_runs.cleanupTestCase(); }

    void everyDescribedQuestionHasItsClass();
    void question1003_data();
    void question1003();
    void wrongActionsChangeNothing();
    void everyQuestionToItsEnd_data();
    void everyQuestionToItsEnd();
    void edgeCases_data();
    void edgeCases();
    void edgeFilesAreSound();
    void setupOfTheFrames();
    void threeDPanelsBuiltAgain_data();
    void threeDPanelsBuiltAgain();
    void frameOnlyQuestionsStay();

private:
    // The edge rows share one app folder with its course and its database: each
    // row starts its question afresh and reads the records of its own run only.
    static bool sharesFolder()
    {
        return QTest::currentTestFunction() == QByteArrayView("edgeCases");
    }

    QuestionRuns m_runs;
};

void TestQuestionPlay::everyDescribedQuestionHasItsClass()
{
    // The class list runs in one ascending order, the frame-only questions at
    // their places, so that each group of descriptions adds lines of its own.
    const QList<int> numbers = CScriptRegistry::Numbers();
    for (qsizetype i = 1; i < numbers.size(); ++i)
        QVERIFY2(numbers[i - 1] < numbers[i],
                 qPrintable(u"X(%1) after X(%2)"_s.arg(numbers[i]).arg(numbers[i - 1])));
    QList<int> described;
    for (const Desc& d : CDescLibrary::all()) described << d.number;
    std::sort(described.begin(), described.end());
    QCOMPARE(numbers, described);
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
    CQuestionScript* run = m_runs.start(1003);
    QVERIFY(run);
    ScriptPlayer player(run);
    QString why;
    QVERIFY2(player.Play(row, &why), qPrintable(why));
    QCOMPARE(run->m_nCurFrame, 2);
    QCOMPARE(m_runs.methods(1003), QStringList{u"1.%1"_s.arg(row + 1)});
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
    QCOMPARE(m_runs.host.finished, 1);
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestQuestionPlay::wrongActionsChangeNothing()
{
    CQuestionScript* run = m_runs.start(1003);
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
    QVERIFY(m_runs.methods(1003).isEmpty());

    // The menu opens again and its close command takes the step.
    player.AnswerMenus(32792);
    player.Mouse(Desc::Slot::RightDown, QPoint(300, 10));
    QCOMPARE(run->m_nCurFrame, 2);
    QCOMPARE(m_runs.methods(1003), QStringList{u"1.3"_s});
}

void TestQuestionPlay::everyQuestionToItsEnd_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QList<int>>("path");
    // Every described question of every listed description file.
    int rows = 0;
    for (const Desc& desc : CDescLibrary::all()) {
        if (desc.frameOnly || !playsFile(desc.file)) continue;
        const QList<QList<int>> paths = ScriptPlayer::Paths(desc);
        for (int m = 0; m < paths.size(); ++m, ++rows)
            QTest::addRow("%s %d method %d", qPrintable(desc.file), desc.number, m + 1)
                << desc.number << paths[m];
    }
    // A test function without rows would still run once, without data.
    if (!rows) QTest::newRow("nothing to play") << 0 << QList<int>();
}

void TestQuestionPlay::everyQuestionToItsEnd()
{
    QFETCH(int, number);
    QFETCH(QList<int>, path);
    if (!number) QSKIP("no description of that file");
    CQuestionScript* run = m_runs.start(number);
    QVERIFY(run);
    ScriptPlayer player(run);
    QString why;
    QVERIFY2(player.PlayPath(path, &why), qPrintable(why));
    QCOMPARE(run->m_nCurFrame, run->Description().frameCount());
    QStringList expected;
    QSet<QString> repeating;
    for (int r : path) {
        const Desc::Row& row = run->Description().rows[r];
        // A row without a method advances and records nothing.
        if (!row.method) continue;
        const QString record = u"%1.%2"_s.arg(row.frame).arg(row.method);
        expected << record;
        // A row that records every attempt (each typed character) or again on a
        // late notification (the end of a scroll) records more than once; the
        // edge rows count those records exactly.
        if (row.everyAttempt || row.alsoAfterLeaving) repeating << record;
    }
    QStringList actual = m_runs.methods(number);
    for (int i = int(actual.size()) - 1; i > 0; --i)
        if (actual[i] == actual[i - 1] && repeating.contains(actual[i])) actual.removeAt(i);
    QCOMPARE(actual, expected);
    QCoreApplication::processEvents();
    QCOMPARE(m_runs.host.finished, 1);
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestQuestionPlay::edgeCases_data()
{
    QTest::addColumn<EdgeTable::Row>("row");
    QStringList errors;
    int rows = 0;
    for (const QString& path : EdgeTable::files()) {
        if (!playsFile(QFileInfo(path).fileName())) continue;
        for (const EdgeTable::Row& row : EdgeTable::read(path, &errors)) {
            QTest::newRow(qPrintable(row.tag())) << row;
            ++rows;
        }
    }
    if (!rows) QTest::newRow("nothing to play") << EdgeTable::Row();
}

void TestQuestionPlay::edgeCases()
{
    QFETCH(EdgeTable::Row, row);
    if (!row.question) QSKIP("no edge rows of that file");
    m_runs.playEdge(row);
}

void TestQuestionPlay::edgeFilesAreSound()
{
    // An edge file is named after its description file and plays its questions.
    QStringList descriptionFiles;
    for (const QString& path : CDescLibrary::files())
        descriptionFiles << QFileInfo(path).fileName();
    QStringList errors;
    const QStringList files = EdgeTable::files();
    QVERIFY(!files.isEmpty());
    for (const QString& path : files) {
        const QString name = QFileInfo(path).fileName();
        if (!descriptionFiles.contains(name))
            errors << name + u": no description file of that name"_s;
        for (const EdgeTable::Row& row : EdgeTable::read(path, &errors)) {
            const Desc* desc = CDescLibrary::find(row.question);
            if (!desc || desc->file != name)
                errors
                    << u"%1:%2: question %3 is not described in %1"_s.arg(name).arg(row.line).arg(
                           row.question);
        }
    }
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
}

void TestQuestionPlay::setupOfTheFrames()
{
    CQuestionScript* run = m_runs.start(1003);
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
    m_runs.run.reset();
    Globals::m_pCurrentFrameMgr = nullptr;
    // Left set, it reaches no script that is gone.
    QVERIFY(!CMenu_RuvoMain::s_pfnGetInstance());

    // 1005: a menu per frame, with its check mark; none on the last frame.
    run = m_runs.start(1005);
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

void TestQuestionPlay::threeDPanelsBuiltAgain_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("panel");
    QTest::newRow("1176 frame 3, panel 06") << 1176 << 3 << u"06"_s;
    QTest::newRow("1177 frame 3, panel 06") << 1177 << 3 << u"06"_s;
    QTest::newRow("1177 frame 4, panel 06") << 1177 << 4 << u"06"_s;
    QTest::newRow("1180 frame 2, panel 09") << 1180 << 2 << u"09"_s;
}

// The 3-D settings bar of these frames builds one of its panels once more
// right after it is made: two such panels are registered on the frame, and
// the bar holds the newer one.
void TestQuestionPlay::threeDPanelsBuiltAgain()
{
    QFETCH(int, number);
    QFETCH(int, frame);
    QFETCH(QString, panel);
    CQuestionScript* run = m_runs.start(number);
    QVERIFY(run);
    while (run->m_nCurFrame < frame) run->NextFrame();
    QCOMPARE(run->m_nCurFrame, frame);
    const CChromeObject* bar = run->Instance(u"CTbRUVOSwsz"_s);
    QVERIFY(bar && bar->Panel(panel));
    const CChromeLayout::Panel& def = bar->layout().panels[bar->layout().panelIndex(panel)];
    const QPoint place(bar->m_nX + def.place.dx, bar->m_nY + def.place.dy);
    QList<QWidget*> registered;
    for (const CPopupInfo* popup : run->GetCurrentFrameWnd()->m_arrPopups)
        if (popup->m_pWnd && QPoint(popup->m_nX, popup->m_nY) == place) registered << popup->m_pWnd;
    QCOMPARE(registered.size(), 2);
    QCOMPARE(registered.last(), bar->Panel(panel));
}

void TestQuestionPlay::frameOnlyQuestionsStay()
{
    QVERIFY(TestQuestion::WritePack(m_runs.app(), 1086, TestQuestion::FrameFile({1, 1, 0}),
                                    TestQuestion::Pictures(3)));
    m_runs.run.reset(CreateTM(&m_runs.host, 0, 2, 0, 1086));
    QVERIFY(m_runs.run);
    m_runs.run->StartQuestion();
    auto* run = dynamic_cast<CQuestionScript*>(m_runs.run.get());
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

QUILLON_TEST_MAIN(TestQuestionPlay)
#include "tst_questionplay.moc"
