/*
 * Checks the messages, timers and popup placement of Window and ChildPopup. A Recorder stands in
 * as the window: it keeps each message and timer tick it gets, and the tests compare those lists.
 * Posted messages and ticks arrive only when the event loop runs, so the tests let it run before
 * they look, whereas a sent message is answered within the call. The last test uses plain widgets
 * in a nested layout and compares positions on screen.
 */
#include <QThread>
#include <QtTest>

#include "TestGuard.h"
#include "TestMain.h"
#include "platform/ui/ChildPopup.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowLayer.h"
#include "platform/ui/WindowMessages.h"

namespace {

// The defaulted comparison is what lets QCOMPARE compare whole lists of these.
struct Received {
    int msg;
    qintptr w;
    qintptr l;
    bool operator==(const Received&) const = default;
};

class Recorder : public Window {
public:
    QList<Received> messages;
    QList<int> ticks;

    void OnTimer(int nID) override { ticks.append(nID); }

protected:
    qintptr OnMessage(int nMsg, qintptr wParam, qintptr lParam) override
    {
        messages.append({nMsg, wParam, lParam});
        // A result that depends on both parameters shows that each arrived and that the answer
        // came back: 1 and 2 give 3.
        return wParam + lParam;
    }
};

}  // namespace

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { WindowLayer::Install(); }
    void postIsQueuedAndKeepsOrder();
    void sendReturnsTheHandlersResult();
    void postToDestroyedWindowIsDropped();
    void postFromAnotherThread();
    void timersByID();
    void settingATimerAgainRestartsIt();
    void killingAnUnknownTimerDoesNothing();
    void popupHostAndScreenPlacement();
};

void TestWindow::postIsQueuedAndKeepsOrder()
{
    Recorder w;
    Window::PostMessage(&w, WM_QUESTION_FINISHED, 0, 0);
    Window::PostMessage(&w, WM_EXAM_GOTO_QUESTION, 41, 7);
    // Nothing may have arrived yet: posting only queues, and the handler runs in processEvents.
    QVERIFY(w.messages.isEmpty());
    QCoreApplication::processEvents();
    const QList<Received> expected{{WM_QUESTION_FINISHED, 0, 0}, {WM_EXAM_GOTO_QUESTION, 41, 7}};
    QCOMPARE(w.messages, expected);
}

void TestWindow::sendReturnsTheHandlersResult()
{
    Recorder w;
    QCOMPARE(Window::SendMessage(&w, WM_UPDATE_CHECKED, 1, 2), qintptr(3));
    QCOMPARE(w.messages, (QList<Received>{{WM_UPDATE_CHECKED, 1, 2}}));
    QObject plain;
    // A plain QObject has no OnMessage, so sending to it gives 0.
    QCOMPARE(Window::SendMessage(&plain, WM_UPDATE_CHECKED, 1, 2), qintptr(0));
}

void TestWindow::postToDestroyedWindowIsDropped()
{
    Recorder survivor;
    auto* doomed = new Recorder;
    Window::PostMessage(doomed, WM_QUESTION_FINISHED, 0, 0);
    // Posted after the doomed window's message, so its arrival shows that the queue goes on past
    // the dropped one.
    Window::PostMessage(&survivor, WM_QUESTION_FINISHED, 5, 0);
    delete doomed;
    QCoreApplication::processEvents();
    QCOMPARE(survivor.messages, (QList<Received>{{WM_QUESTION_FINISHED, 5, 0}}));
}

void TestWindow::postFromAnotherThread()
{
    Recorder w;
    QThread* worker = QThread::create([&w] { Window::PostMessage(&w, WM_UPDATE_CHECKED, 1, 0); });
    worker->start();
    // The thread uses w by reference, so it must have finished before w goes out of scope. The
    // message itself is still handled in the thread w lives in.
    QVERIFY(worker->wait(QDeadlineTimer(TestGuard::Left())));
    delete worker;
    GUARDED_COMPARE(w.messages, (QList<Received>{{WM_UPDATE_CHECKED, 1, 0}}));
}

