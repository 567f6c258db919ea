#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QtTest>
#include <memory>

#include "EdgeInput.h"
#include "EdgeTable.h"
#include "QuestionHost.h"
#include "ScriptPlayer.h"
#include "TempAppFolder.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestQuestion.h"
#include "chrome/CChromeObject.h"
#include "chrome/CMenu_RuvoMain.h"
#include "chrome/CTbXPSMenu.h"
#include "data/CDbRow.h"
#include "data/CKM.h"
#include "data/Globals.h"
#include "demodata/CDemoGenerator.h"
#include "engine/CButtonEx.h"
#include "engine/CButtonST.h"
#include "engine/CComboBox_Ex.h"
#include "engine/CEditEx.h"
#include "engine/CFrame.h"
#include "engine/CPopupInfo.h"
#include "engine/CTMFactory.h"
#include "engine/CTwoDraw.h"
#include "engine/CreateTM.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/FontMapper.h"
#include "platform/ui/InputState.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/VirtualKey.h"
#include "platform/ui/WindowLayer.h"
#include "platform/ui/WindowMessages.h"
#include "scripts/CDescLibrary.h"
#include "scripts/CDescParser.h"
#include "scripts/CDescValidator.h"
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

// QUILLON_PLAY_ONLY=q1009-1017 plays the descriptions and edge rows of that
// file alone.
bool playsFile(const QString& file)
{
    const QString only = qEnvironmentVariable("QUILLON_PLAY_ONLY");
    return only.isEmpty() || file == only || file == only + u".txt"_s;
}

// Questions with their behaviours cut down to the rows that show them.
const char* const kHeldEnter = R"(
question 1300 selecting a slide and inserting a new slide
steps 1-2
| 1 | 1 | left-down | x 580–620, y 80–200 |
| 2 | 1 | key Ctrl+M (77) | |
| 2 | 2 | key Enter (key state, 13) | |
)";
const char* const kStateRow = R"(
question 1300 removing an effect
steps 1-2
| 1 | 1 | left-down | x 586–777, y 313–341 |
| 2 | 1 | key Delete (state) | |
)";
const char* const kCodeAndState = R"(
question 1300 starting the show
steps 1-2
| 1 | 1 | left-down | x 586–777, y 313–341 |
| 2 | 1 | key F5 (code and state) | |
)";
const char* const kWithoutShift = R"(
question 1300 starting the show
steps 1
| 1 | 1 | left-down | x 38–53, y 501–516 |
| 1 | 2 | key F5 without Shift | |
| 1 | 3 | key Shift+F5 | |
)";
const char* const kF5First = R"(
question 1300 starting the show, rows as the table lists them
steps 1
| 1 | 1 | left-down | x 38–53, y 501–516 |
| 1 | 2 | key F5 | |
| 1 | 3 | key Shift+F5 | |
)";
const char* const kLate = R"(
question 1300 an effect further down the list
steps 1-3
frame 2
    scroll (770, 169, 787, 335) range 0-5 position 0
| 1 | 1 | left-down | x 1–100, y 1–100 |
| 2 | 1 | scroll >= 4, record frame 2, jump 3, also after leaving | |
| 3 | 1 | left-down | x 584–676, y 274–299 |
)";
const char* const kSplitDoubleClick = R"(
question 1300 into a folder of the save dialog
steps 1-2
| 1 | 1 | left-down | x 222–324, y 142–166 |
| 1 | 2 | double-click | x 222–326, y 139–166 |
| 2 | 1 | key Enter | |
| 2 | 2 | double-click | x 222–326, y 142–165 |
)";
const char* const kDialog = R"(
question 1300 a dialog, a picture dragged and a shape drawn
steps 1-4
frame 1
    edit A (290, 238, 330, 251) auto-scroll "0.8"
    combo D (355, 283, 416, 352) items "行", "磅" initial 1
    check (248, 305, 258, 315)
    image button btn_ok at (404, 327)
frame 2
    drag image 18×20, source x 296–314, y 99–115, drop x 333–348, y 100–123
