/*
 * Checks the lesson list page against a real main window: the HTML table it writes, the sequence
 * box that picks the first lesson, the start of the player and the help popup. One fixture folder
 * and one window are made in initTestCase and shared by the tests that follow, so lesson fields
 * and the typed sequence text outlive a test; each test sets those it depends on.
 * BuildVideoListPage chooses the lessons, m_strSeq the starting section, and StartPlaylist hands
 * both to the player. Page scripts answer through the event loop, so the browser steps wait for a
 * load or a value before going on.
 */
#include <QtTest>

#include "AppFixture.h"
#include "HtmlViewTester.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "app/CHtmlDlg.h"
#include "app/CHtmlPopupDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/CKM.h"
#include "data/CVideo.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/HtmlView.h"
#include "video/CVideoDlg.h"
#include "video/CVideoPlayDlg.h"

namespace {

// Clicks the middle of a row of the list table.
bool clickRow(HtmlView& view, int row)
{
    // Row 0 is the header, so lesson rows count from 1, like the sections of the player.
    return HtmlViewTester::clickElement(
        view, QStringLiteral("document.getElementById('videotable').rows[%1]").arg(row));
}

}  // namespace

// The lesson list page inside a main window made as the program makes it.
class TestVideoList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void numberText_data();
    void numberText();
    void rows_data();
    void rows();
    void startSection_data();
    void startSection();
    void emptyStartSectionKeepsTheLastOne();
    void emptyPlaylist();
    void seqBoxAfterRebuild();
    void rowClickAndStartButton();
    void helpButtonOpensThePopupOnThePage();

private:
    CVideoDlg* page() const { return m_main->m_pVideoDlg; }
    CVideoPlayDlg* player() const { return m_main->m_pVideoPlayDlg; }
    // The list is a copy but its pointers are the window's own lessons: a field set through it
    // changes what the page and player see, also in later tests.
    QList<CVideo*> videos() const { return m_main->m_pKM->m_arrVideo; }

    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
};

void TestVideoList::initTestCase()
{
    m_fixture = new AppFixture;
    m_fixture->addVideoFolder();
    // The folder and the session ID are set before the window is created, since Create loads the
    // lessons that the last check counts.
    Globals::m_strAppDir = m_fixture->path();
    CQuillonApp::Current()->m_strSessionID = QStringLiteral("qvm20260101-080000");
    m_main = new CQuillonDlg;
    QVERIFY(m_main->Create(nullptr));
    m_main->show();
    QVERIFY(TestGuard::WindowExposed(m_main));
    QVERIFY(m_main->m_pKM);
    QCOMPARE(videos().size(), 3);
}

void TestVideoList::init()
{
    // QtTest runs this before each data row too. Old messages must go, as emptyPlaylist counts
    // them, and the list page must come back because startSection leaves the player showing.
    MsgBox::clear();
    m_main->OnButtonVideo();
}

void TestVideoList::cleanupTestCase()
{
    // The window goes before the fixture, whose folder it works in.
    delete m_main;
    delete m_fixture;
}

void TestVideoList::numberText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("number");
    QTest::newRow("two dots") << "v.1-2.avi"
                              << "1-2";
    // The number is what lies between the first and the last dot, so dots inside it stay:
    // "a.b.c.wmv" gives "b.c". With one dot both ends coincide and nothing is left.
    QTest::newRow("three dots") << "a.b.c.wmv"
                                << "b.c";
    QTest::newRow("one dot") << "lesson.avi"
                             << "";
    QTest::newRow("no dot") << "lesson"
                            << "";
    QTest::newRow("leading dot") << ".7.avi"
                                 << "7";
}

void TestVideoList::numberText()
{
    QFETCH(QString, file);
    QFETCH(QString, number);
    QCOMPARE(CVideoDlg::NumberText(file), number);
}

void TestVideoList::rows_data()
{
    QTest::addColumn<int>("chapter");
    QTest::addColumn<QStringList>("rows");

    // Fields are picture, number, content, length and listened time. Status -1 shows img_hr.png
    // and status 1 img_r.png; a position of 75 seconds reads 01:15, and 130 reads 02:10.
    const QString first = "img/img_hr.png|1-2|第一课|01:15|01:15";
    // Status 0 has no picture: the leading bar and &nbsp; are the marked blank cell, and the empty
    // field after them is the missing number. The ampersand of the title must arrive escaped.
    const QString second = "|&nbsp;||第二课&amp;说明|10:00|&nbsp;";
    const QString third = "img/img_r.png|b.c|第三课|02:10|02:10";
    QTest::newRow("all chapters") << 0 << QStringList{first, second, third};
    QTest::newRow("chapter 1") << 1 << QStringList{first, third};
    QTest::newRow("chapter 2") << 2 << QStringList{second};
    QTest::newRow("chapter without videos") << 7 << QStringList{};
}

