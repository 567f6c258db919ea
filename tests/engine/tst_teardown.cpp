/*
 * Runs a small script, CTM1040, and checks what is left after its manager or its host window is
 * deleted. CTM1040 registers under number 1040, and init writes a three-frame pack for it, which
 * CreateTM then turns into a manager. Widgets are watched through QPointers, which turn null on
 * destruction, and plain run objects through a deletion counter. The tests share the pointers in
 * Globals and that counter, so init and cleanup must reset both around each test.
 */
#include <QtTest>

#include "TempAppFolder.h"
#include "TestMain.h"
#include "TestQuestion.h"
#include "data/CKM.h"
#include "data/Globals.h"
#include "engine/CButtonST.h"
#include "engine/CFinishDlg.h"
#include "engine/CFrame.h"
#include "engine/CFrameInfo.h"
#include "engine/CFrameMgr.h"
#include "engine/CHelpDlg.h"
#include "engine/CHelpLine.h"
#include "engine/CPopupInfo.h"
#include "engine/CTMFactory.h"
#include "engine/CreateTM.h"
#include "platform/ui/ChildPopup.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowLayer.h"

using namespace Qt::StringLiterals;

namespace {

// An auxiliary object of a run, as the simulated menus and toolbars are.
class Counted : public CRunObject {
public:
    ~Counted() override { ++deleted; }
    static inline int deleted = 0;
};

// Puts on each frame what scripts put there: a button, a popup panel with a
// button inside (registered twice over: panel and button), a child panel and
// an object.
class CTM1040 : public CFrameMgr {
public:
    void SetupFrame(int n) override
    {
        // Frames count from 1 while the array counts from 0, so frame 1 is entry 0. A number
        // outside the array is ignored.
        if (n < 1 || n > m_arrFrames.size()) return;
        CFrame* frame = m_arrFrames[n - 1]->m_pFrame;
        auto* button = new CButtonST;
        button->Create(u"b"_s, 0x50000000, QRect(10, 10, 30, 20), frame, 1001);
        frame->m_arrBlinkWnds << button;
        auto* popup = new CBkDialog(frame);
        popup->Create(CBkDialog::IDD_POPUP, frame);
        frame->AddRelativePopup(popup, 100, 100);
        auto* inner = new CButtonST;
        inner->Create(u"i"_s, 0x50000000, QRect(2, 2, 30, 20), popup, 1002);
        auto* panel = new CBkDialog(frame);
        panel->Create(CBkDialog::IDD_CHILD, frame);
        frame->AddPopup(panel, 20, 20);
        // No pointer is kept here. The object is destroyed only if the run can find it by itself,
        // which the deletion counts below check.
        new Counted;
        made << button << popup << inner << panel;
    }
    // Four entries per frame set up. QPointers can still be tested after the widgets are gone.
    QList<QPointer<QWidget>> made;
};

}  // namespace

class TestTeardown : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void deletingAScriptDestroysWhatItMade();
    void hostDestroyedFirst();
    void overlappingScriptsKeepTheFontOfTheLiveOne();

private:
    // The downcast holds only because initTestCase registers CTM1040 under this same number.
    CTM1040* create(QWidget* host) { return static_cast<CTM1040*>(CreateTM(host, 0, 2, 1, 1040)); }
    std::unique_ptr<TempAppFolder> m_app;
};

void TestTeardown::initTestCase()
{
    WindowLayer::Install();
    CTMFactory::Register(1040, &CTMFactory::Make<CTM1040>);
}

void TestTeardown::init()
{
    m_app = std::make_unique<TempAppFolder>();
    TestQuestion::AddSubject();
    TestQuestion::AddRecord(1040);
    QVERIFY(TestQuestion::WritePack(*m_app, 1040, TestQuestion::FrameFile({2, 1, 1}),
                                    TestQuestion::Pictures(3), QSize(80, 60)));
    Counted::deleted = 0;
}

void TestTeardown::cleanup()
{
    // The manager and frame pointers are cleared before the model they worked with is freed, and
    // the folder goes last.
    Globals::m_pCurrentFrameMgr = nullptr;
    Globals::m_pCurrentFrame = nullptr;
    Globals::FreeCourseModel();
    m_app.reset();
}

