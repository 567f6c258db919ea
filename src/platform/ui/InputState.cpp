#include "InputState.h"

#include <QEnterEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include "VirtualKey.h"

namespace {

using From = QPointer<QWindow>;

struct State {
    QPoint cursor;
    Qt::KeyboardModifiers modifiers;
    From modifiersFrom;  // the window of the event that reported them
    Qt::MouseButtons buttons;
    From buttonsFrom;
    QEvent::Type lastMouse = QEvent::None;
    quint64 moves = 0;
    QHash<int, From> held;   // VirtualKey numbers, each with the window its press went to
    QList<int> heldBesides;  // WithKeysHeld's
};

State& state()
{
    static State s;
    return s;
}

// The window an input event was delivered to: Qt hands it to the window
// first, then to the widget inside it.
QWindow* windowOf(const QObject* receiver)
{
    if (auto* window = qobject_cast<QWindow*>(const_cast<QObject*>(receiver))) return window;
    if (receiver && receiver->isWidgetType())
        return static_cast<const QWidget*>(receiver)->window()->windowHandle();
    return nullptr;
}

// The release of a key or button goes to the window that took its press (X
// reports a key to the window that has the focus, a button to the window it
// was pressed in). Once that window is hidden or gone the release may never
// come: the window system sends it to a window that no longer exists (a
// message box that Enter closed), or Qt drops it (a window blocked by a modal
// box). Whatever was pressed there counts as let go.
bool stillReachable(const From& from)
{
    return from && from->isVisible();
}

void letGo(State& s, const QWindow* window)
{
    for (auto it = s.held.begin(); it != s.held.end();)
        it = (!it.value() || it.value() == window) ? s.held.erase(it) : std::next(it);
    if (!s.modifiersFrom || s.modifiersFrom == window) s.modifiers = {};
    if (!s.buttonsFrom || s.buttonsFrom == window) s.buttons = {};
}

}  // namespace

QPoint InputState::CursorPos()
{
    return state().cursor;
}

QPoint InputState::CursorPos(const QWidget* client)
{
    return client ? client->mapFromGlobal(state().cursor) : state().cursor;
}

bool InputState::IsKeyDown(int vk)
{
    const State& s = state();
    if (s.heldBesides.contains(vk)) return true;
    switch (vk) {
    case VirtualKey::Control:
        return stillReachable(s.modifiersFrom) && (s.modifiers & Qt::ControlModifier);
    case VirtualKey::Shift:
        return stillReachable(s.modifiersFrom) && (s.modifiers & Qt::ShiftModifier);
    case VirtualKey::Alt:
        return stillReachable(s.modifiersFrom) && (s.modifiers & Qt::AltModifier);
    case VirtualKey::LButton:
        return stillReachable(s.buttonsFrom) && (s.buttons & Qt::LeftButton);
    case VirtualKey::RButton:
        return stillReachable(s.buttonsFrom) && (s.buttons & Qt::RightButton);
    case VirtualKey::MButton:
        return stillReachable(s.buttonsFrom) && (s.buttons & Qt::MiddleButton);
    default: {
        const auto it = s.held.constFind(vk);
        return it != s.held.cend() && stillReachable(it.value());
    }
    }
}

QEvent::Type InputState::LastMouseEvent()
{
    return state().lastMouse;
}

quint64 InputState::MouseMoves()
{
    return state().moves;
}

void InputState::WithKeysHeld(const QList<int>& vks, const std::function<void()>& f)
{
    QList<int>& besides = state().heldBesides;
    const QList<int> before = besides;
    besides += vks;
    const auto restore = qScopeGuard([&] { state().heldBesides = before; });
    f();
}

void InputState::Record(const QObject* receiver, const QEvent* e)
{
    State& s = state();
    switch (e->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto* m = static_cast<const QMouseEvent*>(e);
        s.cursor = m->globalPosition().toPoint();
        s.buttons = m->buttons();
        s.modifiers = m->modifiers();
        s.buttonsFrom = s.modifiersFrom = windowOf(receiver);
        s.lastMouse = e->type();
        if (e->type() == QEvent::MouseMove) ++s.moves;
        break;
    }
    case QEvent::Enter:
        s.cursor = static_cast<const QEnterEvent*>(e)->globalPosition().toPoint();
        break;
    case QEvent::Wheel: {
        const auto* w = static_cast<const QWheelEvent*>(e);
        s.cursor = w->globalPosition().toPoint();
        s.buttons = w->buttons();
        s.modifiers = w->modifiers();
        s.buttonsFrom = s.modifiersFrom = windowOf(receiver);
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // The learner's keys come from the window system. A key sent on by
        // the program is a copy of one recorded already: a web view hands the
        // keys its page left alone back to its parents once the page has seen
        // them, which may be after the key was let go or pressed again.
        if (!e->spontaneous()) break;
        const auto* k = static_cast<const QKeyEvent*>(e);
        Qt::KeyboardModifiers mods = k->modifiers();
        // The press and release of a modifier key itself settle its state,
        // whatever the platform reports alongside.
        const bool down = e->type() == QEvent::KeyPress;
        const auto apply = [&](Qt::KeyboardModifier m) { mods.setFlag(m, down); };
        switch (k->key()) {
        case Qt::Key_Control:
            apply(Qt::ControlModifier);
            break;
        case Qt::Key_Shift:
            apply(Qt::ShiftModifier);
            break;
        case Qt::Key_Alt:
            apply(Qt::AltModifier);
            break;
        default:
            break;
        }
        s.modifiers = mods;
        s.modifiersFrom = windowOf(receiver);
        if (const int vk = VirtualKey::FromQtKey(k->key(), k->modifiers())) {
            if (down)
                s.held.insert(vk, windowOf(receiver));
            else if (!k->isAutoRepeat())
                s.held.remove(vk);
        }
        break;
    }
    case QEvent::Hide:
    case QEvent::WindowBlocked:
        // A window hidden, or blocked by a modal box, no longer gets the
        // releases of what was pressed in it.
        if (qobject_cast<const QWindow*>(receiver)) letGo(s, static_cast<const QWindow*>(receiver));
        break;
    case QEvent::ApplicationStateChange:
        // Keys let go while another application has the focus send us no release.
        if (static_cast<const QApplicationStateChangeEvent*>(e)->applicationState() !=
            Qt::ApplicationActive) {
            s.held.clear();
            s.modifiers = {};
        }
        break;
    default:
        break;
    }
}

void InputState::Reset()
{
    // The count of moves only grows, so that a count taken before stays apart.
    const quint64 moves = state().moves;
    state() = State();
    state().moves = moves;
}
