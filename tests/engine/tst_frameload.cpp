/*
 * Checks how a question pack becomes a running question: the frame file is parsed, the class for
 * the number is made, and frames and pictures are set up. A test writes a small pack into a
 * temporary application folder, has CreateTM build the manager, and compares the result. The
 * describe() helpers flatten hints and figures into strings, so that a data row can state its
 * whole expectation as text. The globals and the folder are shared state, so init() builds them
 * anew for each data row and cleanup() takes them down in a fixed order.
 */
#include <QtTest>

#include "TempAppFolder.h"
#include "TestCourse.h"
#include "TestMain.h"
#include "TestQuestion.h"
#include "data/CKM.h"
#include "data/CPackWriter.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "engine/CFigure.h"
#include "engine/CFinishDlg.h"
#include "engine/CFrame.h"
#include "engine/CFrameFile.h"
#include "engine/CFrameInfo.h"
#include "engine/CFrameMgr.h"
#include "engine/CHelpLine.h"
#include "engine/CTMFactory.h"
#include "engine/CreateTM.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/WindowLayer.h"

using namespace Qt::StringLiterals;

namespace {

// A script that notes its set-up calls.
class CTM1003 : public CFrameMgr {
public:
    // Creation itself calls this once with 0, which createdQuestion() checks, so n is not a valid
    // frame index in every call.
    void SetupFrame(int n) override { setups << n; }
    QList<int> setups;
};
class CTM1004 : public CFrameMgr {};

// "x,y,w,h|colour:text|colour:text" for each frame.
QStringList describe(const CFrameMgr& mgr)
{
    QStringList out;
    for (const CFrameInfo* info : mgr.m_arrFrames) {
        const CHelpInfo& h = info->m_helpInfo;
        QString d = u"%1,%2,%3,%4"_s.arg(h.m_nX).arg(h.m_nY).arg(h.m_nWidth).arg(h.m_nHeight);
        // Colours print as hex with red in the low byte and without leading zeros: (0,128,255)
        // becomes ff8000 and (2,2,2) becomes 20202.
        for (const CHelpLine* line : h.m_arrLines)
            d += u"|%1:%2"_s.arg(line->m_crColor, 0, 16).arg(line->m_strText);
        out << d;
    }
    return out;
}

// Gives "R<colour> left top right bottom" for a rectangle and "P<colour> x/y x/y" for anything
// else, with the colour in hex as above.
QString describe(const CFigure* f)
{
    QStringList values;
    if (f->m_nKind == CFigure::Rectangle) {
        values << u"R%1"_s.arg(f->m_crColor, 0, 16) << QString::number(f->m_rect.left)
               << QString::number(f->m_rect.top) << QString::number(f->m_rect.right)
               << QString::number(f->m_rect.bottom);
    } else {
        values << u"P%1"_s.arg(f->m_crColor, 0, 16);
        for (int i = 0; i < f->m_nPoints; ++i)
            values << u"%1/%2"_s.arg(f->m_pPoints[i].x()).arg(f->m_pPoints[i].y());
    }
    return values.join(u' ');
}

// The tail of the message for an absent pack; the test puts the pack's native path in front, hence
// the leading space.
const QString kNoPack = u" 不存在，请与技术支持联系！"_s;

}  // namespace

class TestFrameLoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void frameFile_data();
    void frameFile();
    void figures_data();
    void figures();
    void factory();
    void createdQuestion();
    void finishPanelWithoutPicture();
    void failingPackNeverReadsAnotherQuestionsFrameFile_data();
    void failingPackNeverReadsAnotherQuestionsFrameFile();

private:
    // Keeps the manager in m_scripts for cleanup() to delete. The 0 and 2 come back as the top
    // left corner of the frames in createdQuestion().
    CFrameMgr* create(int number)
    {
        CFrameMgr* mgr = CreateTM(&m_host, 0, 2, 1, number);
        m_scripts << mgr;
        return mgr;
    }
    std::unique_ptr<TempAppFolder> m_app;
    QWidget m_host;
    QList<CFrameMgr*> m_scripts;
};

