/*
 * Generates one demo app folder and checks it through the program's own loaders: the course XML,
 * question packs, pictures, database and settings are read back, sample questions are played with
 * real input, and a second generation is compared byte by byte. initTestCase builds the folder
 * that later tests read, and cleanupTestCase removes it. The tests share process-wide state: the
 * course model and current-run pointers in Globals, and the messages recorded by MsgBox. A test
 * that looks at messages therefore clears them first, and one that creates a run drops it and
 * resets the pointers before the next begins.
 */
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

#include "QuestionHost.h"
#include "ScriptPlayer.h"
#include "TempAppFolder.h"
#include "TestMain.h"
#include "chrome/CChromeClass.h"
#include "chrome/CChromeObject.h"
#include "chrome/CChromeRegistry.h"
#include "data/CDBImage.h"
#include "data/CDbRow.h"
#include "data/CExtractFiles.h"
#include "data/CKM.h"
#include "data/CProgressDb.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CTestTM.h"
#include "data/CVideo.h"
#include "data/CZhangjie.h"
#include "data/Globals.h"
#include "demodata/CChromePictures.h"
#include "demodata/CCourseWriter.h"
#include "demodata/CDemoGenerator.h"
#include "demodata/CDemoStyle.h"
#include "demodata/CHintWriter.h"
#include "demodata/CLessonVideo.h"
#include "engine/CBkDialog.h"
#include "engine/CButtonST.h"
#include "engine/CFigure.h"
#include "engine/CFinishDlg.h"
#include "engine/CFrame.h"
#include "engine/CFrameFile.h"
#include "engine/CFrameInfo.h"
#include "engine/CFrameMgr.h"
#include "engine/CHelpDlg.h"
#include "engine/CHelpInfo.h"
#include "engine/CHelpLine.h"
#include "engine/CTMFactory.h"
#include "engine/CreateTM.h"
#include "platform/base/Gbk.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/WindowLayer.h"
#include "scripts/CChromeCatalog.h"
#include "scripts/CDescLibrary.h"
#include "scripts/CDescParser.h"
#include "scripts/CQuestionScript.h"
#include "scripts/CScriptRegistry.h"

using namespace Qt::StringLiterals;

namespace {

struct Store {
    CImageMap map;
    CImageList list;
    ~Store() { CDBImage::FreeStore(map, list); }
};

// Keys are paths relative to root, so the same tree generated in two places gives equal keys. QMap
// keeps them sorted, which makes the key lists comparable whatever order the directory iterator
// returns. A file that cannot be opened gets no entry.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(QDir(root).relativeFilePath(path), f.readAll());
    }
    return files;
}

// Frames a question shows and the hint lines of each: the highest method of
// the rows on the frame or recorded for it.
QList<int> hintLines(int number)
{
    const CQuestionDesc* d = CDescLibrary::find(number);
    // A number without a description, or one whose description has no steps to play, is expected
    // to have a pack of three frames without hint lines.
    if (!d || d->frameOnly || d->lastStepFrame == 0) return QList<int>(3, 0);
    QList<int> lines(d->frameCount(), 0);
    // A row counts for the frame it is played on and for the one it records. With frame 2,
    // recordFrame 1 and method 3, both lines[1] and lines[0] rise to at least 3. A recordFrame of
    // 0 fails the range test and adds nothing.
    for (const CQuestionDesc::Row& r : d->rows)
        for (int f : {r.frame, r.recordFrame})
            if (f >= 1 && f <= lines.size()) lines[f - 1] = qMax(lines[f - 1], r.method);
    return lines;
}

// Leaves the other options at their defaults, so the shared folder and the second one in
// generationIsDeterministic are made alike.
bool generate(const QString& dir, const QString& resources, QString* error)
{
    CDemoGenerator::Options options;
    options.resources = resources;
    return CDemoGenerator::Generate(dir, options, error);
}

}  // namespace

// The generated app folder as the program meets it: course file, question
// packs, common pictures, database template, settings and videos.
class TestDemoData : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs initTestCase first, then the test slots in the order declared here, and
    // cleanupTestCase last.
    void initTestCase();
    void cleanupTestCase();
    void courseFileLoadsWithoutMessage();
    void everyQuestionPackLoadsAsTheProgramLoadsIt();
    void generatedQuestionsPlayToTheirEnd_data();
    void generatedQuestionsPlayToTheirEnd();
    void commonPacksHoldEveryChromePicture();
    void descriptionsNameOnlyPackedPictures();
    void widgetHintsNameTheOtherWidgetsFirst();
    void chromePicturesFitTheirTables();
    void buttonPicturesKeepTheExactKeyColour();
    void databaseTemplateIsAnSqliteDatabaseWithTheTables();
    void settingsHaveTheirDefaults();
    void resourcesLandInTheDataFolder();
    void lessonVideosAreMotionJpegOfTheirLength();
    void generationIsDeterministic();
    void regeneratingKeepsTheLearnersFiles();

