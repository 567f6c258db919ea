/*
 * Drives lesson frames with synthetic mouse, key and window events and checks what reaches the
 * script slots and how the hint window behaves. Apart from the check of the page text, a test
 * packs a generated frame file into a temporary app folder, has the factory build a frame manager
 * on the shared host window, and starts it. The recording callbacks append to one global list,
 * which the tests compare in order. That list, the global frame pointers and the course model
 * outlive a single test, so setup and teardown reset them around every run.
 */
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QtTest>

#include "AppFixture.h"
#include "QuestionHost.h"
#include "TempAppFolder.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestQuestion.h"
#include "TimerTicks.h"
#include "data/Globals.h"
#include "engine/CButtonST.h"
#include "engine/CFigure.h"
#include "engine/CFrame.h"
#include "engine/CFrameInfo.h"
#include "engine/CFrameMgr.h"
#include "engine/CHelpDlg.h"
#include "engine/CHelpLine.h"
#include "engine/CTMFactory.h"
#include "engine/CreateTM.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/WindowLayer.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlPage.h"

using namespace Qt::StringLiterals;

namespace {

// Adds nothing to the base manager. It exists so that the factory has a concrete class to make for
// question 1030, which leaves the base behaviour as the thing under test.
class CTM1030 : public CFrameMgr {};

// Global because the slots take plain function pointers, which cannot carry a capture. Entries
// stay in call order, and a test with a second phase clears the list itself.
QStringList g_frameCalls;
// One recording callback per mouse slot, each a plain function as the slots take.
template <const char16_t* Name>
int record(CBkDialog*)
{
    g_frameCalls << QString::fromUtf16(Name);
    return 0;
}
// Named arrays, because a string literal cannot be a template argument while an array with static
// storage can.
constexpr char16_t kDown[] = u"down", kUp[] = u"up", kDbl[] = u"dbl", kRDown[] = u"rdown",
                   kRUp[] = u"rup", kMove[] = u"move";
constexpr auto onDown = &record<kDown>;
constexpr auto onUp = &record<kUp>;
constexpr auto onDbl = &record<kDbl>;
constexpr auto onRDown = &record<kRDown>;
constexpr auto onRUp = &record<kRUp>;
constexpr auto onMove = &record<kMove>;
// A left-down step: the next frame shows.
int onDownAndOn(CBkDialog*)
{
    // Recorded before the step, so this entry stands ahead of whatever the next frame records.
    g_frameCalls << u"down, next frame"_s;
    Globals::m_pCurrentFrameMgr->NextFrame();
    return 0;
}
int onKey(int nChar, int nRepCnt, int nFlags)
{
    g_frameCalls << u"key %1 %2 %3"_s.arg(nChar).arg(nRepCnt).arg(nFlags);
    return 0;
}

// Notes the keys that reach a widget.
class FrameKeySpy : public QObject {
public:
    QList<int> keys;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent*>(e)->key();
        // False passes the event on, so the spy watches without changing where a key ends up.
        return false;
    }
};

// Milliseconds. It is set as the application's double-click time and is also the base of the waits
// below, so both must keep using this one constant.
constexpr int kDoubleClick = 150;

}  // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for its namesake. The host window is opened once and shared by all tests, while the folder
// and the manager are new for each row.
class TestFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void clicks_data();
    void clicks();
    void doubleClickSplitAcrossFrames_data();
    void doubleClickSplitAcrossFrames();
    void enterAndEscapeEndAtTheFrame();
    void hintPage();
    void hintWindowSize_data();
    void hintWindowSize();
    void hintShowsWhole_data();
    void hintShowsWhole();
    void hintBelongsToItsFrame();
    void hintPageThatCannotBeWritten();
    void usedMethodTickInItsBrackets();
    void automaticHint();
    void helpButton();