void TestWindow::timersByID()
{
    Recorder w;
    w.SetTimer(IDT_BLINK, 10);
    w.SetTimer(IDT_EXAM_CLOCK, 10);
    GUARDED_VERIFY(w.ticks.count(IDT_BLINK) >= 2 && w.ticks.count(IDT_EXAM_CLOCK) >= 2);
    w.KillTimer(IDT_BLINK);
    QVERIFY(!w.IsTimerRunning(IDT_BLINK));
    QVERIFY(w.IsTimerRunning(IDT_EXAM_CLOCK));
    // Ticks from before the kill would spoil the check for IDT_BLINK below.
    w.ticks.clear();
    // Three ticks of the one left, as many of the killed one as it had.
    GUARDED_VERIFY(w.ticks.count(IDT_EXAM_CLOCK) >= 3);
    QVERIFY(!w.ticks.contains(IDT_BLINK));
}

void TestWindow::settingATimerAgainRestartsIt()
{
    Recorder w;
    w.SetTimer(IDT_SLIDE_DEMO, 60000);
    // If the first period still held, the first tick would come only after a minute.
    w.SetTimer(IDT_SLIDE_DEMO, 10);  // replaces the minute-long period
    GUARDED_VERIFY(w.ticks.count(IDT_SLIDE_DEMO) >= 2);

    // A period of 0 runs at the shortest period (10 ms) instead of without
    // pause: it ticks no more often than a timer of that period started after
    // it (a timer due earlier fires first, however loaded the machine).
    Recorder fast;
    fast.SetTimer(IDT_STEP_TICK, 0);
    Recorder shortest;
    shortest.SetTimer(IDT_STEP_TICK, 10);
    GUARDED_VERIFY(shortest.ticks.count() >= 5);
    // Without this a timer that never ticked would pass the upper limit below.
    QVERIFY(!fast.ticks.isEmpty());
    // The timer set to 0 started first and so may be one tick ahead: with 5 ticks of the other, 6
    // are still right.
    QVERIFY2(fast.ticks.count() <= shortest.ticks.count() + 1,
             qPrintable(QStringLiteral("%1 ticks beside %2")
                            .arg(fast.ticks.count())
                            .arg(shortest.ticks.count())));
}

void TestWindow::killingAnUnknownTimerDoesNothing()
{
    Recorder w;
    w.SetTimer(IDT_BLINK, 10);
    // This ID was never set; the running timer must be left alone.
    w.KillTimer(IDT_DEFERRED_CLICK);
    QVERIFY(w.IsTimerRunning(IDT_BLINK));
    GUARDED_VERIFY(w.ticks.contains(IDT_BLINK));
}

void TestWindow::popupHostAndScreenPlacement()
{
    // Parents are declared before their children, so the children are destroyed first and no
    // parent deletes a widget that lives on the stack.
    Window main;
    main.setGeometry(40, 30, 1017, 688);
    Window host(&main);  // a page of the main window that runs questions
    host.setGeometry(4, 2, 1013, 600);
    ChildPopup::SetPopupHost(&host);
    QWidget frame(&host);
    frame.setGeometry(0, 2, 800, 600);
    QWidget panel(&frame);
    main.show();
    QVERIFY(TestGuard::WindowExposed(&main));

    // The panel lies in the frame, which lies in the host, so the search upwards ends at the host;
    // the host counts as its own. A widget beside it in the main window gets the main window
    // instead.
    QCOMPARE(ChildPopup::HostFor(&panel), &host);
    QCOMPARE(ChildPopup::HostFor(&host), &host);
    QWidget outside(&main);
    QCOMPARE(ChildPopup::HostFor(&outside), &main);

    // A hint window 10, 20 from the frame's corner, as a child of the host.
    QWidget hint(&host);
    const QPoint frameCorner = ChildPopup::ScreenTopLeft(&frame);
    ChildPopup::MoveToScreen(&hint, frameCorner + QPoint(10, 20));
    // The frame sits at (0, 2) in the host, so 10 across and 20 down from its corner is (10, 22)
    // in the host's coordinates.
    QCOMPARE(hint.pos(), QPoint(10, 22));
    QCOMPARE(ChildPopup::ScreenTopLeft(&hint), frameCorner + QPoint(10, 20));

    // It follows the main window without help.
    main.move(140, 130);
    // Measured from the frame's new corner, so it holds wherever the window system really puts the
    // main window.
    QCOMPARE(ChildPopup::ScreenTopLeft(&hint), ChildPopup::ScreenTopLeft(&frame) + QPoint(10, 20));
}

QUILLON_TEST_MAIN(TestWindow)
#include "tst_window.moc"
