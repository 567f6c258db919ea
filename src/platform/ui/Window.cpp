/*
 * Carries numbered messages through Qt's event delivery as one private event type, which event()
 * unpacks for OnMessage. Timers live in two hashes that mirror each other: SetTimer and KillTimer
 * look up the caller's id, timerEvent Qt's id, so a change to one must be made in the other.
 */
#include "Window.h"

#include <QCoreApplication>
#include <QTimerEvent>

#include "KeyRouter.h"

namespace {

const QEvent::Type kMessageEvent = QEvent::Type(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(int msg, qintptr w, qintptr l)
        : QEvent(kMessageEvent), nMsg(msg), wParam(w), lParam(l)
    {
    }
    int nMsg;
    qintptr wParam;
    qintptr lParam;
    qintptr result = 0;
};

}  // namespace

Window::Window(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

Window::~Window() = default;

void Window::PostMessage(QObject* target, int nMsg, qintptr wParam, qintptr lParam)
{
    // The event queue takes ownership, so the event must come from the heap; SendMessage keeps its
    // own on the stack to read the result afterwards.
    if (target) QCoreApplication::postEvent(target, new MessageEvent(nMsg, wParam, lParam));
}

qintptr Window::SendMessage(QObject* target, int nMsg, qintptr wParam, qintptr lParam)
{
    if (!target) return 0;
    MessageEvent e(nMsg, wParam, lParam);
    QCoreApplication::sendEvent(target, &e);
    return e.result;
}

void Window::SetTimer(int nID, int nElapse)
{
    // Otherwise the old Qt timer would tick on under this id, out of KillTimer's reach.
    KillTimer(nID);
    const int qtId = startTimer(qMax(nElapse, 10));
    if (qtId == 0) return;
    m_timers.insert(nID, qtId);
    m_qtTimers.insert(qtId, nID);
}

void Window::KillTimer(int nID)
{
    const auto it = m_timers.find(nID);
    if (it == m_timers.end()) return;
    killTimer(it.value());
    m_qtTimers.remove(it.value());
    m_timers.erase(it);
}

void Window::OnTimer(int) {}

qintptr Window::OnMessage(int, qintptr, qintptr)
{
    return 0;
}

bool Window::event(QEvent* e)
{
    if (e->type() == kMessageEvent) {
        // registerEventType gave this number to MessageEvent alone, so the cast holds.
        auto* m = static_cast<MessageEvent*>(e);
        m->result = OnMessage(m->nMsg, m->wParam, m->lParam);
        return true;
    }
    return QWidget::event(e);
}

bool Window::focusNextPrevChild(bool next)
{
    return KeyRouter::FocusNextInScope(this, next) || QWidget::focusNextPrevChild(next);
}

void Window::timerEvent(QTimerEvent* e)
{
    // Timers not started through SetTimer are not in the table and belong to the base class.
    const auto it = m_qtTimers.constFind(e->timerId());
    if (it == m_qtTimers.cend()) {
        QWidget::timerEvent(e);
        return;
    }
    OnTimer(it.value());
}