void TestFrameLoad::initTestCase()
{
    WindowLayer::Install();
    // Registrations last beyond a single test, so they are made once. The static_cast in
    // createdQuestion() relies on 1003 mapping to CTM1003.
    CTMFactory::Register(1003, &CTMFactory::Make<CTM1003>);
    CTMFactory::Register(1004, &CTMFactory::Make<CTM1004>);
    m_host.resize(1013, 604);
}

// Runs before every data row, so no row finds a frame file that an earlier one left in the data
// folder.
void TestFrameLoad::init()
{
    m_app = std::make_unique<TempAppFolder>();
    TestQuestion::AddSubject();
    MsgBox::clear();
}

// Managers go first, newest before oldest, while the course model and folder still exist. The
// global pointers are then cleared so that the next row cannot meet a deleted manager or frame.
void TestFrameLoad::cleanup()
{
    while (!m_scripts.isEmpty()) delete m_scripts.takeLast();
    Globals::m_pCurrentFrameMgr = nullptr;
    Globals::m_pCurrentFrame = nullptr;
    Globals::FreeCourseModel();
    m_app.reset();
}

void TestFrameLoad::frameFile_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<QStringList>("frames");

    const QStringList five = TestQuestion::Pictures(7);
    // backG_6 is absent, so reading stops after frame 5 and backG_7 is not reached, although its
    // picture is among those written.
    QTest::newRow("a gap ends the list")
        << u"[Course]\nbackG_1=01.jpg\nbackG_2=02.jpg\nbackG_3=03.jpg\nbackG_4=04.jpg\n"
           "backG_5=05.jpg\nbackG_7=07.jpg\n"_s
        << five << QStringList(5, u"0,0,0,0"_s);

    QString many = u"[Course]\n"_s;
    for (int n = 1; n <= 31; ++n) many += u"backG_%1=%2.jpg\n"_s.arg(n).arg(n);
    QStringList manyPictures;
    for (int n = 1; n <= 31; ++n) manyPictures << u"%1.jpg"_s.arg(n);
    // All 31 pictures are in the pack, so only the limit on the number of frames can drop the last
    // one.
    QTest::newRow("31 frames give 30") << many << manyPictures << QStringList(30, u"0,0,0,0"_s);

    // Frame 3 names a picture that exists, but the failure at frame 2 has already ended the list,
    // leaving one frame.
    QTest::newRow("a picture the pack lacks ends the list")
        << u"[Course]\nbackG_1=01.jpg\nbackG_2=missing.jpg\nbackG_3=02.jpg\n"_s
        << TestQuestion::Pictures(2) << QStringList{u"0,0,0,0"_s};
    QTest::newRow("key names in any case, picture names too")
        << u"[COURSE]\nBackG_1=01.JPG\ntishi_1=5,6,7,8\nTishi_1_lc=1\ntishi_1_line_1=(1,2,3),a\n"_s
        << TestQuestion::Pictures(1) << QStringList{u"5,6,7,8|30201:a"_s};
    // Only the comma right after the colour's closing bracket separates; later commas and
    // brackets, ASCII or full-width, belong to the text.
    QTest::newRow("commas and Chinese punctuation stay in the text")
        << u"[Course]\nbackG_1=01.jpg\nTISHI_1_LC=1\n"
           "TISHI_1_LINE_1=(0,128,255),菜单：文件，关闭,再按 (确定), 完\n"_s
        << TestQuestion::Pictures(1)
        << QStringList{u"0,0,0,0|ff8000:菜单：文件，关闭,再按 (确定), 完"_s};
    // 256 is 0x100, so its low byte is 0 and only green ff00 remains; -1 gives ff. Spaces and a
    // plus sign around the numbers are accepted, so the third line reads as 7, 8, 9, or 90807.
    QTest::newRow("colour components keep their low 8 bits")
        << u"[Course]\nbackG_1=01.jpg\nTISHI_1_LC=3\nTISHI_1_LINE_1=(256,255,0),a\n"
           "TISHI_1_LINE_2=(-1,0,0),b\nTISHI_1_LINE_3=( 7,+8, 9) ,c\n"_s
        << TestQuestion::Pictures(1) << QStringList{u"0,0,0,0|ff00:a|ff:b|90807:c"_s};
    QTest::newRow("malformed and missing hint lines are skipped")
        << u"[Course]\nbackG_1=01.jpg\nTISHI_1_LC=7\nTISHI_1_LINE_1=(1,1,1)no comma\n"
           "TISHI_1_LINE_2=1,1,1),no bracket\nTISHI_1_LINE_3=(1,1),two\nTISHI_1_LINE_4=\n"
           "TISHI_1_LINE_6=(2,2,2),kept\nTISHI_1_LINE_7=(a,b,c),words\n"_s
        << TestQuestion::Pictures(1) << QStringList{u"0,0,0,0|20202:kept"_s};
    // The count comes from the file, so the reader must not loop or allocate by it; one line is
    // present and one is returned.
    QTest::newRow("a count beyond the file's lines is capped")
        << u"[Course]\nbackG_1=01.jpg\nTISHI_1_LC=2000000000\nTISHI_1_LINE_1=(1,1,1),x\n"_s
        << TestQuestion::Pictures(1) << QStringList{u"0,0,0,0|10101:x"_s};
    // Parsing stops at the first thing that does not fit and the remaining fields stay 0. In "1,
    // 2,3 ,4" the space before the last comma stops it, giving 1,2,3,0, while a space before a
    // number does no harm. A fifth value is ignored.
    QTest::newRow("hint rectangles read as far as they parse")
        << u"[Course]\nbackG_1=01.jpg\nbackG_2=02.jpg\nbackG_3=03.jpg\nbackG_4=04.jpg\n"
           "TISHI_1=10,20\nTISHI_2=x,1,2,3\nTISHI_3=1, 2,3 ,4\nTISHI_4=-5,6,300,0,99\n"_s
        << TestQuestion::Pictures(4)
        << QStringList{u"10,20,0,0"_s, u"0,0,0,0"_s, u"1,2,3,0"_s, u"-5,6,300,0"_s};

    const QString longText = QString(600, u'提');
    // The limit counts GBK bytes, not characters. "(1,1,1),a" takes 9 of the 1022, leaving 1013;
    // 506 characters of two bytes use 1012, and the odd byte, half a character, is dropped.
    QTest::newRow("a value counts up to 1022 bytes")
        << u"[Course]\nbackG_1=01.jpg\nTISHI_1_LC=1\nTISHI_1_LINE_1=(1,1,1),a%1\n"_s.arg(longText)
        << TestQuestion::Pictures(1) << QStringList{u"0,0,0,0|10101:a"_s + QString(506, u'提')};
}