private:
    // The course as the program loads it from the folder.
    void loadCourse();

    // Held by pointer so that it is created in initTestCase and removed in cleanupTestCase after
    // the course model has been freed.
    std::unique_ptr<TempAppFolder> m_folder;
    // Input of the generator, not its result. It must last for the whole run because
    // generationIsDeterministic generates from it again.
    QTemporaryDir m_resources;
    // Parent of the played questions. Its finished counter is shared by the data rows, so each row
    // sets it back to 0.
    QuestionHost m_host;
};

void TestDemoData::initTestCase()
{
    WindowLayer::Install();
    // Has to come before questions are created: the playing test expects CreateTM to return a
    // CQuestionScript and registers nothing itself.
    CScriptRegistry::RegisterAll();
    QVERIFY(m_host.Open());
    m_folder = std::make_unique<TempAppFolder>();
    QString error;
    // A single small style sheet stands for the resources; resourcesLandInTheDataFolder expects
    // these exact bytes under pf_blue/css.
    QDir(m_resources.path()).mkpath(u"css"_s);
    QFile css(m_resources.path() + u"/css/css_list.css"_s);
    QVERIFY(css.open(QIODevice::WriteOnly));
    css.write("td { color: black }\n");
    // Closing flushes the bytes to disk before the generator reads the file.
    css.close();
    QVERIFY2(generate(m_folder->path(), m_resources.path(), &error), qPrintable(error));
    MsgBox::clear();
}

void TestDemoData::cleanupTestCase()
{
    // The course is released while the folder it was loaded from still exists.
    Globals::FreeCourseModel();
    m_folder.reset();
}

void TestDemoData::courseFileLoadsWithoutMessage()
{
    Globals::FreeCourseModel();
    MsgBox::clear();
    Globals::LoadKMFromXML();
    QVERIFY2(MsgBox::recorded().isEmpty(), qPrintable(MsgBox::recorded().value(0).text));
    // The log may be absent; if there is one, it must not hold the "cannot open" text. The log is
    // read as raw bytes, so the text searched for is encoded in GBK first.
    QVERIFY(!QFile::exists(Globals::LogPath()) ||
            !m_folder->read(QDir(m_folder->path()).relativeFilePath(Globals::LogPath()))
                 .contains(Gbk::encode(u"无法打开"_s)));

    QCOMPARE(Globals::m_arrKM.size(), 1);
    CKM* km = Globals::m_pCurrentKM;
    QVERIFY(km);
    QCOMPARE(km->m_strName, Globals::GetModuleTitle());
    QCOMPARE(km->m_arrZhangjie.size(), CCourseWriter::Chapters().size());
    QCOMPARE(Globals::m_arrTM.size(), 400);
    // Position and number are tied together: index 0 is question 1001 and index 399 is question
    // 1400. The check of index 2 against Requirement(1003) below relies on this.
    for (int i = 0; i < Globals::m_arrTM.size(); ++i) {
        const CTM* tm = Globals::m_arrTM[i];
        QCOMPARE(tm->m_nID, 1001 + i);
        QVERIFY2(tm->m_pZSD, qPrintable(QString::number(tm->m_nID)));
        QVERIFY(!tm->m_strTmDesc.isEmpty());
    }
    QCOMPARE(Globals::m_arrTM[2]->m_strTmDesc, CCourseWriter::Requirement(1003));
    QCOMPARE(km->m_arrTest.size(), CCourseWriter::kPapers);
    for (const CTest* paper : km->m_arrTest) {
        QCOMPARE(paper->m_arrTestTM.size(), CCourseWriter::kPaperSize);
        // A set drops duplicates, so it reaches kPaperSize only when the paper names no question
        // twice.
        QSet<int> numbers;
        for (const CTestTM* slot : paper->m_arrTestTM) {
            QVERIFY(slot->m_pTM);
            numbers.insert(slot->m_nTmid);
        }
        QCOMPARE(numbers.size(), CCourseWriter::kPaperSize);
    }
    QCOMPARE(km->m_arrVideo.size(), CCourseWriter::Videos().size());
    for (const CVideo* v : km->m_arrVideo) {
        QVERIFY(QFile::exists(m_folder->file(u"dat/video/"_s + v->m_strFileName)));
        QVERIFY(v->m_nLength > 0);
    }
}

