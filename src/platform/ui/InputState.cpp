#include "InputState.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QWheelEvent>
#include <QWidget>

#include "VirtualKey.h"

namespace {

struct State {
    QPoint cursor;
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons;
    QEvent::Type lastMouse = QEvent::None;
    QSet<int> held;  // VirtualKey numbers
};

State& state()
{
    static State s;
    return s;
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
    switch (vk) {
    case VirtualKey::Control:
        return s.modifiers & Qt::ControlModifier;
    case VirtualKey::Shift:
        return s.modifiers & Qt::ShiftModifier;
    case VirtualKey::Alt:
        return s.modifiers & Qt::AltModifier;
    case VirtualKey::LButton:
        return s.buttons & Qt::LeftButton;
    case VirtualKey::RButton:
        return s.buttons & Qt::RightButton;
    case VirtualKey::MButton:
        return s.buttons & Qt::MiddleButton;
    default:
        return s.held.contains(vk);
    }
}

QEvent::Type InputState::LastMouseEvent()
{
    return state().lastMouse;
}

void InputState::Record(const QEvent* e)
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
        s.lastMouse = e->type();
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
        if (const int vk = VirtualKey::FromQtKey(k->key(), k->modifiers())) {
            if (down)
                s.held.insert(vk);
            else if (!k->isAutoRepeat())
                s.held.remove(vk);
        }
        break;
    }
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
    state() = State();
}
