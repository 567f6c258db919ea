/*
 * Drives a running three-frame question through its frame changes and checks which frame is
 * visible, when set-up runs, how popups are placed and what happens to pictures. init() writes the
 * pack and record for question 1010, and create() turns them into a manager that m_mgr owns. The
 * host window is opened once and shared, so cleanup() must remove the manager before the next test
 * puts its frames there.
 */
#include <QtTest>

#include "QuestionHost.h"
#include "TempAppFolder.h"
#include "TestMain.h"
#include "TestQuestion.h"
#include "data/CKM.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "engine/CButtonST.h"
#include "engine/CFrame.h"
#include "engine/CFrameInfo.h"
#include "engine/CFrameMgr.h"
#include "engine/CPopupInfo.h"
#include "engine/CTMFactory.h"
#include "engine/CreateTM.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/WindowLayer.h"

using namespace Qt::StringLiterals;

namespace {

// Notes each set-up with whether its frame was already shown.
class CTM1010 : public CFrameMgr {
public:
    void SetupFrame(int n) override
    {
        // Creation calls this with 0, which would index the list at -1.
        if (n < 1 || n > m_arrFrames.size()) return;
        // The sign carries the visibility: 2 means frame 2 was already shown when its set-up ran,
        // -2 that it was still hidden. The expected lists hold positive numbers, so showing must
        // come before set-up.
        setups << (m_arrFrames[n - 1]->m_pFrame->isVisible() ? n : -n);
    }
    QList<int> setups;
};

QList<int> visibleFrames(const CFrameMgr& mgr)
{
    QList<int> shown;
    for (const CFrameInfo* info : mgr.m_arrFrames)
        if (info->m_pFrame->isVisible()) shown << info->m_nIndex;
    return shown;
}

}  // namespace

class TestFrameMgr : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void transitions_data();
    void transitions();
    void nextFrameOfCurrentAsButtonCallback();
    void popupsFollowTheirDialog();
    void picturesKeptWithoutRecordOrSubject_data();
    void picturesKeptWithoutRecordOrSubject();

private:
    // The cast holds because initTestCase() registers CTM1010 for this number. A second call would
    // delete the earlier manager after the new one is made.
    CTM1010* create()
    {
        auto* mgr = static_cast<CTM1010*>(CreateTM(&m_host, 0, 2, 1, 1010));
        m_mgr.reset(mgr);
        return mgr;
    }
    std::unique_ptr<TempAppFolder> m_app;
    QuestionHost m_host;
    // Declared after m_host, so it is destroyed before the window that holds its frames.
    std::unique_ptr<CFrameMgr> m_mgr;
};

void TestFrameMgr::initTestCase()
{
    WindowLayer::Install();
    CTMFactory::Register(1010, &CTMFactory::Make<CTM1010>);
    QVERIFY(m_host.Open());
}

void TestFrameMgr::init()
{
    m_app = std::make_unique<TempAppFolder>();
    TestQuestion::AddSubject();
    TestQuestion::AddRecord(1010);
    QVERIFY(TestQuestion::WritePack(*m_app, 1010, TestQuestion::FrameFile({1, 1, 1}),
                                    TestQuestion::Pictures(3), QSize(80, 60)));
    MsgBox::clear();
}

void TestFrameMgr::cleanup()
{
    // Comes before the model and folder are released, since the manager points to a record in the
    // model.
    m_mgr.reset();
    Globals::m_pCurrentFrameMgr = nullptr;
    Globals::m_pCurrentFrame = nullptr;
    Globals::FreeCourseModel();
    m_app.reset();
}

void TestFrameMgr::transitions_data()
{
    // Steps are words run in order; "showN" passes N on unchecked, so "show-1" asks for frame -1.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("visible");
    QTest::addColumn<QList<int>>("setups");  // in order; every frame already shown
    using L = QList<int>;
    QTest::newRow("right after creation") << u""_s << 0 << L{} << L{};
    QTest::newRow("next starts at frame 1") << u"next"_s << 1 << L{1} << L{1};
    QTest::newRow("start then next") << u"start next"_s << 2 << L{2} << L{1, 2};
    QTest::newRow("next on the last frame") << u"show3 next"_s << 3 << L{3} << L{3};
    QTest::newRow("prev on frame 1") << u"start prev"_s << 1 << L{1} << L{1};
    // Set-up runs once per frame on its first showing, here in the order 3, 2, 1.
    QTest::newRow("prev") << u"show3 prev prev"_s << 1 << L{1} << L{3, 2, 1};
    QTest::newRow("the current frame again") << u"show2 show2"_s << 2 << L{2} << L{2};
    QTest::newRow("frame 0 hides the current") << u"start show0"_s << 0 << L{} << L{1};
    // A number out of range is kept as the current one although nothing is visible, so m_nCurFrame
    // alone does not prove that a frame exists.
    QTest::newRow("a number out of range") << u"start show4"_s << 4 << L{} << L{1};
    QTest::newRow("a negative number") << u"show2 show-1"_s << -1 << L{} << L{2};
    QTest::newRow("a valid number recovers") << u"start show9 show2"_s << 2 << L{2} << L{1, 2};
    // Next does not move from 9, whereas from 0 it goes to frame 1.
    QTest::newRow("next after out of range does nothing") << u"show9 next"_s << 9 << L{} << L{};
    QTest::newRow("frame 3 before frame 2") << u"show3 show2 show3"_s << 3 << L{3} << L{3, 2};
}

