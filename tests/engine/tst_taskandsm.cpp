/*
 * Drives the pages CTaskAndSM builds over a question's frame and the CTransWnd drag window, in a
 * run of question 1045 with four frames. init() puts the pictures into the subject and writes the
 * pack before it makes the run; a test then shows a frame and builds the window on it. Clicks on
 * the start menu page are judged by the run's current frame and by whether the page closed. The
 * pages are child widgets of the frame and go with the run, while the CTaskAndSM object has to be
 * freed by the test.
 */
#include <QRadioButton>
#include <QtTest>

#include "TempAppFolder.h"
#include "TestCourse.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestQuestion.h"
#include "data/CDBImage.h"
#include "data/CKM.h"
#include "data/Globals.h"
#include "engine/CButtonST.h"
#include "engine/CFrame.h"
#include "engine/CFrameMgr.h"
#include "engine/CRequire.h"
#include "engine/CTMFactory.h"
#include "engine/CTS_SMDlg.h"
#include "engine/CTaskAndSM.h"
#include "engine/CTransWnd.h"
#include "engine/CreateTM.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowLayer.h"

using namespace Qt::StringLiterals;

namespace {

class CTM1045 : public CFrameMgr {};

// The key goes in as lower case, "TaskAndSM\bk_sm.jpg" as "taskandsm\bk_sm.jpg". The picture is a
// plain colour, so its size is what a test can recognise.
void addPicture(CKM* km, const QString& key, QSize size, QColor color)
{
    CDBImage::Put(km->m_mapImages, km->m_arrImages,
                  new CDBImage(key.toLower(),
                               TestCourse::Picture("JPG", size.width(), size.height(), color)));
}

QStringList g_taskCalls;

// Notes whether the window was still visible at the moment of the call, which cannot be told
// afterwards.
int transDone(CTransWnd* wnd)
{
    g_taskCalls << u"done %1"_s.arg(wnd->isVisible() ? "shown" : "hidden");
    return 0;
}

}  // namespace

class TestTaskAndSM : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pagesOfTheWindow();
    void startMenuPage_data();
    void startMenuPage();
    void snapshotShadesTheDrag();

private:
    // Shares its name with the test slot below; as it takes arguments and is not a slot, QtTest
    // does not run it.
    CTS_SMDlg* startMenuPage(int nTMID, int nFrame);
    std::unique_ptr<TempAppFolder> m_app;
    Window m_host;
    std::unique_ptr<CFrameMgr> m_run;
    std::unique_ptr<CTaskAndSM> m_window;
};

void TestTaskAndSM::initTestCase()
{
    WindowLayer::Install();
    CTMFactory::Register(1045, &CTMFactory::Make<CTM1045>);
    m_host.resize(1013, 604);
    m_host.show();
    QVERIFY(TestGuard::WindowExposed(&m_host));
}

void TestTaskAndSM::init()
{
    m_app = std::make_unique<TempAppFolder>();
    CKM* km = TestQuestion::AddSubject();
    // The sizes differ on purpose of the checks in pagesOfTheWindow(): 400 by 450 comes back as
    // the size of the two plain pages, 411 by 486 as that of the start menu page.
    addPicture(km, u"TaskAndSM\\bk_sm.jpg"_s, QSize(400, 450), Qt::gray);
    addPicture(km, u"TaskAndSM\\bk_task.jpg"_s, QSize(411, 486), Qt::lightGray);
    addPicture(km, u"TaskAndSM\\btn_help_in.jpg"_s, QSize(16, 14), Qt::blue);
    addPicture(km, u"TaskAndSM\\btn_exit_in.jpg"_s, QSize(16, 14), Qt::red);
    TestQuestion::AddRecord(1045);
    QVERIFY(TestQuestion::WritePack(*m_app, 1045, TestQuestion::FrameFile({1, 1, 1, 1}),
                                    TestQuestion::Pictures(4)));
    m_run.reset(CreateTM(&m_host, 0, 2, 1, 1045));
    QCOMPARE(m_run->m_nFrameCount, 4);
    g_taskCalls.clear();
}

void TestTaskAndSM::cleanup()
{
    // Here the window object goes before the run; pagesOfTheWindow() frees them in the other
    // order, so both have to work.
    m_window.reset();
    m_run.reset();
    Globals::m_pCurrentFrameMgr = nullptr;
    Globals::m_pCurrentFrame = nullptr;
    Globals::FreeCourseModel();
    m_app.reset();
}