void TestDemoData::loadCourse()
{
    // Starts from an empty model, so that tests can load the course repeatedly without depending
    // on what an earlier one left.
    Globals::FreeCourseModel();
    Globals::LoadKMFromXML();
    QVERIFY(Globals::m_pCurrentKM);
}

void TestDemoData::everyQuestionPackLoadsAsTheProgramLoadsIt()
{
    loadCourse();
    MsgBox::clear();
    for (int n = 1001; n <= 1400; ++n) {
        const QString at = QString::number(n);
        // A question without a script yet is loaded by the script base.
        const bool scripted = CTMFactory::Find(n);
        // The base class is registered just for this creation and the entry is set back to null
        // right after it. The order matters: CreateTM looks the number up between the two calls.
        if (!scripted) CTMFactory::Register(n, &CTMFactory::Make<CFrameMgr>);
        std::unique_ptr<CFrameMgr> run(CreateTM(&m_host, 0, 2, 0, n));
        if (!scripted) CTMFactory::Register(n, nullptr);
        QVERIFY2(run, qPrintable(at));
        QVERIFY2(run->m_pTM, qPrintable(at));

        const QList<int> lines = hintLines(n);
        // The pack may describe more frames than a run can hold; the run then stops at kMaxFrames,
        // and the loop below visits just the frames that were loaded.
        QCOMPARE(run->m_nFrameCount, qMin(int(lines.size()), CFrameFile::kMaxFrames));
        const IniFile ini(run->m_baFrameFile);
        for (int f = 1; f <= run->m_nFrameCount; ++f) {
            const CFrameInfo* info = run->m_arrFrames[f - 1];
            const CFrame* frame = info->m_pFrame;
            QCOMPARE(frame->size(), QSize(800, 600));
            // Every figure of the outline read whole, inside the frame.
            const QString focus = ini.value(u"Course"_s, u"focus_%1"_s.arg(f));
            // Each figure in the focus text opens with one '<', so counting that character tells
            // how many should have been read. A figure dropped by the parser makes the counts
            // differ.
            QCOMPARE(frame->m_arrFigures.size(), focus.count(u'<'));
            for (const CFigure* figure : frame->m_arrFigures) {
                // QRect built from two points includes both corners. The 800 by 600 frame ends at
                // 799 and 599, so a figure whose right is 800 fails.
                const QRect r(QPoint(figure->m_rect.left, figure->m_rect.top),
                              QPoint(figure->m_rect.right, figure->m_rect.bottom));
                QVERIFY2(QRect(0, 0, 800, 600).contains(r), qPrintable(at));
            }
            // One hint line per method, in a window on the frame.
            const CHelpInfo& help = info->m_helpInfo;
            QCOMPARE(help.m_arrLines.size(), lines[f - 1]);
            for (const CHelpLine* line : help.m_arrLines)
                QVERIFY2(!line->m_strText.trimmed().isEmpty(), qPrintable(at));
            // A frame without hint lines has no text to place, so its window rectangle is not
            // checked.
            if (!help.m_arrLines.isEmpty())
                QVERIFY2(QRect(0, 0, 800, 600)
                             .contains(QRect(help.m_nX, help.m_nY, help.m_nWidth, help.m_nHeight)),
                         qPrintable(at));
        }
        // The finish dialog belongs to the last frame. Its size matches the bk_finish.jpg picture
        // measured in commonPacksHoldEveryChromePicture.
        const CFrame* last = run->m_arrFrames.last()->m_pFrame;
        QVERIFY(last->m_pFinishDlg);
        QCOMPARE(last->m_pFinishDlg->size(), QSize(400, 100));
        // The run is destroyed first and the global cleared after it, so no pointer to a dead run
        // is left for the next question.
        run.reset();
        Globals::m_pCurrentFrameMgr = nullptr;
    }
    QVERIFY2(MsgBox::recorded().isEmpty(), qPrintable(MsgBox::recorded().value(0).text));
}