frame 3
    draw from (200, 231) within 20, cross (200, 230), target (383, 337), release (383, 337) within 10, rectangle, red, shift
frame 4
    scroll (770, 169, 787, 335) range 0-5 position 2
| 1 | 1 | click btn_ok | if A = "2" and D = 0 ("行") and check ticked |
| 2 | 1 | drag | |
| 3 | 1 | draw | |
| 4 | 1 | scroll >= 4 | |
)";
const char* const kTaskPaneMenu = R"(
question 1300 a slide layout from the task pane's menu
steps 1
| 1 | 1 | left-down, context menu 276, command 33742 ("幻灯片版式") at (583, 124) | x 580–780, y 101–123 |
)";
const char* const kTaskPaneCorner = R"(
question 1300 a slide layout from the task pane's menu, its corner given
steps 1
| 1 | 1 | left-down, context menu 276, command 33742, corner (583, 125) | x 580–780, y 99–120 |
)";

}  // namespace

class TestQuestionPlay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void everyDescribedQuestionHasItsClass();
    void question1003_data();
    void question1003();
    void wrongActionsChangeNothing();
    void everyQuestionToItsEnd_data();
    void everyQuestionToItsEnd();
    void edgeCases_data();
    void edgeCases();
    void edgeFilesAreSound();
    void behaviours_data();
    void behaviours();
    void keyReportAfterItsRelease_data();
    void keyReportAfterItsRelease();
    void ownFontIsLight();
    void setupOfTheFrames();
    void threeDPanelsBuiltAgain_data();
    void threeDPanelsBuiltAgain();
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
    static bool sharesFolder();
    void closeFolder();
    CQuestionScript* start(int number, const Desc* custom = nullptr);
    // Plays an edge row on a fresh run of its question (or of the custom one).
    void playEdge(const EdgeTable::Row& row, const Desc* custom = nullptr);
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
    qint64 m_firstRecord = 0;  // the last record before the run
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

// The edge rows share one app folder with its course and its database: each
// row starts its question afresh and reads the records of its own run only.
bool TestQuestionPlay::sharesFolder()
{
    return QTest::currentTestFunction() == QByteArrayView("edgeCases");
}

void TestQuestionPlay::init()
{
    if (m_app && !sharesFolder()) closeFolder();
    if (!m_app) {
        m_app = std::make_unique<TempAppFolder>();
        // The shared packs linked, not copied: a run only reads them.
        const QDir common(m_common.path() + u"/dat/common"_s);
        for (const QString& name : common.entryList(QDir::Files))
            QVERIFY(QFile::link(common.filePath(name), m_app->file(u"dat/common/"_s + name)));
        TestQuestion::AddSubject(9)->LoadFiles();
        Globals::OpenConnection();
    }
    QVERIFY(Globals::m_pConnection);
    MsgBox::clear();
    m_host.finished = 0;
}

void TestQuestionPlay::cleanup()
{
    InputState::Reset();
    m_run.reset();
    Globals::m_pCurrentFrameMgr = nullptr;
    Globals::m_pCurrentFrame = nullptr;
    if (!sharesFolder()) closeFolder();
    QTest::mouseMove(&m_host, QPoint(1010, 600));
}

void TestQuestionPlay::cleanupTestCase()
{
    closeFolder();
}

void TestQuestionPlay::closeFolder()
{
    Globals::CloseConnection();
    Globals::FreeCourseModel();
    m_app.reset();
}

