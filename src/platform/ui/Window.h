#pragma once

#include <QHash>
#include <QWidget>

// Base of the program's windows: it receives numbered messages with two
// integer parameters and timers by id, each in one handler, as the windows of
// the question run and the front-end expect.
class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~Window() override;

    // Queues the message for the target's OnMessage and returns at once. Any
    // thread may post; a message whose target is destroyed before delivery is
    // dropped. The target must be alive when the message is posted.
    static void PostMessage(QObject* target, int nMsg, qintptr wParam = 0, qintptr lParam = 0);
    // Calls the target's OnMessage now and returns its result (0 for a target
    // that is not a Window).
    static qintptr SendMessage(QObject* target, int nMsg, qintptr wParam = 0, qintptr lParam = 0);

    // Starts timer nID every nElapse ms; setting a running id again restarts
    // it. Periods below 10 ms run at 10 ms, the shortest a timer has here.
    void SetTimer(int nID, int nElapse);
    // Stops timer nID; an id that does not run is ignored.
    void KillTimer(int nID);
    bool IsTimerRunning(int nID) const { return m_timers.contains(nID); }

    // Called for every tick of a timer of this window; callers may also call it
    // directly to run one tick at once.
    virtual void OnTimer(int nID);

protected:
    // Handles a numbered message; the result goes back to SendMessage.
    virtual qintptr OnMessage(int nMsg, qintptr wParam, qintptr lParam);

    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    // Tab stays inside a tab scope (KeyRouter::SetTabScope).
    bool focusNextPrevChild(bool next) override;

private:
    QHash<int, int> m_timers;    // our id -> Qt's timer id
    QHash<int, int> m_qtTimers;  // Qt's timer id -> our id
};