void TestDemoData::generatedQuestionsPlayToTheirEnd_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QList<int>>("path");
    // One question of every group the descriptions hold (a file each): the
    // one with the most rows.
    QMap<QString, const CQuestionDesc*> sample;
    for (const CQuestionDesc& d : CDescLibrary::all()) {
        if (d.frameOnly || d.lastStepFrame == 0) continue;
        // A reference to the map's slot: the first question of a group finds a null pointer there,
        // and assigning s stores into the map. The stored pointers refer to the library's own
        // descriptions, which must outlive the loops.
        const CQuestionDesc*& s = sample[QFileInfo(d.file).completeBaseName()];
        // The strict comparison keeps the earlier question when two have equally many rows, so the
        // choice follows the library's order.
        if (!s || d.rows.size() > s->rows.size()) s = &d;
    }
    QVERIFY(!sample.isEmpty());
    for (auto it = sample.cbegin(); it != sample.cend(); ++it) {
        // Each method's path becomes its own data row. Index 0 is method 1, hence m + 1 in the
        // row's name.
        const QList<QList<int>> paths = ScriptPlayer::Paths(**it);
        for (int m = 0; m < paths.size(); ++m)
            QTest::addRow("%s: %d method %d", qPrintable(it.key()), (*it)->number, m + 1)
                << (*it)->number << paths[m];
    }
}

void TestDemoData::generatedQuestionsPlayToTheirEnd()
{
    QFETCH(int, number);
    QFETCH(QList<int>, path);
    loadCourse();
    const QString log = Globals::DataPath(u"tm%1method.dat"_s.arg(number));
    // A log from an earlier data row of the same question could already hold the expected records,
    // so it is removed before playing.
    QFile::remove(log);
    MsgBox::clear();
    m_host.finished = 0;

    std::unique_ptr<CFrameMgr> script(CreateTM(&m_host, 0, 2, 0, number));
    // The cast fails when the number was given some other kind of run; Description() below needs a
    // described script.
    auto* run = dynamic_cast<CQuestionScript*>(script.get());
    QVERIFY(run);
    // With the hints shown, as a learner practises: the hint window must
    // leave the way to the step free.
    run->m_bAutoHelp = 1;
    // Owner and automatic help are set before StartQuestion, because the first frame is expected
    // to show its hint window as soon as the question has started.
    run->SetOwner(&m_host);
    run->StartQuestion();
    const CFrame* first = run->GetCurrentFrameWnd();
    QVERIFY(first && first->m_pHintDlg && first->m_pHintDlg->isVisible());
    {
        // The block ends the player, and with it the popup-menu hook, while the script is still
        // alive.
        ScriptPlayer player(run);
        QString why;
        QVERIFY2(player.PlayPath(path, &why), qPrintable(why));
    }
    QCOMPARE(run->m_nCurFrame, run->m_nFrameCount);
    QStringList expected;
    for (int r : path) {
        // The record names recordFrame when the row has one, otherwise the row's own frame. Frame
        // 3, method 2 gives <fmindex:3><method:2>; with recordFrame 1 the same row gives
        // <fmindex:1><method:2>.
        const CQuestionDesc::Row& row = run->Description().rows[r];
        if (!row.method) continue;  // advances without a record
        expected << u"<fmindex:%1><method:%2>"_s.arg(row.recordFrame ? row.recordFrame : row.frame)
                        .arg(row.method);
    }
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString recorded = QString::fromLatin1(file.readAll());
    // Looks for each record anywhere in the log; neither their order nor how often they occur is
    // checked.
    for (const QString& e : expected) QVERIFY2(recorded.contains(e), qPrintable(recorded));
    // Delivers pending events before the counter is read, so that a finish sent through the event
    // queue is counted. Exactly one is expected: a second would show as 2.
    QCoreApplication::processEvents();
    QCOMPARE(m_host.finished, 1);
    QVERIFY2(MsgBox::recorded().isEmpty(), qPrintable(MsgBox::recorded().value(0).text));
    script.reset();
    Globals::m_pCurrentFrameMgr = nullptr;
    Globals::m_pCurrentFrame = nullptr;
    // Moves the pointer away from where the last input left it, so that the next row does not
    // start with it resting on a widget.
    QTest::mouseMove(&m_host, QPoint(1010, 600));
}