CQuestionScript* TestQuestionPlay::start(int number, const Desc* custom)
{
    const Desc* desc = custom ? custom : CDescLibrary::find(number);
    if (!desc) return nullptr;
    const QString packPath = m_app->file(u"dat/tmdb/%1.dat"_s.arg(number));
    if (custom) {
        if (!ScriptPlayer::WritePack(*m_app, *desc)) return nullptr;
    } else if (!QFile::exists(packPath)) {
        // A described question's pack is written once and linked into each
        // app folder: a run only reads it.
        const QString pack = m_common.filePath(u"pack%1.dat"_s.arg(number));
        if (!QFile::exists(pack)) {
            TempAppFolder writer;
            if (!ScriptPlayer::WritePack(writer, *desc) ||
                !QFile::copy(writer.file(u"dat/tmdb/%1.dat"_s.arg(number)), pack))
                return nullptr;
        }
        if (!QFile::link(pack, packPath)) return nullptr;
    }
    Globals::ReadSQL(u"select ifnull(max(rowid), 0) as last from tb_op_tm_detail"_s, {},
                     [&](const CDbRow& row) { m_firstRecord = row.Int64(u"last"_s); });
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
    // Every record of the run, also a method recorded again.
    QStringList out;
    Globals::ReadSQL(
        u"select f_fmindex, f_method from tb_op_tm_detail where f_id = ? and rowid > ? "
        "order by rowid"_s,
        {number, m_firstRecord}, [&](const CDbRow& row) {
            out << row.Text(u"f_fmindex"_s) + u'.' + row.Text(u"f_method"_s);
        });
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
    CQuestionScript* run = start(number);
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
    QStringList actual = methods(number);
    for (int i = int(actual.size()) - 1; i > 0; --i)
        if (actual[i] == actual[i - 1] && repeating.contains(actual[i])) actual.removeAt(i);
    QCOMPARE(actual, expected);
    QCoreApplication::processEvents();
    QCOMPARE(m_host.finished, 1);
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestQuestionPlay::playEdge(const EdgeTable::Row& row, const Desc* custom)
{
    CQuestionScript* run = start(row.question, custom);
    QVERIFY(run);
    ScriptPlayer player(run);
    QString why;
    for (const auto& [frame, method] : row.before) {
        const int r = player.RowOf(frame, method);
        QVERIFY2(r >= 0, qPrintable(u"no row %1.%2"_s.arg(frame).arg(method)));
        QVERIFY2(player.PlayPath({r}, &why), qPrintable(why));
    }
    const int frame = run->m_nCurFrame;
    // The menus the inputs show, not those of the rows played first.
    const qsizetype menusBefore = player.ShownMenus().size();
    QVERIFY2(EdgeInput::Play(player, row.input, &why), qPrintable(why));
    QCOMPARE(methods(row.question), row.log);
    QCOMPARE(run->m_nCurFrame,
             row.frame ? row.frame : frame + int(row.log.size()) - int(row.before.size()));
    if (row.noMenu) QCOMPARE(player.ShownMenus().size(), menusBefore);
    if (row.menuAt) {
        QVERIFY(player.ShownMenus().size() > menusBefore);
        const QPoint corner = player.ShownMenus().last().screen;
        QCOMPARE(corner - run->GetCurrentFrameWnd()->mapToGlobal(QPoint(0, 0)), row.menuCorner);
    }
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
    playEdge(row);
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

void TestQuestionPlay::behaviours_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("edge");
    const auto add = [](const char* description, const char* edge) {
        EdgeTable::Row row;
        QString why;
        if (!EdgeTable::parseRow(QString::fromUtf8(edge), &row, &why))
            qFatal("%s: %s", edge, qPrintable(why));
        QTest::newRow(qPrintable(row.name))
            << QString::fromUtf8(description) << QString::fromUtf8(edge);
    };
    // A state row: any key pressed while its key is held counts as it.
    add(kHeldEnter, "| 1300 | | left-down 600 150; key Enter | 1.1 2.2 | Enter alone |");
    add(kHeldEnter,
        "| 1300 | | hold Enter; left-down 600 150; key X | 1.1 2.2 | "
        "any key while Enter is held counts as Enter |");
    add(kHeldEnter,
        "| 1300 | | hold Ctrl; hold Enter; left-down 600 150; key M | 1.1 2.1 | "
        "Ctrl+M with Enter held takes its own row, once |");
    add(kHeldEnter,
        "| 1300 | | hold Enter; left-down 600 150; release Enter; key X | 1.1 | "
        "a key let go no longer counts |");
    add(kHeldEnter, "| 1300 | | hold Enter; key X | | no state row on frame 1 |");
    add(kStateRow,
        "| 1300 | | hold Delete; left-down 600 320; key X | 1.1 2.1 | "
        "a key while Delete is held |");
    add(kStateRow,
        "| 1300 | | hold Delete; left-down 600 320; release Delete; key X | 1.1 | "
        "a released Delete does nothing |");
    add(kCodeAndState, "| 1300 | 1.1 | key F5 | 1.1 2.1 | F5 pressed |");
    add(kCodeAndState,
        "| 1300 | | hold F5; left-down 600 320; key Escape | 1.1 | "
        "another key while F5 is held does nothing |");
    // A modifier that must be up keeps the table's row order.
    add(kWithoutShift, "| 1300 | | key F5 | 1.2 | F5 without Shift |");
    add(kWithoutShift, "| 1300 | | key Shift+F5 | 1.3 | Shift+F5 past the F5 row above it |");
    add(kWithoutShift, "| 1300 | | hold Shift; key F5 | 1.3 | F5 with Shift held from before |");
    add(kWithoutShift, "| 1300 | | key Ctrl+F5 | 1.2 | other modifiers do not matter |");
    add(kF5First, "| 1300 | | key Shift+F5 | 1.2 | a plain F5 row above takes Shift+F5 |");
    // A scroll notification after its frame was left takes its row again.
    add(kLate,
        "| 1300 | 1.1 | scroll scroll down 3 | 1.1 | three lines down leave the step open |");
    add(kLate,
        "| 1300 | 1.1 | scroll scroll down 4 | 1.1 2.1 2.1, frame 3 | "
        "the fourth line, and the end of the scroll after frame 3 showed |");
    add(kLate,
        "| 1300 | 1.1 | scroll scroll page-down | 1.1 2.1 2.1, frame 3 | "
        "one page down reaches the maximum |");
    add(kLate,
        "| 1300 | 1.1 | scroll scroll thumb 4 | 1.1 2.1 2.1, frame 3 | "
        "the thumb dragged to 4 |");
    add(kLate,
        "| 1300 | 1.1 | scroll scroll down 4; left-down 600 280 | 1.1 2.1 2.1 3.1, frame 4 | "
        "frame 3 goes on as before |");
    add(QByteArray(kLate).replace(", also after leaving", "").constData(),
        "| 1300 | 1.1 | scroll scroll down 4 | 1.1 2.1, frame 3 | "
        "without the clause the late notification is dropped |");
    // The second press of a double click whose first press took a step.
    add(kSplitDoubleClick,
        "| 1300 | | double-click 274 152 | 1.1 | "
        "a double click split across two frames |");
    add(kSplitDoubleClick,
        "| 1300 | | double-click 325 140 | 1.2 | "
        "a double click outside the left-down region |");
    add(kSplitDoubleClick,
        "| 1300 | | left-down 274 152; double-click 274 152 | 1.1 2.2 | "
        "a double click of its own on the next frame |");
    // The other inputs of the edge rows.
    add(kDialog,
        "| 1300 | | type A \"2\"; choose D 0; tick check; click btn_ok | 1.1 | "
        "typed, chosen, ticked and OK |");
    add(kDialog,
        "| 1300 | | type A \"2 \"; choose D 0; tick check; click btn_ok | | "
        "a trailing blank |");
    add(kDialog,
        "| 1300 | | type A \"2\"; choose D 0; tick check; untick check; click btn_ok | | "
        "the box ticked and unticked again |");
    add(kDialog,
        "| 1300 | 1.1 | drag 300 100 333 110 | 1.1 2.1 | a picture dropped on its place |");
    add(kDialog, "| 1300 | 1.1 | drag 300 100 332 110 | 1.1 | a picture dropped beside it |");
    add(kDialog,
        "| 1300 | 1.1 2.1 | draw 200 231 383 337 with Shift | 1.1 2.1 3.1 | "
        "a shape drawn with Shift |");
    add(kDialog,
        "| 1300 | 1.1 2.1 | draw 200 231 383 337 | 1.1 2.1 | a shape drawn without Shift |");
    add(kDialog,
        "| 1300 | 1.1 2.1 3.1 | scroll scroll up; wait 10; scroll scroll to 4 | "
        "1.1 2.1 3.1 4.1 | a bar scrolled up, then down to 4 |");
    // An anchored menu has its corner one pixel below the anchor, as at the cursor;
    // a menu given by its corner opens there, wherever the press fell.
    add(kTaskPaneMenu,
        "| 1300 | | left-down 580 101 answer 33742 | 1.1, menu at 583 125 | "
        "task-pane menu pressed at the region's left end |");
    add(kTaskPaneMenu,
        "| 1300 | | left-down 780 123 answer 33742 | 1.1, menu at 583 125 | "
        "task-pane menu pressed at the region's right end |");
    add(kTaskPaneMenu,
        "| 1300 | | left-down 579 101 answer 33742 | , no menu | "
        "no task-pane menu outside the region |");
    add(kTaskPaneCorner,
        "| 1300 | | left-down 580 99 answer 33742 | 1.1, menu at 583 125 | "
        "menu by its corner pressed at the region's left end |");
    add(kTaskPaneCorner,
        "| 1300 | | left-down 780 120 answer 33742 | 1.1, menu at 583 125 | "
        "menu by its corner pressed at the region's right end |");
}

void TestQuestionPlay::behaviours()
{
    QFETCH(QString, description);
    QFETCH(QString, edge);
    const Desc desc = parseOne(description);
    QVERIFY(desc.number);
    QStringList problems;
    for (const CDescValidator::Problem& p : CDescValidator::check(desc)) problems << p.toString();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    EdgeTable::Row row;
    QString why;
    QVERIFY2(EdgeTable::parseRow(edge, &row, &why), qPrintable(why));
    row.question = kCustom;
    playEdge(row, &desc);
}

void TestQuestionPlay::keyReportAfterItsRelease_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a code row takes it") << u"key F5"_s << QStringList{u"1.1"_s, u"2.1"_s};
    QTest::newRow("a row that reads the key's state too does not")
        << u"key F5 (code and state)"_s << QStringList{u"1.1"_s};
}