void TestTaskAndSM::pagesOfTheWindow()
{
    m_run->StartQuestion();
    CFrame* frame = m_run->GetCurrentFrameWnd();
    m_window = std::make_unique<CTaskAndSM>(frame);
    QCOMPARE(Globals::m_pTaskAndSM, static_cast<void*>(m_window.get()));

    CBkDialog* first = m_window->m_pPage1;
    CBkDialog* second = m_window->m_pPage2;
    CTS_SMDlg* menu = m_window->m_pStartMenuPage;
    QVERIFY(first && second && menu);
    QCOMPARE(first->parentWidget(), frame);
    // Being children of the first page, the second and the start menu page can be seen only while
    // the first is shown.
    QCOMPARE(second->parentWidget(), first);
    QCOMPARE(menu->parentWidget(), first);
    QCOMPARE(first->geometry(), QRect(0, 0, 400, 450));
    QCOMPARE(second->geometry(), QRect(0, 0, 400, 450));
    QCOMPARE(menu->geometry(), QRect(0, 0, 411, 486));
    for (QWidget* page : {static_cast<QWidget*>(first), static_cast<QWidget*>(second),
                          static_cast<QWidget*>(menu)}) {
        QVERIFY(page->isHidden());
        QVERIFY(m_run->m_arrWindows.contains(page));
    }

    // The pages go with the run; the object itself is its maker's.
    m_run.reset();
    // The page pointers have to read null once the run has deleted the pages, as m_window outlives
    // them here.
    QVERIFY(!m_window->m_pPage1 && !m_window->m_pStartMenuPage);
    m_window.reset();
    QVERIFY(!Globals::m_pTaskAndSM);

    const CRequire record{u"一"_s, u"二"_s};
    QCOMPARE(record.m_strSecond, u"二"_s);
}

// Opens the page on frame nFrame and then overwrites its question number. The run stays the
// four-frame 1045 whatever nTMID says, so a row for 1021 or 1025 tests the page's choice by
// number, not that question. The first page is shown too, or its child would stay invisible and
// could not be clicked.
CTS_SMDlg* TestTaskAndSM::startMenuPage(int nTMID, int nFrame)
{
    m_run->ShowFrame(nFrame);
    m_window = std::make_unique<CTaskAndSM>(m_run->GetCurrentFrameWnd());
    CTS_SMDlg* page = m_window->m_pStartMenuPage;
    page->m_nTMID = nTMID;
    m_window->m_pPage1->show();
    page->show();
    return page;
}

void TestTaskAndSM::startMenuPage_data()
{
    QTest::addColumn<int>("question");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("classic");  // choose the classic start menu first
    QTest::addColumn<int>("button");
    // Above 0, the page closes and the run stands on that frame; below 0, the run moves to the
    // frame of that number but the page stays open, so -3 means frame 3 with the page still there.
    QTest::addColumn<int>("frameAfter");  // 0: the page stays open
    QTest::newRow("OK with the classic menu in 1021")
        << 1021 << 1 << true << int(CTS_SMDlg::IDC_OK) << 2;
    QTest::newRow("OK with the start menu in 1021")
        << 1021 << 1 << false << int(CTS_SMDlg::IDC_OK) << 0;
    QTest::newRow("OK in another question") << 1022 << 1 << true << int(CTS_SMDlg::IDC_OK) << 0;
    QTest::newRow("customise in 1025")
        << 1025 << 1 << false << int(CTS_SMDlg::IDC_CUSTOM_MENU) << 2;
    // From frame 3 the button leads on to frame 4; the next row shows that in the same question it
    // does nothing on frame 2.
    QTest::newRow("customise in 1045 on frame 3")
        << 1045 << 3 << false << int(CTS_SMDlg::IDC_CUSTOM_MENU) << 4;
    QTest::newRow("customise in 1045 on frame 2")
        << 1045 << 2 << false << int(CTS_SMDlg::IDC_CUSTOM_MENU) << 0;
    // The same button in 1025 moves on when enabled, so the click has to be lost because the
    // classic choice disabled it.
    QTest::newRow("customise, disabled with the classic menu")
        << 1025 << 1 << true << int(CTS_SMDlg::IDC_CUSTOM_MENU) << 0;
    QTest::newRow("help in 1045 on frame 2 steps, the page stays")
        << 1045 << 2 << false << int(CTS_SMDlg::IDC_HELP_BUTTON) << -3;
    // Goes one frame back, from 3 to 2, and closes the page with IDCANCEL; the other rows that
    // close it expect IDOK.
    QTest::newRow("cancel goes back") << 0 << 3 << false << int(CTS_SMDlg::IDC_CANCEL) << 2;
    QTest::newRow("close does nothing")
        << 1045 << 2 << false << int(CTS_SMDlg::IDC_EXIT_BUTTON) << 0;
    QTest::newRow("apply does nothing") << 1021 << 1 << true << int(CTS_SMDlg::IDC_APPLY) << 0;
}