void TestFrameLoad::frameFile()
{
    QFETCH(QString, ini);
    QFETCH(QStringList, pictures);
    QFETCH(QStringList, frames);
    // The text is encoded as GBK because the frame file is read in that encoding, which the byte
    // limit row depends on.
    QVERIFY(TestQuestion::WritePack(*m_app, 1003, Gbk::encode(ini), pictures, QSize(8, 6)));
    CFrameMgr* mgr = create(1003);
    QVERIFY(mgr);
    QCOMPARE(describe(*mgr), frames);
    QCOMPARE(mgr->m_nFrameCount, frames.size());
    // m_nIndex counts from 1, while the list counts from 0.
    for (int i = 0; i < mgr->m_arrFrames.size(); ++i)
        QCOMPARE(mgr->m_arrFrames[i]->m_nIndex, i + 1);
    // Even malformed frame files are read without a message to the user.
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestFrameLoad::figures_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("figures");
    // A figure is a colour, a count and that many numbers. A count of 4 makes a rectangle of left,
    // top, right and bottom; the other counts make points.
    QTest::newRow("rectangle") << u"<(255,0,0),4,10,20,110,70>"_s
                               << QStringList{u"Rff 10 20 110 70"_s};
    // Five values give two points, and the unpaired fifth is left out.
    QTest::newRow("polylines take k/2 points")
        << u"<(0,0,255),6,1,2,3,4,5,6><(0,255,0),5,1,2,3,4,5>"_s
        << QStringList{u"Pff0000 1/2 3/4 5/6"_s, u"Pff00 1/2 3/4"_s};
    QTest::newRow("text between figures is ignored")
        << u"hot <(1,0,0),4,1,2,3,4> and <(2,0,0),2,7,8> regions"_s
        << QStringList{u"R1 1 2 3 4"_s, u"P2 7/8"_s};
    // A rectangle needs all four numbers, so the first figure is dropped. The second claims 100
    // values but has 5, giving two points; the third's count exceeds an int and is still cut to
    // the 2 present.
    QTest::newRow("counts are capped by the values present")
        << u"<(1,0,0),4,1,2,3><(2,0,0),100,1,2,3,4,5><(3,0,0),9999999999,1,2>"_s
        << QStringList{u"P2 1/2 3/4"_s, u"P3 1/2"_s};
    // In turn: no comma after the colour, no opening bracket, no values, a zero count, a negative
    // count and a value that is no number. The sound figure at the end shows that parsing goes on
    // after each.
    QTest::newRow("malformed figures are skipped")
        << u"<(1,0,0)4,1,2,3,4><1,0,0),4,1,2,3,4><(1,0,0),4><(1,0,0),0,1,2><(1,0,0),-4,1,2>"
           "<(1,0,0),2,x,1><(5,0,0),2,3,4>"_s
        << QStringList{u"P5 3/4"_s};
    QTest::newRow("an open figure ends the text")
        << u"<(1,0,0),2,1,2><(2,0,0),2,3,4"_s << QStringList{u"P1 1/2"_s};
    QTest::newRow("no figures") << QString() << QStringList();
}