void TestQuestionPlay::keyReportAfterItsRelease()
{
    // The key callback reports F5 while F5 is up.
    QFETCH(QString, row);
    QFETCH(QStringList, expected);
    const Desc desc =
        parseOne(QString::fromUtf8(kCodeAndState).replace(u"key F5 (code and state)"_s, row));
    CQuestionScript* run = start(kCustom, &desc);
    QVERIFY(run);
    ScriptPlayer player(run);
    QString why;
    QVERIFY2(player.PlayPath({0}, &why), qPrintable(why));
    QVERIFY(!InputState::IsKeyDown(VirtualKey::F1 + 4));
    CQuestionScript::OnKeyDown(VirtualKey::F1 + 4, 0, 0);
    QCOMPARE(methods(kCustom), expected);
}

void TestQuestionPlay::ownFontIsLight()
{
    const Desc desc = parseOne(
        u"question 1300 a title typed\nsteps 1\nframe 1\n"
        "    edit (148, 138, 522, 184) auto-scroll \"单击此处添加标题\" font 24\n"
        "| 1 | 1 | change = \"考试\" |\n"_s);
    CQuestionScript* run = start(kCustom, &desc);
    QVERIFY(run);
    auto* edit = qobject_cast<CEditEx*>(run->WidgetWindow(0));
    QVERIFY(edit);
    const QFont font = edit->Editor()->font();
    QCOMPARE(font.weight(), QFont::Light);
    QCOMPARE(font.pixelSize(), 24);
    QCOMPARE(font.family(), FontMapper::Family(u"宋体"_s));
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
    CQuestionScript* run = start(number);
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
    GUARDED_VERIFY(!frame->IsTimerRunning(IDT_DEFERRED_CLICK));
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
    GUARDED_VERIFY(overlay.isNull());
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

QUILLON_TEST_MAIN(TestQuestionPlay)
#include "tst_questionplay.moc"