void TestDemoData::commonPacksHoldEveryChromePicture()
{
    Globals::FreeCourseModel();
    MsgBox::clear();
    Globals::LoadKMFromXML();
    CKM* km = Globals::m_pCurrentKM;
    QVERIFY(km);
    // The names come from the picture catalogue itself, and the course must return an image for
    // each, which tests packing, lookup and decoding in one go.
    for (const QString& name : CChromePictures::Get().Names())
        QVERIFY2(!km->GetImage(name).isNull(), qPrintable(name));
    const QImage finish = km->GetImage(u"menu_smenu\\bk_finish.jpg"_s);
    QCOMPARE(finish.size(), QSize(400, 100));
    // Every folder the description language knows has its pack.
    for (const CChromeCatalog::Class& c : CChromeCatalog::classes())
        QVERIFY2(QFile::exists(m_folder->file(u"dat/common/"_s + c.folder + u".dat"_s)),
                 qPrintable(c.folder));
    // The layout the menus rely on: 18-pixel items, titles one row high.
    QCOMPARE(km->GetImage(u"menu_ruvomain\\btn_01_11_in.jpg"_s).height(), 18);
    QCOMPARE(km->GetImage(u"menu_ruvomain\\btn_07_in.jpg"_s).size(), QSize(88, 19));
    // The images fetched above are released again, and the message check comes last so that it
    // covers the lookups as well.
    km->ClearLoadedPictures();
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestDemoData::descriptionsNameOnlyPackedPictures()
{
    const QStringList names = CChromePictures::Get().Names();
    // The packed names are compared in lower case, so a stem may be written in any case. A button
    // needs both of its pictures, _in and _out; one alone is not enough.
    auto present = [&](const QString& stem) {
        return names.contains(stem.toLower() + u"_in.jpg"_s) &&
               names.contains(stem.toLower() + u"_out.jpg"_s);
    };
    for (const CQuestionDesc& d : CDescLibrary::all()) {
        // References to things other than chrome buttons have no packed picture and are passed
        // over, here and for the triggers below.
        for (const CQuestionDesc::Frame& f : d.frames)
            for (const CQuestionDesc::Ref& r : f.blink)
                if (r.isChrome()) QVERIFY2(present(r.chrome.stem), qPrintable(r.chrome.stem));
        for (const CQuestionDesc::Row& r : d.rows)
            if (r.trigger.target.isChrome())
                QVERIFY2(present(r.trigger.target.chrome.stem),
                         qPrintable(r.trigger.target.chrome.stem));
        for (const CQuestionDesc::Widget& w : d.widgets)
            for (const CQuestionDesc::PictureSwap& s : w.pictures)
                QVERIFY2(present(s.stem), qPrintable(s.stem));
    }
}

void TestDemoData::widgetHintsNameTheOtherWidgetsFirst()
{
    // A selection that also reads a box is tested only when the selection
    // changes: the hint has the box filled in before the choice.
    QList<CDescParser::Error> errors;
    // The row states the selection first and the box second, while the expected hint names them
    // the other way round. A writer that simply followed the order of the conditions would fail.
    const QList<CQuestionDesc> descs = CDescParser::parse(
        u"question 1999 a font and a text\n"
        "steps 1\n"
        "frame 1\n"
        "    edit (10, 10, 200, 40) plain\n"
        "    combo (10, 60, 200, 200) items \"宋体\", \"黑体\" initial 0\n"
        "| 1 | 1 | select = 1 (\"黑体\") and edit = \"考试\" | |\n"_s,
        u"hint"_s, &errors);
    QVERIFY(errors.isEmpty());
    QCOMPARE(descs.size(), 1);
    const CHintWriter writer(descs.first(), {});
    QCOMPARE(writer.Text(descs.first().rows.first()),
             u"在编辑框中输入“考试”，然后在下拉列表中选择“黑体”"_s);
}

void TestDemoData::chromePicturesFitTheirTables()
{
    // Every chrome class built whole from the generated pictures, as the
    // program builds it, and measured: buttons inside their bar or panel and
    // clear of each other, every panel at the button that opens it (a
    // drop-down at its title or bar button, a sub-menu beside its item), and
    // captions that agree with the tool tips and can be read.
    loadCourse();
    using L = CChromeLayout;
    const CChromePictures& pictures = CChromePictures::Get();
    auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint()), w->size()); };
    // Tells whether a click on the button or pointing at it opens the panel. An action's arg is
    // the panel's index in the layout, so it counts only together with an act that opens
    // something.
    auto opens = [](const L::Button& b, int panel) {
        for (const L::Action& a : {b.click, b.hover})
            if (a.arg == panel &&
                (a.act == L::Act::Toggle || a.act == L::Act::Switch || a.act == L::Act::Open ||
                 a.act == L::Act::OpenPath || a.act == L::Act::Cascade))
                return true;
        return false;
    };
    QStringList faults;
    // A panel whose background is its item's picture holds that item alone.
    auto clear = [&](const QString& where, const QList<const QWidget*>& buttons,
                     bool inside = true) {
        // Each pair is compared once, j starting after i. The geometries are relative to the
        // parent, so the buttons of one call must share a parent for the overlap test to mean
        // anything.
        for (int i = 0; i < buttons.size(); ++i) {
            if (inside && !buttons[i]->parentWidget()->rect().contains(buttons[i]->geometry()))
                faults << where + u": "_s + buttons[i]->objectName() + u" sticks out"_s;
            for (int j = i + 1; j < buttons.size(); ++j)
                if (buttons[i]->geometry().intersects(buttons[j]->geometry()))
                    faults << where + u": "_s + buttons[i]->objectName() + u" overlaps "_s +
                                  buttons[j]->objectName();
        }
    };
    for (const CChromeClass* c : CChromeRegistry::All()) {
        const L& l = c->layout;
        CBkDialog frame;
        frame.resize(800, 600);
        auto run = std::make_unique<CFrameMgr>();
        run->m_nCurFrame = 1;
        // The run is made current before the chrome object is created, so that code asking Globals
        // for it during building finds one on frame 1.
        Globals::m_pCurrentFrameMgr = run.get();
        CChromeObject* o = c->create(&frame, 100, 300);
        c->setGetter([o] { return o; });
        // Panels not yet present are built here, since the checks below measure all of them and
        // not just those a learner would have opened.
        for (const L::Panel& p : l.panels)
            if (!o->Panel(p.name)) o->Build(p.builder);
        // Comes after the building, so that the panels are measured where the program puts them.
        CFrame::RepositionPopups(&frame);

        // Names the widget after the last part of its stem for the fault messages:
        // menu_ruvomain\btn_01_11 becomes btn_01_11.
        auto button = [&](const L::Button& b) -> QWidget* {
            QWidget* w = o->FindButton(b.stem);
            if (w) w->setObjectName(b.stem.section(u'\\', -1));
            return w;
        };
        // Buttons placed directly on the frame have no bar to stick out of and are left out.
        QList<const QWidget*> bar;
        for (const L::Button& b : l.buttons)
            if (QWidget* w = button(b); w && w->parentWidget() != &frame) bar << w;
        clear(l.className, bar);
        for (int i = 0; i < l.panels.size(); ++i) {
            const L::Panel& p = l.panels[i];
            const QString where = l.className + u' ' + p.name;
            const CBkDialog* panel = o->Panel(p.name);
            QVERIFY2(panel, qPrintable(where));
            QList<const QWidget*> items;
            bool ownPicture = false;
            for (const L::Button& b : p.items) {
                items << button(b);
                ownPicture = ownPicture || p.background.startsWith(b.stem, Qt::CaseInsensitive);
            }
            clear(where, items, !ownPicture);

            // The button that opens the panel: a bar button or an item.
            const QWidget* opener = nullptr;
            bool fromBar = false;
            // Bar buttons are searched first and take precedence; the items of other panels are
            // tried only when none of them opens this one.
            for (const L::Button& b : l.buttons)
                if (opens(b, i)) {
                    opener = button(b);
                    fromBar = true;
                }
            // (Items that keep their own panel open do not count.)
            for (int q = 0; q < l.panels.size() && !opener; ++q)
                for (const L::Button& b : l.panels[q].items)
                    if (q != i && opens(b, i) && !opener) opener = button(b);
            // A panel that no button of the table opens has nothing to be measured against.
            if (!opener) continue;
            // Panel and opener have different parents, so both are compared in global coordinates.
            const QRect at = global(panel), by = global(opener);
            if (fromBar) {
                // Two pixels of difference are allowed. The message subtracts 100, the x given to
                // create(), so its numbers are relative to the bar.
                if (qAbs(at.left() - by.left()) > 2)
                    faults << where + QString::asprintf(" stands at x %d, its button at %d",
                                                        at.left() - 100, by.left() - 100);
                // Up or down from the bar's edge, or from a title without a bar.
                const QWidget* bar = opener->parentWidget();
                const QRect edge = bar == &frame ? by : global(bar);
                // One difference is for a panel below the bar, the other for one above; the wrong
                // one is negative, so the larger is the gap. A bar ending at y 319 and a panel
                // starting at 320 give 1, as QRect's bottom is its last pixel. Over 3 is a fault.
                if (qMax(at.top() - edge.bottom(), edge.top() - at.bottom()) > 3)
                    faults << where + u" leaves a gap to its bar"_s;
            } else {
                // Works for both sides in the same way. An item ending at x 187 with its panel
                // starting at 188 gives 1; from -2, a slight overlap, to 6 is accepted.
                const int gap = qMax(at.left() - by.right(), by.left() - at.right());
                if (gap < -2 || gap > 6)
                    faults << where + QString::asprintf(" is %d pixels beside its item", gap);
                // The item's top may lie up to 4 pixels above the panel's top, but not below the
                // panel's bottom.
                if (by.top() < at.top() - 4 || by.top() > at.bottom())
                    faults << where + u" is not level with its item"_s;
            }
        }
        // A button that does not show its caption (a swatch, a figure, a
        // symbol) is named by the tool tip the table gives it, so that hints
        // name it as pointing at it does.
        QList<L::Button> all = l.buttons;
        for (const L::Panel& p : l.panels) all += p.items;
        for (const L::Button& b : all) {
            const CChromePictures::Button* picture = pictures.FindButton(b.stem);
            QVERIFY2(picture, qPrintable(b.stem));
            // Pictures owned by another class are left to that class's pass, and a label that
            // contains the caption already explains itself.
            if (picture->owner != l.className ||
                pictures.LabelOf(*picture).text.contains(picture->caption))
                continue;
            if (b.tip && !b.tip->isEmpty() && picture->caption != *b.tip)
                faults << b.stem + u" shows “"_s + picture->caption + u"”, its tip says “"_s +
                              *b.tip + u"”"_s;
        }
        // The getter captured a pointer to an object of this pass, so it is emptied before the
        // frame goes out of scope at the end of the loop.
        c->setGetter({});
        run.reset();
        Globals::m_pCurrentFrameMgr = nullptr;
    }
    // Captions readable at 10 pixels or more.
    for (const CChromePictures::Button& b : pictures.Buttons()) {
        const CChromePictures::Label label = pictures.LabelOf(b);
        if (!label.text.isEmpty() && CDemoStyle::FitSize(label.rect, label.text, label.pixelSize,
                                                         label.flags, label.bold) < 10)
            faults << b.stem + u": “"_s + label.text + u"” does not fit"_s;
    }
    // Faults are gathered and printed together before the test fails, so one run shows the whole
    // list instead of just the first.
    for (const QString& f : faults) qWarning("%s", qPrintable(f));
    QVERIFY(faults.isEmpty());
}