void TestFrameLoad::figures()
{
    QFETCH(QString, focus);
    QFETCH(QStringList, figures);
    CFrameMgr run;
    // Must be set before ParseFocus() runs, because the figures are expected in the current
    // manager's m_arrObjects. cleanup() clears the pointer once run has left scope.
    Globals::m_pCurrentFrameMgr = &run;
    CBkDialog* dialog = new CBkDialog;
    CFrameFile::ParseFocus(focus, dialog);
    QStringList got;
    for (const CFigure* f : dialog->m_arrFigures) got << describe(f);
    QCOMPARE(got, figures);
    // The run owns them.
    for (CFigure* f : dialog->m_arrFigures) QVERIFY(run.m_arrObjects.contains(f));
}

void TestFrameLoad::factory()
{
    // The pack for 1005 is complete, so the null result below can only come from the unregistered
    // class.
    QVERIFY(TestQuestion::WritePack(*m_app, 1005, TestQuestion::FrameFile({1}),
                                    TestQuestion::Pictures(1)));
    // Stands in as the question already running: a failed creation must leave the current manager
    // as it was.
    CFrameMgr running;
    Globals::m_pCurrentFrameMgr = &running;
    QVERIFY(!CreateTM(&m_host, 0, 0, 1, 1005));  // no class for it
    QVERIFY(!CreateTM(&m_host, 0, 0, 1, 1000));
    QVERIFY(!CreateTM(&m_host, 0, 0, 1, 1401));
    QCOMPARE(Globals::m_pCurrentFrameMgr, &running);
    QVERIFY(!CTMFactory::Register(1000, &CTMFactory::Make<CTM1004>));
    QVERIFY(!CTMFactory::Register(1401, &CTMFactory::Make<CTM1004>));
    QVERIFY(MsgBox::recorded().isEmpty());

    // 1400 is accepted where 1401 was refused, which fixes the upper end of the range.
    QVERIFY(CTMFactory::Register(1400, &CTMFactory::Make<CTM1004>));
    QVERIFY(TestQuestion::WritePack(*m_app, 1400, TestQuestion::FrameFile({1}),
                                    TestQuestion::Pictures(1)));
    CFrameMgr* mgr = create(1400);
    QVERIFY(dynamic_cast<CTM1004*>(mgr));
    QCOMPARE(Globals::m_pCurrentFrameMgr, mgr);
    // Registering null removes the entry again, so that later tests do not find a class for 1400.
    CTMFactory::Register(1400, nullptr);
    QVERIFY(!CTMFactory::Find(1400));
}