private:
    CFrameMgr* create(const QList<int>& hintLines)
    {
        // Each entry is the number of hint lines of one frame, so {3, 1} gives two frames, the
        // first with three lines.
        return createFrom(TestQuestion::FrameFile(hintLines), int(hintLines.size()));
    }
    CFrameMgr* createFrom(const QByteArray& ini, int frames)
    {
        // Null when the pack cannot be written. The pointer returned otherwise is borrowed: m_mgr
        // owns the manager until the cleanup or the next call.
        if (!TestQuestion::WritePack(*m_app, 1030, ini, TestQuestion::Pictures(frames)))
            return nullptr;
        m_mgr.reset(CreateTM(&m_host, 0, 2, 1, 1030));
        return m_mgr.get();
    }
    // The run's first frame, its hint window made, from a frame file of two
    // frames whose first hint stands at `rect` ("x,y,w,h").
    CFrame* firstFrameWithHint(QByteArray ini, const QByteArray& rect)
    {
        // The generated file places the first hint at 500,400 with no size, and other tests here
        // rely on that position. The text must match exactly, since a replace that finds nothing
        // leaves the default place without any error.
        ini.replace("TISHI_1=500,400,0,0", "TISHI_1=" + rect);
        CFrameMgr* mgr = createFrom(ini, 2);
        if (!mgr) return nullptr;
        mgr->StartQuestion();
        CFrame* frame = mgr->GetCurrentFrameWnd();
        if (frame) frame->CreateHintDlg();
        return frame;
    }
    // Members are destroyed in reverse order: the manager first, then the host window it was built
    // on, then the folder.
    std::unique_ptr<TempAppFolder> m_app;
    QuestionHost m_host;
    std::unique_ptr<CFrameMgr> m_mgr;
};

void TestFrame::initTestCase()
{
    WindowLayer::Install();
    QApplication::setDoubleClickInterval(kDoubleClick);
    // Must come before the first CreateTM call for 1030, which finds the class by this number.
    CTMFactory::Register(1030, &CTMFactory::Make<CTM1030>);
    QVERIFY(m_host.Open());
}

void TestFrame::init()
{
    // Qt Test calls this before every data row too, so each row starts with a new folder, no
    // recorded message boxes and an empty call list.
    m_app = std::make_unique<TempAppFolder>();
    TestQuestion::AddSubject();
    TestQuestion::AddRecord(1030);
    MsgBox::clear();
    g_frameCalls.clear();
}

void TestFrame::cleanup()
{
    // The manager goes first, while the global model and the folder still exist. The two global
    // pointers are then cleared so that the next run does not start with pointers into a destroyed
    // one.
    m_mgr.reset();
    Globals::m_pCurrentFrameMgr = nullptr;
    Globals::m_pCurrentFrame = nullptr;
    Globals::FreeCourseModel();
    m_app.reset();
}

void TestFrame::clicks_data()
{
    QTest::addColumn<bool>("wait");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("atOnce");
    QTest::addColumn<QStringList>("later");  // after the double-click time plus 20 ms
    using S = QStringList;
    QTest::newRow("single click") << false << u"click"_s << S{u"down"_s, u"up"_s} << S{};
    QTest::newRow("double click") << false << u"double"_s
                                  << S{u"down"_s, u"up"_s, u"dbl"_s, u"up"_s} << S{};
    // With clicks held back the release is still reported at once, so "up" comes before its own
    // "down".
    QTest::newRow("held back: single click") << true << u"click"_s << S{u"up"_s} << S{u"down"_s};
    // The double click cancels the press that was waiting: "down" never comes, neither at once nor
    // later.
    QTest::newRow("held back: double click")
        << true << u"double"_s << S{u"up"_s, u"dbl"_s, u"up"_s} << S{};
    // Waiting is switched on here to show that it delays the left button only.
    QTest::newRow("right button") << true << u"right"_s << S{u"rdown"_s, u"rup"_s} << S{};
    QTest::newRow("right double click: the second press has no slot")
        << false << u"right double"_s << S{u"rdown"_s, u"rup"_s, u"rup"_s} << S{};
}