void TestFrameMgr::transitions()
{
    QFETCH(QString, steps);
    QFETCH(int, current);
    QFETCH(QList<int>, visible);
    QFETCH(QList<int>, setups);
    CTM1010* mgr = create();
    QVERIFY(mgr);
    // Skipping empty parts lets the empty string mean no steps at all.
    for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
        if (step == u"next")
            mgr->NextFrame();
        else if (step == u"prev")
            mgr->PrevFrame();
        else if (step == u"start")
            mgr->StartQuestion();
        else
            mgr->ShowFrame(step.mid(4).toInt());
    }
    QCOMPARE(mgr->m_nCurFrame, current);
    QCOMPARE(visibleFrames(*mgr), visible);
    QCOMPARE(mgr->setups, setups);
    // A set-up noted as negative would not be found here, so this also fails if set-up ran on a
    // hidden frame.
    for (const CFrameInfo* info : mgr->m_arrFrames)
        QCOMPARE(info->m_bSetup, int(setups.contains(info->m_nIndex)));
    if (!visible.isEmpty())
        QCOMPARE(Globals::m_pCurrentFrame, mgr->m_arrFrames[visible.first() - 1]->m_pFrame.data());
    // Without a visible frame both sides are 0, as value(0) on an empty list gives a default int.
    QCOMPARE(mgr->GetCurrentFrameWnd() ? mgr->GetCurrentFrameWnd()->m_pFrameInfo->m_nIndex : 0,
             visible.value(0));
}

void TestFrameMgr::nextFrameOfCurrentAsButtonCallback()
{
    CTM1010* mgr = create();
    mgr->StartQuestion();
    auto* button = new CButtonST;
    button->Create(u"ok"_s, 0x50000000, QRect(10, 10, 40, 20), mgr->GetCurrentFrameWnd(), 1001);
    button->m_pfnOnClick = &CFrameMgr::NextFrameOfCurrent;
    // All frames get the callback, hidden ones too, so when the click on frame 1 has no effect
    // below, it is the hiding that stops it and not a missing callback.
    for (CFrameInfo* info : mgr->m_arrFrames)
        info->m_pFrame->m_pfnOnRButtonUp = &CFrameMgr::NextFrameOfCurrent;
    QVERIFY(mgr->m_arrWindows.contains(button));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(mgr->m_nCurFrame, 2);
    // A hidden frame ignores input; the shown one calls its slot.
    QTest::mouseClick(mgr->m_arrFrames[0]->m_pFrame, Qt::RightButton);
    QCOMPARE(mgr->m_nCurFrame, 2);
    QTest::mouseClick(mgr->m_arrFrames[1]->m_pFrame, Qt::RightButton);
    QCOMPARE(mgr->m_nCurFrame, 3);
}

void TestFrameMgr::popupsFollowTheirDialog()
{
    CTM1010* mgr = create();
    mgr->StartQuestion();
    CFrame* frame = mgr->GetCurrentFrameWnd();
    frame->move(30, 40);
    QWidget relative(&m_host), fixed(frame);
    relative.resize(50, 20);
    fixed.resize(30, 10);
    frame->AddRelativePopup(&relative, 500, 400);
    frame->AddPopup(&fixed, 12, 34);
    mgr->RepositionCurrentPopups();
    // A relative popup is a child of the host, so the frame's position is added: 30 + 500 and 40 +
    // 400. The fixed one is a child of the frame and keeps 12, 34.
    QCOMPARE(relative.geometry(), QRect(530, 440, 50, 20));
    QCOMPARE(fixed.geometry(), QRect(12, 34, 30, 10));
    frame->move(0, 2);  // the main window moved the stage
    mgr->RepositionCurrentPopups();
    QCOMPARE(relative.pos(), QPoint(500, 402));
    // A popup whose window went first is passed over.
    frame->m_arrRelativePopups.first()->m_pWnd = nullptr;
    mgr->ShowFrame(0);
    mgr->RepositionCurrentPopups();  // no current frame: nothing
    QCOMPARE(relative.pos(), QPoint(500, 402));
}

void TestFrameMgr::picturesKeptWithoutRecordOrSubject_data()
{
    QTest::addColumn<QString>("record");
    QTest::newRow("record with subject") << u"full"_s;
    QTest::newRow("no record") << u"none"_s;
    QTest::newRow("record without subject") << u"no subject"_s;
}

void TestFrameMgr::picturesKeptWithoutRecordOrSubject()
{
    QFETCH(QString, record);
    CTM* tm = Globals::m_arrTM.first();
    // init() made this record for 1010; with another number the lookup misses it and m_pTM stays
    // null.
    if (record == u"none") tm->m_nID = 999;
    if (record == u"no subject") tm->m_pKM = nullptr;
    CTM1010* mgr = create();
    QCOMPARE(mgr->m_pTM != nullptr, record != u"none");
    CKM* km = Globals::m_pCurrentKM;
    QCOMPARE(km->LoadedPictureCount(), 1);  // the finish panel's
    // The pack's three pictures belong to the manager, apart from the one that the subject holds.
    QCOMPARE(mgr->m_arrImages.size(), 3);
    mgr->StartQuestion();
    mgr->SaveMethod(1, 1);
    mgr->NextFrame();
    mgr->NextFrame();
    // Method 1 saved and the last frame reached leave status 1, even for a record without a
    // subject.
    if (record != u"none") QCOMPARE(tm->m_nStatus, 1);
    // Deleted here and not in cleanup(), while the subject still exists and its picture count can
    // be read.
    m_mgr.reset();
    // The subject keeps its pictures decoded for the next question.
    QCOMPARE(km->LoadedPictureCount(), 1);
    QVERIFY(MsgBox::recorded().isEmpty());
}

QUILLON_TEST_MAIN(TestFrameMgr)
#include "tst_framemgr.moc"