void TestFrameLoad::createdQuestion()
{
    // A record with another number comes first, so taking simply the first record would fail the
    // m_pTM check.
    CTM* other = TestQuestion::AddRecord(1002);
    CTM* record = TestQuestion::AddRecord(1003);
    TestQuestion::AddRecord(1003);  // the first record of the number counts
    QVERIFY(TestQuestion::WritePack(*m_app, 1003, TestQuestion::FrameFile({2, 1, 0}),
                                    TestQuestion::Pictures(3), QSize(800, 600)));
    m_host.show();
    auto* mgr = static_cast<CTM1003*>(create(1003));
    QVERIFY(mgr);
    QCOMPARE(Globals::m_pCurrentFrameMgr, mgr);
    QCOMPARE(mgr->m_pTM, record);
    Q_UNUSED(other);
    QCOMPARE(mgr->m_strNumber, u"1003"_s);
    QCOMPARE(mgr->m_nCurFrame, 0);
    QCOMPARE(mgr->GetShowHelpButton(), 1);
    // Creation announces itself with frame 0 only; set-up of the single frames waits until they
    // are shown, so m_bSetup is 0 below.
    QCOMPARE(mgr->setups, QList<int>{0});
    QCOMPARE(mgr->m_nFrameCount, 3);
    // The frame file stays in the data folder.
    QCOMPARE(m_app->read(u"pf_blue/.course.dat"_s), TestQuestion::FrameFile({2, 1, 0}));

    for (int i = 0; i < 3; ++i) {
        const CFrameInfo* info = mgr->m_arrFrames[i];
        CFrame* frame = info->m_pFrame;
        QVERIFY(frame);
        QCOMPARE(frame->m_pFrameInfo, info);
        QCOMPARE(frame->m_pFrameMgr, mgr);
        QCOMPARE(frame->parentWidget(), &m_host);
        QVERIFY(frame->isHidden());
        // The position comes from create(), the size from the 800 by 600 pictures.
        QCOMPARE(frame->geometry(), QRect(0, 2, 800, 600));
        QCOMPARE(info->m_bSetup, 0);
        // Only the last frame carries the finish panel.
        QCOMPARE(bool(frame->m_pFinishDlg), i == 2);
    }
    CFinishDlg* finish = mgr->m_arrFrames[2]->m_pFrame->m_pFinishDlg;
    QCOMPARE(finish->parentWidget(), mgr->m_arrFrames[2]->m_pFrame.data());
    QVERIFY(finish->isHidden());
    QCOMPARE(finish->geometry(), QRect(200, 200, 240, 60));
    QVERIFY(mgr->m_arrFrames[2]->m_pFrame->m_arrChildren.contains(finish));

    // Pictures by key in any case.
    QVERIFY(!mgr->GetImage(u"1003\\01.jpg"_s).isNull());
    QVERIFY(!mgr->GetImage(u"1003\\01.JPG"_s).isNull());
    QVERIFY(!mgr->GetImage(u"1003\\0%1.Jpg"_s.arg(3)).isNull());
    // A picture that the pack lacks yields a null image.
    QVERIFY(mgr->GetImage(u"1003\\04.jpg"_s).isNull());
}

void TestFrameLoad::finishPanelWithoutPicture()
{
    // Drops the subject that init() added, so the one without a picture takes its place. The panel
    // then falls back to 400 by 100 instead of the 240 by 60 seen in createdQuestion().
    Globals::FreeCourseModel();
    TestQuestion::AddSubject(9, QSize());
    QVERIFY(TestQuestion::WritePack(*m_app, 1003, TestQuestion::FrameFile({0}),
                                    TestQuestion::Pictures(1)));
    CFrameMgr* mgr = create(1003);
    CFinishDlg* finish = mgr->m_arrFrames[0]->m_pFrame->m_pFinishDlg;
    QCOMPARE(finish->geometry(), QRect(200, 200, 400, 100));
    QVERIFY(finish->m_hBkBitmap.isNull());
    // Without a record the question still runs.
    QVERIFY(!mgr->m_pTM);
}