// Sends one gesture to the current frame, compares the calls made at once, then lets the
// double-click time pass and compares again. The second look catches a late call as well as a
// missing one.
void TestFrame::clicks()
{
    QFETCH(bool, wait);
    QFETCH(QString, input);
    QFETCH(QStringList, atOnce);
    QFETCH(QStringList, later);
    CFrameMgr* mgr = create({1, 1});
    mgr->StartQuestion();
    CFrame* frame = mgr->GetCurrentFrameWnd();
    frame->m_bWaitDblClk = wait;
    frame->m_pfnOnLButtonDown = onDown;
    frame->m_pfnOnLButtonUp = onUp;
    frame->m_pfnOnLButtonDblClk = onDbl;
    frame->m_pfnOnRButtonDown = onRDown;
    frame->m_pfnOnRButtonUp = onRUp;

    const QPoint at(100, 120);
    // The row's input text is read from both ends: it starts with "right" for the button and ends
    // with "double" for the gesture, so "right double" sets both.
    const Qt::MouseButton button = input.startsWith(u"right") ? Qt::RightButton : Qt::LeftButton;
    // The press held back comes at the first tick of its timer, set for the
    // double click's time and a little more.
    const TimerTicks held(frame, kDoubleClick + 20);
    QTest::mousePress(frame, button, {}, at);
    QTest::mouseRelease(frame, button, {}, at);
    if (input.endsWith(u"double")) {
        // On a widget, mouseDClick delivers just the double-click event. The first press and
        // release before it and the last release after it therefore have to be sent separately.
        QTest::mouseDClick(frame, button, {}, at);
        QTest::mouseRelease(frame, button, {}, at);
    }
    QCOMPARE(g_frameCalls, atOnce);
    // The timer runs exactly in the rows that expect a later call, so a double click must have
    // stopped it by now.
    QCOMPARE(frame->IsTimerRunning(IDT_DEFERRED_CLICK), !later.isEmpty());
    if (!later.isEmpty()) {
        // For the held single click the list grows from "up" to "up", "down". One tick must be
        // enough, and the timer must stop itself after it.
        GUARDED_COMPARE(g_frameCalls, atOnce + later);
        QCOMPARE(held.ticks, 1);
        QVERIFY(!frame->IsTimerRunning(IDT_DEFERRED_CLICK));
    } else {
        // 150 + 60 = 210 ms, which is past the 170 ms at which a held press would have come.
        QTest::qWait(kDoubleClick + 60);
        QCOMPARE(g_frameCalls, atOnce);
    }
}

void TestFrame::doubleClickSplitAcrossFrames_data()
{
    QTest::addColumn<bool>("wait");  // the second frame holds single clicks back
    QTest::addColumn<QStringList>("calls");
    // One "up" only: the release of the first press calls no slot on either frame, and the one
    // recorded belongs to the second press.
    QTest::newRow("a plain press on the next frame")
        << false << QStringList{u"down, next frame"_s, u"down"_s, u"up"_s};
    QTest::newRow("a press held back there")
        << true << QStringList{u"down, next frame"_s, u"up"_s, u"down"_s};
}

void TestFrame::doubleClickSplitAcrossFrames()
{
    // The first press of a double click takes a step: the second belongs to the
    // frame shown then, as a press of its own, never as its double click.
    QFETCH(bool, wait);
    QFETCH(QStringList, calls);
    CFrameMgr* mgr = create({1, 1, 1});
    mgr->StartQuestion();
    CFrame* first = mgr->GetCurrentFrameWnd();
    // The frame array counts from 0 while m_nCurFrame counts from 1, so index 1 here is the frame
    // that the check below calls 2.
    CFrame* second = mgr->m_arrFrames[1]->m_pFrame;
    first->m_pfnOnLButtonDown = onDownAndOn;
    first->m_pfnOnLButtonUp = onUp;
    first->m_pfnOnLButtonDblClk = onDbl;
    second->m_bWaitDblClk = wait;
    second->m_pfnOnLButtonDown = onDown;
    second->m_pfnOnLButtonUp = onUp;
    second->m_pfnOnLButtonDblClk = onDbl;
    // Sent to the host's window and not to a widget, so that Qt picks the receiver of each press
    // by what is visible at that point. Sent to the first frame, the second press could never
    // reach the other one.
    QTest::mouseDClick(m_host.windowHandle(), Qt::LeftButton, {},
                       first->mapTo(&m_host, QPoint(100, 120)));
    GUARDED_COMPARE(g_frameCalls, calls);
    QCOMPARE(mgr->m_nCurFrame, 2);

    // A hidden frame ignores input.
    g_frameCalls.clear();
    // The first frame still has its slots set, so an empty list shows that being hidden is what
    // stops the calls. The wait afterwards covers a press that might have been held back.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(100, 120));
    QTest::mouseDClick(first, Qt::LeftButton, {}, QPoint(100, 120));
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(100, 120));
    QTest::qWait(kDoubleClick + 60);
    QVERIFY(g_frameCalls.isEmpty());
}