void TestVideoList::rows()
{
    QFETCH(int, chapter);
    QFETCH(QStringList, rows);

    videos()[0]->m_nStatus = -1;
    videos()[0]->m_nPos = 75;
    videos()[1]->m_nStatus = 0;
    videos()[2]->m_nStatus = 1;
    videos()[2]->m_nPos = 130;
    QCOMPARE(page()->BuildVideoListPage(chapter), 0);
    QCOMPARE(page()->m_nChapterFilter, chapter);

    // Read as raw bytes because the page is written in GBK and has to be decoded as such before
    // the Chinese text can be compared.
    const QByteArray bytes = m_fixture->read("pf_blue/.video.htm");
    const QString html = Gbk::decode(bytes);
    QVERIFY(html.contains(HtmlPage::charsetMeta()));
    QVERIFY(html.contains("overflow-y:auto; height:500px;"));
    QVERIFY(html.contains("ID=\"btnStart\" src=\"img/btn_start_out.png\""));
    QVERIFY(!html.contains("[if"));
    // Each row: picture, number, content, length, listened.
    QStringList found;
    // The dot must match line breaks here as a row may span lines, and the lazy match stops at the
    // first closing tag. The header row does not match, so chapter 7 yields an empty list.
    static const QRegularExpression row("<tr class=\"row\"\\s*>(.*?)</tr>",
                                        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell("<t[hd][^>]*>(.*?)</t[hd]>");
    // The status cell, with the class the data folder's style sheets style.
    static const QRegularExpression statusCell("^<th [^>]*class=\"spec\">");
    static const QRegularExpression picture("<img src=\"([^\"]+)\">");
    for (auto it = row.globalMatch(html); it.hasNext();) {
        const QString cellsHtml = it.next().captured(1);
        QVERIFY2(statusCell.match(cellsHtml).hasMatch(), qPrintable(cellsHtml));
        QStringList cells;
        for (auto c = cell.globalMatch(cellsHtml); c.hasNext();) {
            const QString text = c.next().captured(1);
            const auto p = picture.match(text);
            cells << (p.hasMatch() ? p.captured(1) : text);
        }
        found << cells.join('|');
    }
    // A row without a picture keeps its blank cell: mark it for the table.
    for (QString& f : found)
        if (f.startsWith("&nbsp;|")) f.prepend('|');
    QCOMPARE(found, rows);

    // The page shows it: header and rows.
    QVERIFY(HtmlViewTester::waitForLoaded(page()->View()));
    QCOMPARE(HtmlViewTester::evaluate(page()->View(),
                                      "document.getElementById('videotable').rows.length")
                 .toInt(),
             rows.size() + 1);
}

void TestVideoList::startSection_data()
{
    QTest::addColumn<QString>("seq");
    QTest::addColumn<int>("section");
    // The playlist holds three lessons, so 1 to 3 are taken as typed and anything else starts at
    // 1. Text is read up to the first character that is no digit: "  +2x" gives 2, while "abc"
    // gives no usable number.
    QTest::newRow("second") << "2" << 2;
    QTest::newRow("last") << "3" << 3;
    QTest::newRow("header row") << "0" << 1;
    QTest::newRow("negative") << "-1" << 1;
    QTest::newRow("beyond the list") << "4" << 1;
    QTest::newRow("not a number") << "abc" << 1;
    QTest::newRow("leading blanks and a sign") << "  +2x" << 2;
}

void TestVideoList::startSection()
{
    QFETCH(QString, seq);
    QFETCH(int, section);

    page()->BuildVideoListPage(0);
    page()->m_strSeq = seq;
    QCOMPARE(page()->StartPlaylist(), 0);
    QCOMPARE(player()->PlaylistSize(), 3);
    QCOMPARE(player()->m_nCurSection, section);
    // Sections count from 1 and the list from 0: section 3 is videos()[2].
    QCOMPARE(player()->m_pCurVideo, videos()[section - 1]);
    QVERIFY(player()->isVisible());
    QVERIFY(!page()->isVisible());
    QVERIFY(!m_main->m_pLeftHtmlDlg->isVisible());
}

void TestVideoList::emptyStartSectionKeepsTheLastOne()
{
    // An empty box leaves the stored start section alone, so the second start plays 3 again.
    page()->BuildVideoListPage(0);
    page()->m_strSeq = "3";
    page()->StartPlaylist();
    page()->m_strSeq.clear();
    page()->StartPlaylist();
    QCOMPARE(player()->m_nCurSection, 3);
    // A corrected start leaves the stored one as it was typed.
    page()->m_strSeq = "9";
    page()->StartPlaylist();
    QCOMPARE(player()->m_nCurSection, 1);
    QCOMPARE(page()->m_nStartSection, 9);
}

void TestVideoList::emptyPlaylist()
{
    page()->BuildVideoListPage(7);
    m_main->ShowPage(page());
    QCOMPARE(page()->StartPlaylist(), 1);
    QCOMPARE(MsgBox::recorded().size(), 1);
    QCOMPARE(MsgBox::recorded()[0].text, "播放列表为空，请重新选择！");
    QVERIFY(page()->isVisible());
    QVERIFY(!player()->isVisible());
}

void TestVideoList::seqBoxAfterRebuild()
{
    HtmlView* view = page()->View();
    QVERIFY(HtmlViewTester::waitForLoaded(view));  // earlier writes are in their page
    // Cleared because an earlier test's text would otherwise be put back into the box; with none,
    // the box shows 1.
    page()->m_strSeq.clear();
    page()->BuildVideoListPage(0);
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QCOMPARE(HtmlViewTester::evaluate(view, "document.getElementById('seq').value").toString(),
             "1");
    // The text of the last start goes back into the rebuilt page.
    page()->m_strSeq = "3";
    page()->BuildVideoListPage(0);
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QCOMPARE(HtmlViewTester::evaluate(view, "document.getElementById('seq').value").toString(),
             "3");
}

void TestVideoList::rowClickAndStartButton()
{
    page()->BuildVideoListPage(1);
    QVERIFY(page()->isVisible());
    HtmlView* view = page()->View();
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    // The row script puts the clicked row's index into the box.
    QVERIFY(clickRow(*view, 2));
    // The script runs in its own time; pressing start before the box holds the new value would
    // start from the old one.
    QVERIFY(TestGuard::Until([&] { return view->value("seq") == "2"; }));
    QVERIFY(HtmlViewTester::click(*view, "btnStart"));
    QVERIFY(TestGuard::Until([&] { return player()->isVisible(); }));
    QCOMPARE(player()->PlaylistSize(), 2);
    // Chapter 1 lists the first and third lessons only, so its row 2 is videos()[2], not
    // videos()[1].
    QCOMPARE(player()->m_pCurVideo, videos()[2]);

    // The header row gives 0, which starts at section 1.
    m_main->OnButtonVideo();
    page()->BuildVideoListPage(1);
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QVERIFY(clickRow(*view, 0));
    QVERIFY(TestGuard::Until([&] { return view->value("seq") == "0"; }));
    QVERIFY(HtmlViewTester::click(*view, "btnStart"));
    QVERIFY(TestGuard::Until([&] { return player()->isVisible(); }));
    QCOMPARE(player()->m_nCurSection, 1);
}

void TestVideoList::helpButtonOpensThePopupOnThePage()
{
    page()->BuildVideoListPage(0);
    HtmlView* view = page()->View();
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QPointer<CHtmlPopupDlg> popup;
    bool seen = false;
    QTimer poll;
    // The click below does not come back to the test while the popup is modal, so the popup is
    // examined from a timer that the popup's own event loop keeps firing.
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<CHtmlPopupDlg*>(w); p && p->isVisible()) popup = p;
        if (!popup) return;
        // Stopped before the wait for the page below, which runs events and would let the timer
        // enter this handler again.
        poll.stop();
        seen = true;
        // A failed check returns from the lambda at once; the guard still closes the popup,
        // without which the modal loop would never end.
        const auto end = qScopeGuard([&] { popup->EndDialog(HtmlDialog::IDCANCEL); });
        QCOMPARE(popup->frameGeometry().topLeft(), page()->mapToGlobal(QPoint(0, 0)));
        QVERIFY(HtmlViewTester::waitForLoaded(popup->View()));
        QCOMPARE(QFileInfo(popup->View()->url().toLocalFile()).fileName(), "help_video.htm");
    });
    poll.start(20);
    QVERIFY(HtmlViewTester::click(*view, "btnHelp"));
    // The popup runs modally inside the click's handler and is gone after it.
    QVERIFY(TestGuard::Until([&] { return seen && !popup; }));
}

QUILLON_TEST_ENTRY(TestVideoList, argc, argv)
{
    // The screen and process settings have to be in place before the application object is
    // constructed.
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestVideoList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_videolist.moc"