void TestDemoData::buttonPicturesKeepTheExactKeyColour()
{
    // The key colour must survive encoding exactly, or the button shows a
    // pink rim instead of the face behind it.
    const CChromePictures& chrome = CChromePictures::Get();
    for (const char16_t* stem :
         {u"menu_ruvomain\\btn_01_11", u"gjl_general\\btn_01_07",
          u"gjl_ruvodraw\\btn_draw_03_03_0102", u"gjl_ruvotiantong\\btn_draw_15_0305"}) {
        // Decodes the encoded bytes instead of looking at the drawn image, since it is the
        // encoding that could shift the colour.
        const QImage out =
            CDBImage::Decode(chrome.Picture(QString::fromUtf16(stem) + u"_out.jpg"_s));
        QVERIFY(!out.isNull());
        // The alpha byte is forced to opaque on both comparisons, so that only red, green and blue
        // decide.
        QCOMPARE(out.pixel(0, 0) | 0xFF000000, CDemoStyle::kKey);
        int key = 0, other = 0;
        // The conditional picks which counter is incremented. Both must end above 0: a picture
        // without key pixels has lost its transparent part, and one with nothing else has no
        // button left.
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                ((out.pixel(x, y) | 0xFF000000) == CDemoStyle::kKey ? key : other)++;
        QVERIFY(key > 0 && other > 0);
    }
}