// Follows three keys through the key slot, the frame and the host. Enter and Escape are reported
// to the slot but stop before the frame's event filter. B is reported and reaches the frame, yet
// does not travel up to the host.
void TestFrame::enterAndEscapeEndAtTheFrame()
{
    CFrameMgr* mgr = create({1, 1});
    mgr->StartQuestion();
    mgr->m_pfnOnKeyDown = &onKey;
    CFrame* frame = mgr->GetCurrentFrameWnd();
    frame->m_pfnOnMouseMove = onMove;
    FrameKeySpy hostKeys, frameKeys;
    m_host.installEventFilter(&hostKeys);
    frame->installEventFilter(&frameKeys);
    frame->setFocus();
    QTest::keyClick(frame, Qt::Key_Return);
    QTest::keyClick(frame, Qt::Key_Escape);
    QTest::keyClick(frame, Qt::Key_B);
    // The slot gets Windows key codes and not Qt's: Key_Return arrives as 13, Key_Escape as 27 and
    // B as 66. Repeat count and flags arrive as 0.
    QCOMPARE(g_frameCalls, (QStringList{u"key 13 0 0"_s, u"key 27 0 0"_s, u"key 66 0 0"_s}));
    QCOMPARE(frameKeys.keys, QList<int>{Qt::Key_B});
    QVERIFY(hostKeys.keys.isEmpty());
    QVERIFY(frame->isVisible());

    g_frameCalls.clear();
    QTest::mouseMove(frame, QPoint(10, 10));
    QTest::mouseMove(frame, QPoint(20, 30));
    QVERIFY(!g_frameCalls.isEmpty());
    // Only the kind of call is fixed, not the number, so the test accepts more or fewer reports
    // than the two moves sent.
    QVERIFY(g_frameCalls.count(u"move"_s) == g_frameCalls.size());
    // The host serves later tests, while the spy ends with this function.
    m_host.removeEventFilter(&hostKeys);
}

// Compares the hint page byte for byte, for three lines of which the middle one is marked used.
// Only that line gets the tick picture, in brackets ahead of its line break. The expected text
// goes through the GBK encoder, as the page is not UTF-8.
void TestFrame::hintPage()
{
    CFrameInfo info;
    // The list gets a plain pointer and the returned unique_ptr owns the line, so a, b and c must
    // be kept until the page has been built.
    auto add = [&](const QString& text, bool used) {
        auto* line = new CHelpLine;
        line->m_strText = text;
        line->m_bUsed = used;
        info.m_helpInfo.m_arrLines << line;
        return std::unique_ptr<CHelpLine>(line);
    };
    const auto a = add(u"菜单：文件→关闭"_s, false);
    const auto b = add(u"按钮 ×"_s, true);
    const auto c = add(u"Alt+F4"_s, false);
    const QByteArray style =
        "<style type=\"text/css\">.fixedtd{color:#FF0000;position:relative;top: "
        "expression(tdis.parentElement.parentElement.parentElement.scrollTop)\t\t z-index:1;\t}\t"
        "</style><body  color=\"white\" leftmargin=\"5\" rightmargin=\"5\" topmargin= \"5\" "
        "style=\"font-size:10.0pt;color:red;font-family:宋体;overflow:hidden; border-width=0;   "
        "border-style:none\" >";
    // Counts characters, not bytes: the two Chinese characters of the font name take six bytes in
    // UTF-8. A slip in the spacing of the long literal shows here, before the page is compared.
    QCOMPARE(QString::fromUtf8(style).size(), 332);
    const QByteArray expected =
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head></head>" +
        Gbk::encode(QString::fromUtf8(style)) +
        Gbk::encode(
            u"菜单：文件→关闭<BR>按钮 ×(<img height = 16px src=\"img/img_r.png\">)<BR>"
            "Alt+F4<BR></body></html>"_s);
    QCOMPARE(CHelpDlg::HintPage(info.m_helpInfo), expected);
    QVERIFY(!expected.contains('\n'));
}