void TestTaskAndSM::startMenuPage()
{
    QFETCH(int, question);
    QFETCH(int, frame);
    QFETCH(bool, classic);
    QFETCH(int, button);
    QFETCH(int, frameAfter);
    CTS_SMDlg* page = startMenuPage(question, frame);

    // As the page opens: the start menu chosen, its customise button alone
    // enabled and explained, the corner buttons with their pictures.
    QVERIFY(m_run->m_arrWindows.contains(page->m_btnOK.data()));
    QCOMPARE(page->m_nRadio, 0);
    QVERIFY(page->m_btnCustomMenu->isEnabled());
    QVERIFY(!page->m_btnCustomClassic->isEnabled());
    QCOMPARE(page->m_btnCustomMenu->m_tip.text, u"允许"_s);
    QVERIFY(page->m_btnCustomMenu->m_tip.active);
    QVERIFY(!page->m_btnHelp->m_images[0].image.isNull());
    QVERIFY(!page->m_btnExit->m_images[1].image.isNull());

    const QList<QRadioButton*> radios = page->findChildren<QRadioButton*>();
    QCOMPARE(radios.size(), 2);
    if (classic) {
        // The second radio button is the classic menu; choosing it swaps which of the two
        // customise buttons is enabled.
        QTest::mouseClick(radios[1], Qt::LeftButton);
        QVERIFY(page->m_btnCustomClassic->isEnabled());
        QVERIFY(!page->m_btnCustomMenu->isEnabled());
    }

    QAbstractButton* target = nullptr;
    // The rows name a button by its control id, so it is looked up among the page's children and
    // clicked like a user would.
    for (CButtonST* b : page->findChildren<CButtonST*>())
        if (b->GetDlgCtrlID() == button) target = b;
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);

    const bool closes = frameAfter > 0;
    // A 0 means the frame the row started on; otherwise the sign is dropped, so -3 expects frame
    // 3.
    QCOMPARE(m_run->m_nCurFrame, frameAfter == 0 ? frame : qAbs(frameAfter));
    QCOMPARE(page->isHidden(), closes);
    if (closes)
        QCOMPARE(page->m_nResult,
                 button == CTS_SMDlg::IDC_CANCEL ? int(CTS_SMDlg::IDCANCEL) : int(CTS_SMDlg::IDOK));
}

void TestTaskAndSM::snapshotShadesTheDrag()
{
    m_run->StartQuestion();
    CFrame* frame = m_run->GetCurrentFrameWnd();
    auto* patch = new QWidget(frame);
    // The same rectangle as the drag window gets below, so the snapshot shows nothing but the
    // patch. It has to be on screen before Create, which takes the snapshot.
    patch->setGeometry(100, 100, 200, 200);
    patch->setAutoFillBackground(true);
    patch->setPalette(QPalette(QColor(200, 0, 100)));
    patch->show();
    QVERIFY(TestGuard::WindowExposed(&m_host));

    auto* trans = new CTransWnd(frame);
    QVERIFY(m_run->m_arrWindows.contains(trans));
    QVERIFY(trans->Create(QRect(100, 100, 200, 200)));
    QCOMPARE(trans->windowTitle(), u"Trans"_s);
    QCOMPARE(trans->m_bmpSnapshot.pixelColor(5, 5), QColor(200, 0, 100));
    // The drag's start is set directly, with no mouse press, because a press is what ends it.
    trans->m_ptStart = QPoint(10, 10);
    trans->m_ptTarget = QPoint(150, 150);
    trans->m_pfnOnDone = &transDone;

    // Strictly inside the dragged rectangle a fifth of the way to grey.
    const QPoint to(130, 170);
    QTest::mouseMove(trans, to);
    const QImage shaded = trans->grab().toImage();
    // Each channel moves a fifth of the way to 128 with the fraction dropped: 200 loses 14.4, 0
    // gains 25.6 and 100 gains 5.6, giving 186, 25 and 105.
    QCOMPARE(shaded.pixelColor(50, 50), QColor(200 - 14, 0 + 25, 100 + 5));
    QCOMPARE(shaded.pixelColor(10, 50), QColor(200, 0, 100));  // on the edge
    // The last shaded pixel: the drag runs from (10, 10) to (130, 170) and its edges stay
    // unshaded.
    QCOMPARE(shaded.pixelColor(129, 169), QColor(186, 25, 105));
    QCOMPARE(shaded.pixelColor(130, 50), QColor(200, 0, 100));  // on the edge
    // The mouse is 20 away from the target (150, 150) in both x and y, and that still counts as on
    // it. The distance is taken per axis: in a straight line it would be about 28, more than the
    // 21 that fails next.
    QCOMPARE(trans->m_bCrossShown, 1);
    QCOMPARE(trans->cursor().shape(), Qt::CrossCursor);
    QTest::mouseMove(trans, QPoint(171, 150));
    QCOMPARE(trans->m_bCrossShown, 0);
    QCOMPARE(trans->cursor().shape(), Qt::ArrowCursor);

    // The press is far from the target and still ends the drag. The window hides itself before it
    // calls m_pfnOnDone, hence "done hidden", and calls it once.
    QTest::mousePress(trans, Qt::LeftButton, {}, QPoint(60, 60));
    QCOMPARE(g_taskCalls, QStringList{u"done hidden"_s});
    QVERIFY(trans->isHidden());
}

QUILLON_TEST_MAIN(TestTaskAndSM)
#include "tst_taskandsm.moc"