void TestTeardown::deletingAScriptDestroysWhatItMade()
{
    Window host;
    ChildPopup::SetPopupHost(&host);
    host.resize(1013, 604);
    host.show();
    CTM1040* mgr = create(&host);
    QVERIFY(mgr);
    QVERIFY(Globals::m_pFont);
    mgr->m_bAutoHelp = 1;
    mgr->StartQuestion();
    // Two steps visit frames 2 and 3, then an earlier frame is shown again. The count of 12
    // controls below holds only if that does not set it up twice.
    mgr->NextFrame();
    mgr->NextFrame();
    mgr->ShowFrame(1);
    QCoreApplication::processEvents();

    // A copy, because the manager's own list is deleted with it.
    QList<QPointer<QWidget>> windows = mgr->made;
    for (const CFrameInfo* info : mgr->m_arrFrames) {
        windows << info->m_pFrame.data();
        if (info->m_pFrame->m_pHintDlg) windows << info->m_pFrame->m_pHintDlg.data();
        if (info->m_pFrame->m_pFinishDlg) windows << info->m_pFrame->m_pFinishDlg.data();
    }
    // The sum is 12 + 3 + 2 + 1 = 18. A change to SetupFrame or to the frame file changes it.
    QCOMPARE(windows.size(), 3 * 4 + 3 + 2 + 1);  // controls, frames, two hint windows, finish
    // All must be alive now, or the null checks after the delete would prove nothing.
    for (const QPointer<QWidget>& w : windows) QVERIFY(w);
    // Everything the run made is in its registries.
    for (const CFrameInfo* info : mgr->m_arrFrames) {
        QVERIFY(mgr->m_arrObjects.contains(const_cast<CFrameInfo*>(info)));
        for (CHelpLine* line : info->m_helpInfo.m_arrLines)
            QVERIFY(mgr->m_arrObjects.contains(line));
        for (CPopupInfo* popup : info->m_pFrame->m_arrRelativePopups)
            QVERIFY(mgr->m_arrObjects.contains(popup));
    }
    // The subject keeps the chrome's pictures decoded for the next question.
    CKM* km = Globals::m_pCurrentKM;
    // A count above zero gives the comparison after the delete its meaning.
    const int decoded = km->LoadedPictureCount();
    QVERIFY(decoded > 0);

    delete mgr;
    for (const QPointer<QWidget>& w : windows) QVERIFY(!w);
    QCOMPARE(Counted::deleted, 3);
    QVERIFY(!Globals::m_pFont);
    QCOMPARE(km->LoadedPictureCount(), decoded);
    QVERIFY(host.findChildren<CBkDialog*>().isEmpty());
}

void TestTeardown::hostDestroyedFirst()
{
    auto* host = new Window;
    ChildPopup::SetPopupHost(host);
    CTM1040* mgr = create(host);
    mgr->m_bAutoHelp = 1;
    mgr->StartQuestion();
    QPointer<CFrame> frame = mgr->GetCurrentFrameWnd();
    delete host;  // takes the frames and popups with it
    QVERIFY(!frame);
    // This must not set up another frame: a second Counted would make the count below 2.
    mgr->ShowFrame(2);  // nothing left to show
    delete mgr;
    QCOMPARE(Counted::deleted, 1);
    QVERIFY(!Globals::m_pFont);
}

void TestTeardown::overlappingScriptsKeepTheFontOfTheLiveOne()
{
    Window host;
    CFrameMgr* first = create(&host);
    CFrameMgr* second = create(&host);
    QFont* font = Globals::m_pFont;
    QVERIFY(font);
    delete first;
    // The address alone would not show that the font still lives, so its pixel size is read as
    // well.
    QCOMPARE(Globals::m_pFont, font);
    QCOMPARE(font->pixelSize(), 12);
    delete second;
    QVERIFY(!Globals::m_pFont);
}

QUILLON_TEST_MAIN(TestTeardown)
#include "tst_teardown.moc"