void TestFrame::hintWindowSize_data()
{
    QTest::addColumn<QByteArray>("rect");
    QTest::addColumn<int>("width");  // 0: measured
    QTest::addColumn<int>("height");
    // Three lines give 3 * 17 + 25 = 76. The two rows after it expect the same height, because a
    // size counts only when width and height are both given.
    QTest::newRow("no size: 17 pixels a line and 25") << QByteArray("0,0,0,0") << 0 << 76;
    QTest::newRow("a width alone does not count") << QByteArray("10,20,300,0") << 0 << 76;
    QTest::newRow("a height alone does not count") << QByteArray("10,20,0,90") << 0 << 76;
    QTest::newRow("both count") << QByteArray("10,20,300,90") << 300 << 90;
}

void TestFrame::hintWindowSize()
{
    QFETCH(QByteArray, rect);
    QFETCH(int, width);
    QFETCH(int, height);
    QByteArray ini = TestQuestion::FrameFile({3, 1});
    // Replaces the second line of frame 1, so the test knows which text is the longest and can
    // measure it itself.
    ini.replace("method 1.2", "a much longer second line that sets the width");
    CFrame* frame = firstFrameWithHint(ini, rect);
    QVERIFY(frame && frame->m_pHintDlg);
    CHelpDlg* hint = frame->m_pHintDlg;
    QCOMPARE(frame->CreateHintDlg(), hint);  // one per frame
    QVERIFY(hint->isHidden());
    // A window of its own, that belongs to the host.
    QVERIFY(hint->isWindow());
    QCOMPARE(hint->parentWidget(), &m_host);
    QCOMPARE(hint->height(), height);
    if (width) {
        QCOMPARE(hint->width(), width);
    } else {
        // Wide enough for the longest line, whatever the font.
        const int text = hint->m_browser->fontMetrics().horizontalAdvance(
            u"a much longer second line that sets the width"_s);
        // The upper bound matters as much as the lower: a fixed, generous width would pass the
        // first check but not the second.
        QVERIFY2(hint->width() > text && hint->width() < text + 80,
                 qPrintable(u"%1 for %2"_s.arg(hint->width()).arg(text)));
    }
    // The first two numbers are a place within the frame, "10,20,300,90" giving 10,20. The hint is
    // a top-level window, so its position has to be compared in screen coordinates.
    const QList<int> xy{rect.split(',')[0].toInt(), rect.split(',')[1].toInt()};
    QCOMPARE(hint->pos(), frame->mapToGlobal(QPoint(xy[0], xy[1])));
    QCOMPARE(hint->m_browser->geometry(), hint->rect());
    QVERIFY(hint->m_browser->toPlainText().contains(u"a much longer second line"_s));
}

void TestFrame::hintShowsWhole_data()
{
    QTest::addColumn<QPoint>("at");  // where the frame file places it
    QTest::addColumn<int>("lines");
    QTest::newRow("within the host") << QPoint(500, 400) << 3;
    // Five lines make the window 5 * 17 + 25 = 110 pixels high, so from y = 550 it reaches down to
    // 660.
    QTest::newRow("past the host's bottom edge") << QPoint(700, 550) << 5;
    QTest::newRow("past its right edge") << QPoint(950, 100) << 2;
}

// A hint shows all its lines wherever its frame file places it, past the
// edges of the player too, at the frame's corner plus its place on the
// screen.
void TestFrame::hintShowsWhole()
{
    QFETCH(QPoint, at);
    QFETCH(int, lines);
    CFrame* frame =
        firstFrameWithHint(TestQuestion::FrameFile({lines, 1}),
                           QByteArray::number(at.x()) + ',' + QByteArray::number(at.y()) + ",0,0");
    QVERIFY(frame && frame->m_pHintDlg);
    CHelpDlg* hint = frame->m_pHintDlg;
    // Creating the hint leaves it hidden; this call shows it.
    frame->StartHint();
    QVERIFY(hint->isVisible());
    // The window must be on the screen before the visible region below is read.
    QVERIFY(TestGuard::WindowExposed(hint));
    QCOMPARE(hint->mapToGlobal(QPoint(0, 0)), frame->mapToGlobal(at));
    // Each line where it is laid out is on the screen, nothing over it.
    const QTextDocument* doc = hint->m_browser->document();
    // In viewport coordinates. They match the document's coordinates used for the lines only while
    // the text is not scrolled.
    const QRegion shown = hint->m_browser->viewport()->visibleRegion();
    QStringList seen, cut;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // A layout gives its lines relative to their own block, so each needs the block's origin
        // added.
        const QPointF origin = doc->documentLayout()->blockBoundingRect(block).topLeft();
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QString text = block.text().mid(line.textStart(), line.textLength()).trimmed();
            if (text.isEmpty()) continue;
            seen << text;
            // Whatever remains of the line's rectangle after the visible region is taken away is
            // hidden. One uncovered pixel row is enough to list the line as cut.
            if (!(QRegion(line.rect().translated(origin).toAlignedRect()) - shown).isEmpty())
                cut << text;
        }
    }
    // Also rules out wrapping, since a hint line broken in two would be counted twice.
    QCOMPARE(seen.size(), lines);
    QVERIFY2(cut.isEmpty(), qPrintable(u"cut: "_s + cut.join(u", "_s)));
}

