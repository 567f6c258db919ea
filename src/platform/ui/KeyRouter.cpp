#include "KeyRouter.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

#include "VirtualKey.h"

namespace {

const char kRouteProperty[] = "_quillon_keyRoute";
const char kTabScopeProperty[] = "_quillon_tabScope";

KeyRouter::Forwarder g_forwarder = nullptr;

// Qt hands a key event on to the parents of a widget that ignores it, and the
// application filter sees it again each time. A routed press is stamped so that
// it is routed once.
constexpr quint64 kStampBase = 0xA5A5'0000'0000'0000ULL;
quint64 g_stamp = kStampBase;

void forward(int vk)
{
    if (g_forwarder) g_forwarder(vk);
}

// Popup menus, and dialogs that did not join the routing themselves (message
// boxes), keep their keys.
bool isRouted(const QWidget* w)
{
    const QWidget* top = w->window();
    if (top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip) return false;
    return !qobject_cast<const QDialog*>(top) || KeyRouter::GetRoute(top) != KeyRouter::None;
}

enum class Outcome { Untouched, LeftToHook, Delivered, Consumed };

// Walks from w up to its window; forwards when `doForward`. Untouched: no
// routed widget took part; LeftToHook: a web view's own hook takes the key.
Outcome walk(QWidget* w, int key, int vk, Qt::KeyboardModifiers mods, bool doForward)
{
    const bool enterEscape = vk == VirtualKey::Enter || vk == VirtualKey::Escape;
    bool forwarded = false;
    for (; w; w = w->parentWidget()) {
        switch (KeyRouter::GetRoute(w)) {
        case KeyRouter::None:
            break;
        case KeyRouter::BrowserHook:
            if (KeyRouter::IsBrowserHookKey(key, mods)) return Outcome::LeftToHook;
            break;
        case KeyRouter::Forward:
            if (doForward) forward(vk);
            forwarded = true;
            if (!enterEscape) return Outcome::Delivered;
            break;
        case KeyRouter::ForwardConsumeEnterEscape:
            if (doForward) forward(vk);
            return enterEscape ? Outcome::Consumed : Outcome::Delivered;
        }
        if (w->isWindow()) break;
    }
    return forwarded ? Outcome::Delivered : Outcome::Untouched;
}

// Qt hands the focus of a widget being hidden along its window's tab chain,
// which may lead out of the question's host into a page of the main window
// (that page would then take Enter). The nearest shown ancestor that keeps
// Enter and Escape (a frame, the exercise player, the test host) takes it
// first. Windows are left to the desktop.
void keepFocusInHost(QWidget* hidden)
{
    if (hidden->isWindow()) return;
    const QWidget* focus = hidden->window()->focusWidget();
    if (!focus || (focus != hidden && !hidden->isAncestorOf(focus))) return;
    for (QWidget* w = hidden->parentWidget(); w; w = w->parentWidget()) {
        if (w->isVisible() && KeyRouter::GetRoute(w) == KeyRouter::ForwardConsumeEnterEscape) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (w->isWindow()) return;
    }
}

// A widget that Tab gives the focus to inside the scope: shown, enabled,
// taking focus by Tab, and not handing it on to a proxy (the proxy is in the
// chain itself).
bool takesTab(const QWidget* scope, const QWidget* w)
{
    return w && w != scope && scope->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
           (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy();
}

}  // namespace

void KeyRouter::SetRoute(QWidget* w, Route route)
{
    w->setProperty(kRouteProperty, int(route));
}

KeyRouter::Route KeyRouter::GetRoute(const QWidget* w)
{
    const QVariant v = w->property(kRouteProperty);
    return v.isValid() ? Route(v.toInt()) : None;
}

bool KeyRouter::IsBrowserHookKey(int key, Qt::KeyboardModifiers modifiers)
{
    return (key >= Qt::Key_F1 && key <= Qt::Key_F12) || (modifiers & Qt::ControlModifier) ||
           key == Qt::Key_Control;
}

void KeyRouter::SetForwarder(Forwarder forwarder)
{
    g_forwarder = forwarder;
}

KeyRouter::Forwarder KeyRouter::GetForwarder()
{
    return g_forwarder;
}

void KeyRouter::SetTabScope(QWidget* w)
{
    w->setProperty(kTabScopeProperty, true);
}

bool KeyRouter::FocusNextInScope(QWidget* from, bool next)
{
    QWidget* scope = from;
    while (scope && !scope->property(kTabScopeProperty).toBool()) {
        if (scope->isWindow()) return false;
        scope = scope->parentWidget();
    }
    if (!scope || !scope->isVisible()) return false;

    // The window's focus chain, from the focus on, in the direction asked,
    // with what lies outside the scope left out.
    QWidget* focus = QApplication::focusWidget();
    QWidget* start = focus && scope->isAncestorOf(focus) ? focus : scope;
    QWidget* w = start;
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
    } while (w != start && !takesTab(scope, w));
    if (!takesTab(scope, w)) return true;  // nothing to go to: the focus stays
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    // Back to the widget that has the focus, the only one there is: taken
    // again, so that a page starts over at its first element (its last, going
    // back) as it does whenever it gets the focus by Tab.
    if (w == focus) w->clearFocus();
    w->setFocus(reason);
    return true;
}

bool KeyRouter::Filter(QObject* receiver, QEvent* e)
{
    if (e->type() == QEvent::Hide && !e->spontaneous() && receiver->isWidgetType()) {
        keepFocusInHost(static_cast<QWidget*>(receiver));
        return false;
    }
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
    if (!receiver->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(receiver);
    if (!isRouted(w)) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    const int vk = VirtualKey::FromQtKey(ke->key(), ke->modifiers());
    if (vk == 0) return false;
    const bool system = VirtualKey::IsSystemKey(ke->key(), ke->modifiers());

    if (e->type() == QEvent::ShortcutOverride) {
        // Claim the key for the widget so that no shortcut turns it into a
        // command; the press itself is routed below.
        const Outcome o =
            system ? Outcome::Consumed : walk(w, ke->key(), vk, ke->modifiers(), false);
        if (o == Outcome::Delivered || o == Outcome::Consumed) {
            ke->accept();
            return true;
        }
        return false;
    }

    if (ke->timestamp() >= kStampBase && ke->timestamp() <= g_stamp) return false;
    ke->setTimestamp(++g_stamp);
    if (system) {
        forward(vk);
        return true;
    }
    return walk(w, ke->key(), vk, ke->modifiers(), true) == Outcome::Consumed;
}