void TestFrameLoad::failingPackNeverReadsAnotherQuestionsFrameFile_data()
{
    QTest::addColumn<QString>("pack");
    QTest::addColumn<QString>("message");
    // QtTest calls this function before init(), when no folder exists yet, so "path" is a marker
    // that the test replaces with the real message.
    QTest::newRow("no pack") << u"none"_s << u"path"_s;
    QTest::newRow("no frame file in the pack") << u"pictures only"_s << QString();
    QTest::newRow("the frame file after a failing entry")
        << u"failing entry"_s << u"Extra files error ."_s;
    QTest::newRow("unreadable list") << u"garbage"_s << u"读取文件列表失败，请与技术支持联系！"_s;
}

void TestFrameLoad::failingPackNeverReadsAnotherQuestionsFrameFile()
{
    QFETCH(QString, pack);
    QFETCH(QString, message);
    // Question 1003 leaves its frame file behind; 1004 has the same picture
    // names, so a stale frame file would give it frames and 1003's hints.
    QVERIFY(TestQuestion::WritePack(*m_app, 1003, TestQuestion::FrameFile({2, 2}),
                                    TestQuestion::Pictures(2), QSize(8, 6)));
    QCOMPARE(create(1003)->m_nFrameCount, 2);
    // The manager goes but its frame file stays on disk, which is the stale file the second
    // creation must not read.
    delete m_scripts.takeLast();
    Globals::m_pCurrentFrameMgr = nullptr;

    const QString path = m_app->file(u"dat/tmdb/1004.dat"_s);
    // For "none" no branch applies and the 1004 pack is simply not there.
    if (pack == u"pictures only") {
        QVERIFY(TestQuestion::WritePack(*m_app, 1004, {}, TestQuestion::Pictures(2), QSize(8, 6)));
    } else if (pack == u"failing entry") {
        CPackWriter writer;
        writer.AddFile(u"01.jpg"_s, TestCourse::Picture("JPG", 8, 6, Qt::red));
        writer.AddFile(u"02.jpg"_s, TestCourse::Picture("JPG", 8, 6, Qt::red));
        // Reading stops at this entry, so the frame file behind it is not reached, while the two
        // pictures before it stay loaded, as the last GetImage() check shows.
        writer.AddFile(u"03.jpg"_s, "not a picture");
        writer.AddFile(u"course.ini"_s, TestQuestion::FrameFile({1, 1}));
        QVERIFY(writer.WriteToFile(path));
    } else if (pack == u"garbage") {
        m_app->put(u"dat/tmdb/1004.dat"_s, "garbage");
    }
    MsgBox::clear();
    CFrameMgr* mgr = create(1004);
    // A failing pack still yields a manager, only one without frames; callers cannot take a
    // non-null result as success.
    QVERIFY(mgr);
    QCOMPARE(mgr->m_nFrameCount, 0);
    QVERIFY(mgr->m_arrFrames.isEmpty());
    // The old frame file must be gone even when the new pack offers none to replace it.
    QVERIFY(!QFile::exists(m_app->file(u"pf_blue/.course.dat"_s)));
    if (message == u"path") message = QDir::toNativeSeparators(path) + kNoPack;
    QStringList shown;
    for (const MsgBox::Message& m : MsgBox::recorded()) shown << m.text;
    QCOMPARE(shown, message.isEmpty() ? QStringList() : QStringList{message});
    if (pack == u"failing entry") QVERIFY(!mgr->GetImage(u"1004\\02.jpg"_s).isNull());

    // Starting it shows nothing and changes no record.
    mgr->StartQuestion();
    QVERIFY(!Globals::m_pCurrentFrame);
}

QUILLON_TEST_MAIN(TestFrameLoad)
#include "tst_frameload.moc"