// The hint, a window of its own, goes with its frame as a child would: hidden
// while the host is, shown again with it, and moved where it moves.
void TestFrame::hintBelongsToItsFrame()
{
    CFrameMgr* mgr = create({3, 1});
    mgr->StartQuestion();
    CFrame* frame = mgr->GetCurrentFrameWnd();
    CHelpDlg* hint = frame->CreateHintDlg();
    frame->StartHint();
    QVERIFY(hint->isVisible());
    const QPoint home = m_host.pos();
    // A failed check returns from the function at once. The guard still puts the shared host back,
    // so later tests find it visible and in its old place.
    const auto restore = qScopeGuard([&] {
        m_host.move(home);
        m_host.show();
    });
    m_host.hide();
    QVERIFY(!hint->isVisible());
    m_host.show();
    QVERIFY(hint->isVisible());
    m_host.move(home + QPoint(40, 30));
    // 500,400 is the place in the generated frame file. The hint must have followed the host's
    // move without being shown anew.
    QCOMPARE(hint->pos(), frame->mapToGlobal(QPoint(500, 400)));
    // Put away while the host is hidden: not shown again with it.
    m_host.hide();
    frame->PutHintAway();
    m_host.show();
    QVERIFY(hint->isHidden());
}

void TestFrame::hintPageThatCannotBeWritten()
{
    // The failure is reported once and then kept quiet, as the last check shows. The reset makes
    // this test get its message whatever ran before it.
    HtmlPage::resetTold();
    CFrameMgr* mgr = create({2, 1});
    mgr->StartQuestion();
    // A data folder that is a file cannot take the page.
    QVERIFY(QDir(m_app->file(u"pf_blue"_s)).removeRecursively());
    m_app->put(u"pf_blue"_s, "a file");
    CFrame* frame = mgr->GetCurrentFrameWnd();
    CHelpDlg* hint = frame->CreateHintDlg();
    QVERIFY(hint);
    // Exactly one box, although the hint itself is still created.
    QCOMPARE(MsgBox::recorded().size(), 1);
    // The message names the file and the reason.
    QCOMPARE(MsgBox::recorded().first().text,
             u"文件创建失败!\n文件：%1\n原因：路径中有一项不是文件夹"_s.arg(
                 m_app->file(u"pf_blue/.help1.htm"_s)));
    // The hint shows all the same, sized for its lines, beside its frame,
    // and again when it is shown after being put away.
    QCOMPARE(hint->height(), 2 * 17 + 25);
    QVERIFY(!frame->m_arrRelativePopups.isEmpty());
    QVERIFY(hint->m_browser->toPlainText().contains(u"method 1.2"_s));
    frame->StartHint();
    QVERIFY(hint->m_browser->toPlainText().contains(u"method 1.2"_s));
    frame->PutHintAway();
    // The next frame's page fails for the same reason: the learner knows.
    mgr->NextFrame();
    CHelpDlg* next = mgr->GetCurrentFrameWnd()->CreateHintDlg();
    QVERIFY(next && next->m_browser->toPlainText().contains(u"method 2.1"_s));
    QCOMPARE(MsgBox::recorded().size(), 1);
}