void TestDemoData::databaseTemplateIsAnSqliteDatabaseWithTheTables()
{
    QVERIFY(m_folder->read(u"dat/tmdb/0001.dat"_s).startsWith("SQLite format 3"));
    // A copy, as the program makes one: opening a database writes to it.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"oprecord.db"_s);
    QVERIFY(QFile::copy(m_folder->file(u"dat/tmdb/0001.dat"_s), path));
    CProgressDb db(path);
    QVERIFY(db.Open());
    for (const char* table :
         {"tb_st_tm", "tb_st_tmmethod", "tb_st_test", "tb_st_video", "tb_op_login", "tb_op_tm",
          "tb_op_tm_detail", "tb_op_test", "tb_op_video", "tb_randomtest", "tb_rawdata"}) {
        // Starts at -1, so a query that succeeds without delivering a row is not mistaken for an
        // empty table.
        int rows = -1;
        QVERIFY2(db.Read(u"select count(*) as n from "_s + QLatin1String(table), {},
                         [&](const CDbRow& row) { rows = row.Int(u"n"_s); }),
                 table);
        QCOMPARE(rows, 0);
    }
    // Lets go of the file before the temporary folder is removed; Windows does not delete a file
    // that is still open.
    db.Close();
}

void TestDemoData::settingsHaveTheirDefaults()
{
    const QString cfg = m_folder->file(u"cfg.ini"_s);
    // The fallback of -1 tells a missing key from a stored 0, so each setting must really be
    // written in the file.
    QCOMPARE(IniFile::readInt(cfg, u"Home"_s, u"CustomerID"_s, -1), 0);
    QCOMPARE(IniFile::readInt(cfg, u"ExerPlay"_s, u"AutoNext"_s, -1), 0);
    QCOMPARE(IniFile::readInt(cfg, u"ExerPlay"_s, u"AutoHelp"_s, -1), 0);
    QCOMPARE(IniFile::readInt(cfg, u"ExerPlay"_s, u"SlideInterval"_s, -1), 5);
    QCOMPARE(IniFile::readInt(cfg, u"Test"_s, u"NeedLogin"_s, -1), 0);
    QCOMPARE(IniFile::readInt(cfg, u"Test"_s, u"ShowHelp"_s, -1), 0);
}