void TestFrame::usedMethodTickInItsBrackets()
{
    QDir(m_app->file(u"pf_blue/img"_s)).mkpath(u"."_s);
    // QFile::copy does not overwrite, so a picture already there would make the copy fail.
    QFile::remove(m_app->file(u"pf_blue/img/img_r.png"_s));
    QVERIFY(QFile::copy(AppFixture::SourceDir() + u"/resources/img/img_r.png"_s,
                        m_app->file(u"pf_blue/img/img_r.png"_s)));
    CFrameMgr* mgr = create({3, 1});
    mgr->StartQuestion();
    // The second line and the last one were used.
    const QList<CHelpLine*>& lines = mgr->m_arrFrames[0]->m_helpInfo.m_arrLines;
    // Marked before the hint is created, because its page is built from these lines.
    lines[1]->m_bUsed = 1;
    lines[2]->m_bUsed = 1;
    CHelpDlg* hint = mgr->GetCurrentFrameWnd()->CreateHintDlg();
    hint->show();
    QVERIFY(TestGuard::WindowExposed(hint));

    // Where each tick is laid out: between the brackets of its own line.
    const QTextDocument* doc = hint->m_browser->document();
    QList<QRect> expected;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QPointF origin = doc->documentLayout()->blockBoundingRect(block).topLeft();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            const int at = fragment.position() - block.position();
            // A text document holds an image as the single character U+FFFC. The three characters
            // around that position must therefore be the opening bracket, the picture and the
            // closing bracket.
            QCOMPARE(block.text().mid(at - 1, 3), u"(\uFFFC)"_s);
            const QTextLine line = block.layout()->lineForTextPosition(at);
            // The box runs from the cursor position before the picture to the one after it, over
            // the full height of the line, shifted by the block's origin.
            const QRectF box(origin.x() + line.cursorToX(at), origin.y() + line.y(),
                             line.cursorToX(at + 1) - line.cursorToX(at), line.height());
            expected << box.toAlignedRect();
        }
    }
    QCOMPARE(expected.size(), 2);
    // The picture drawn: its green pixels, within the box of each tick.
    const QImage shot = hint->m_browser->viewport()->grab().toImage();
    QList<QRect> drawn;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Keeps pixels in which green leads red by at least 60 and blue by at least 30. White
            // (255, 255, 255) and the red of the text (255, 0, 0) both drop out.
            if (c.green() < c.red() + 60 || c.green() < c.blue() + 30) continue;
            // Groups the pixels into one rectangle per tick. A pixel within 3 pixels of a
            // rectangle found so far enlarges it, and one further away starts a new one, so gaps
            // inside a tick do not split it.
            const auto near = std::find_if(drawn.begin(), drawn.end(), [&](const QRect& r) {
                return r.adjusted(-3, -3, 3, 3).contains(x, y);
            });
            if (near == drawn.end())
                drawn << QRect(x, y, 1, 1);
            else
                *near |= QRect(x, y, 1, 1);
        }
    }
    QCOMPARE(drawn.size(), 2);
    // The last line's tick stays inside the window.
    QVERIFY(expected[1].bottom() < shot.height());
    // The lists pair up by index: one follows the document and the other the scan from the top
    // down, so both have the upper tick first. One pixel of slack allows for rounding.
    for (int i = 0; i < 2; ++i)
        QVERIFY2(expected[i].adjusted(-1, -1, 1, 1).contains(drawn[i]),
                 qPrintable(u"tick %1 drawn at %2,%3 %4x%5, its place %6,%7 %8x%9"_s.arg(i)
                                .arg(drawn[i].x())
                                .arg(drawn[i].y())
                                .arg(drawn[i].width())
                                .arg(drawn[i].height())
                                .arg(expected[i].x())
                                .arg(expected[i].y())
                                .arg(expected[i].width())
                                .arg(expected[i].height())));
}