void TestDemoData::resourcesLandInTheDataFolder()
{
    QCOMPARE(m_folder->read(u"pf_blue/css/css_list.css"_s), QByteArray("td { color: black }\n"));
}

void TestDemoData::lessonVideosAreMotionJpegOfTheirLength()
{
    for (const CCourseWriter::Video& v : CCourseWriter::Videos()) {
        const QByteArray avi = m_folder->read(u"dat/video/"_s + v.file);
        QVERIFY(avi.startsWith("RIFF"));
        QCOMPARE(avi.mid(8, 4), QByteArray("AVI "));
        // A RIFF file gives its size at offset 4, little-endian and without the first 8 bytes: a
        // file of 1000 bytes says 992.
        QCOMPARE(qFromLittleEndian<quint32>(avi.constData() + 4), quint32(avi.size() - 8));
        const qsizetype avih = avi.indexOf("avih");
        QVERIFY(avih > 0);
        // Frames at the frame rate make the length the course file gives.
        const quint32 frames = qFromLittleEndian<quint32>(avi.constData() + avih + 8 + 16);
        QCOMPARE(int(frames), v.length * CLessonVideo::kFps);
        QVERIFY(avi.contains("MJPG") && avi.contains("idx1"));
        // The first 00dc is the first video chunk, as the index that repeats the name follows the
        // frames. After 8 bytes of name and size its data must begin with the JPEG start marker FF
        // D8.
        const qsizetype first = avi.indexOf("00dc");
        QCOMPARE(avi.mid(first + 8, 2), QByteArray("\xFF\xD8"));
    }
}

void TestDemoData::generationIsDeterministic()
{
    QTemporaryDir again;
    QString error;
    QVERIFY2(generate(again.path(), m_resources.path(), &error), qPrintable(error));
    const auto first = snapshot(m_folder->file(u"dat"_s));
    const auto second = snapshot(again.path() + u"/dat"_s);
    // The loop below walks only the first snapshot, so comparing the key lists is what catches an
    // extra file in the second.
    QCOMPARE(first.keys(), second.keys());
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        QVERIFY2(it.value() == second.value(it.key()), qPrintable(it.key()));
    // cfg.ini lies beside the dat folder, outside the two snapshots, and is compared separately.
    QCOMPARE(snapshot(again.path()).value(u"cfg.ini"_s), m_folder->read(u"cfg.ini"_s));
}

void TestDemoData::regeneratingKeepsTheLearnersFiles()
{
    QTemporaryDir dir;
    QString error;
    CDemoGenerator::Options options;
    // One question and no videos are enough here, as the test is about which existing files
    // survive.
    options.questions = {1001};
    options.videos = false;
    QVERIFY2(CDemoGenerator::Generate(dir.path(), options, &error), qPrintable(error));
    // Replaces whatever the first generation wrote under that name. The file closes when the
    // lambda returns, so its bytes are on disk before the next generation.
    auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.path() + u'/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // AutoNext=1 differs from the generated default of 0, so a rewritten cfg.ini would be noticed.
    put(u"cfg.ini"_s, "[ExerPlay]\r\nAutoNext=1\r\n");
    put(u"oprecord.db"_s, "progress");
    put(u"dat/common/old.dat"_s, "stale");
    QVERIFY2(CDemoGenerator::Generate(dir.path(), options, &error), qPrintable(error));
    const auto files = snapshot(dir.path());
    QCOMPARE(files.value(u"cfg.ini"_s), QByteArray("[ExerPlay]\r\nAutoNext=1\r\n"));
    QCOMPARE(files.value(u"oprecord.db"_s), QByteArray("progress"));
    // Leftovers in dat/common are cleared by the second generation, unlike the learner's files in
    // the folder's root.
    QVERIFY(!files.contains(u"dat/common/old.dat"_s));
}

// The class uses Q_OBJECT inside a .cpp, so the moc file has to be included after it for its slots
// to be found.
QUILLON_TEST_MAIN(TestDemoData)
#include "tst_demodata.moc"