// With automatic help on, follows the hint through a run of four frames: shown on the first,
// absent on the second for lack of lines, present on the third, absent on the last although it has
// a line, and back on return to the first.
void TestFrame::automaticHint()
{
    CFrameMgr* mgr = create({2, 0, 1, 1});
    mgr->m_bAutoHelp = 1;
    mgr->m_pfnOnKeyDown = &onKey;
    CFrame* first = mgr->m_arrFrames[0]->m_pFrame;
    // The result is not kept because the new figure enters itself in the manager's object list,
    // from whose end the next line takes it.
    new CFigure(10, 20, 110, 70, MakeColorRef(255, 0, 0));
    first->m_arrFigures << static_cast<CFigure*>(mgr->m_arrObjects.last());
    mgr->StartQuestion();
    CHelpDlg* hint = first->m_pHintDlg;
    QVERIFY(hint);
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->pos(), first->mapToGlobal(QPoint(500, 400)));
    QVERIFY(first->IsTimerRunning(IDT_BLINK));
    QCOMPARE(first->m_bBlinkOn, 1);  // one step at once
    // Stays 0 although the window is visible: the automatic hint does not set this flag, while the
    // help button does.
    QCOMPARE(first->m_bHintShown, 0);
    // Waits for two more timer steps, off and then on again, which shows that the blinking
    // repeats.
    GUARDED_COMPARE(first->m_bBlinkOn, 0);
    GUARDED_COMPARE(first->m_bBlinkOn, 1);

    // Enter in the hint window reaches the script once and closes nothing.
    hint->m_browser->setFocus();
    QTest::keyClick(hint->m_browser, Qt::Key_Return);
    QCOMPARE(g_frameCalls, QStringList{u"key 13 0 0"_s});
    QVERIFY(hint->isVisible());

    // Leaving the frame puts the hint away.
    mgr->NextFrame();
    QVERIFY(hint->isHidden());
    QVERIFY(!first->IsTimerRunning(IDT_BLINK));
    QCOMPARE(first->m_bBlinkOn, 0);
    // A frame without hint lines has no hint window and does not blink.
    CFrame* second = mgr->GetCurrentFrameWnd();
    QVERIFY(!second->m_pHintDlg);
    QVERIFY(!second->IsTimerRunning(IDT_BLINK));
    mgr->NextFrame();
    QVERIFY(mgr->GetCurrentFrameWnd()->m_pHintDlg);
    // The last frame shows none.
    mgr->NextFrame();
    QCOMPARE(mgr->m_nCurFrame, 4);
    QVERIFY(!mgr->GetCurrentFrameWnd()->m_pHintDlg);
    QVERIFY(!mgr->GetCurrentFrameWnd()->IsTimerRunning(IDT_BLINK));
    // Back on frame 1 the same window shows again.
    mgr->ShowFrame(1);
    // Leaving a frame hides its hint without destroying it, so the pointer taken at the start is
    // still the frame's window.
    QCOMPARE(first->m_pHintDlg.data(), hint);
    QVERIFY(hint->isVisible());
}

// Checks how the help button is wired, then calls its handlers directly. Showing sets the flag,
// opens the hint and starts the blinking; hiding undoes all three.
void TestFrame::helpButton()
{
    CFrameMgr* mgr = create({1, 1});
    mgr->StartQuestion();
    CFrame* frame = mgr->GetCurrentFrameWnd();
    frame->CreateHintDlg();
    frame->CreateHelpButton();
    QVERIFY(frame->m_pHelpButton);
    QCOMPARE(frame->m_pHelpButton->pos(), QPoint(720, 500));
    QVERIFY(frame->m_pHelpButton->isVisibleTo(frame));  // the script asked for it
    // Click and hover share one handler, and leaving the button hides the hint again.
    QVERIFY(frame->m_pHelpButton->m_pfnOnClick == &CFrame::ShowHint);
    QVERIFY(frame->m_pHelpButton->m_pfnOnHover == &CFrame::ShowHint);
    QVERIFY(frame->m_pHelpButton->m_pfnOnLeave == &CFrame::HideHint);
    CFrame::ShowHint(frame->m_pHelpButton);
    QCOMPARE(frame->m_bHintShown, 1);
    QVERIFY(frame->m_pHintDlg->isVisible());
    QVERIFY(frame->IsTimerRunning(IDT_BLINK));
    // No button is passed, so the handler has to find the frame to act on without one.
    CFrame::HideHint(nullptr);
    QCOMPARE(frame->m_bHintShown, 0);
    QVERIFY(frame->m_pHintDlg->isHidden());
    QVERIFY(!frame->IsTimerRunning(IDT_BLINK));
}

// The moc file is included below because a class with Q_OBJECT is declared in this source file and
// not in a header.
QUILLON_TEST_MAIN(TestFrame)
#include "tst_frame.moc"
