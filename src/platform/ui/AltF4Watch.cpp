/*
 * Recognises window close requests that come from Alt+F4 and hands them to a callback instead of
 * to Qt. A native event filter on Qt's own X connection records F4 presses from raw key events,
 * then tries to pair each WM_DELETE_WINDOW message with one of them. A paired message for a
 * guarded window is withheld and its callback queued; other close requests go on to Qt. Key maps,
 * atoms and the extension version are asked for without waiting and collected as later events
 * arrive, so nothing is recognised until those replies are in. The guarded windows and the claim
 * time live outside the filter and can be set before Install.
 */
#include "AltF4Watch.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <bitset>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <utility>

namespace {

constexpr xcb_keysym_t kF4 = 0xffc1;
// The row of Mod1 in the modifier mapping, after Shift, Lock and Control.
constexpr int kMod1 = 3;  // the modifier window managers mean by Alt
constexpr std::size_t kPressesKept = 16;

// X times wrap around after 49 days; they are compared by their difference.
bool notBefore(xcb_timestamp_t a, xcb_timestamp_t b)
{
    // Unsigned subtraction absorbs the wrap: a = 5 and b = 0xfffffffb differ by 10, so a is the
    // later. This holds while the two are less than half the range apart, about 24 days.
    return qint32(a - b) >= 0;
}

std::chrono::milliseconds g_claim = AltF4Watch::kClaim;

// A press of F4 with Alt down while a window of the program had the focus.
struct Press {
    xcb_timestamp_t pressed = 0;
    // Means something only once held is false, as does heardReleased.
    xcb_timestamp_t released = 0;
    // When the program heard of the release, for close requests with no time.
    std::chrono::steady_clock::time_point heardReleased{};
    bool held = true;
    bool answered = false;        // a close request took it
    bool reachedProgram = false;  // the program got it as a key: no window manager took it
    bool superseded = false;      // another key or a mouse button was pressed since
};

// The pointer clears itself when the widget is destroyed; such entries are skipped until Guard
// next removes them.
struct Guarded {
    QPointer<QWidget> window;
    std::function<void()> onAltF4;
};

QList<Guarded>& guarded()
{
    static QList<Guarded> list;
    return list;
}

// A reply asked for without waiting, taken once the X server has sent it.
template <typename Reply>
Reply* takeReply(xcb_connection_t* c, unsigned int& sequence)
{
    // Zero means that no reply is awaited. The caller frees what is returned.
    if (sequence == 0) return nullptr;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Not here yet: the sequence is kept, so the next event polls again.
    if (!xcb_poll_for_reply(c, sequence, &reply, &error)) return nullptr;
    // Settled, by a reply or by an error, in which case null is returned; the same sequence must
    // not be polled twice.
    sequence = 0;
    std::free(error);
    return static_cast<Reply*>(reply);
}

class Watch : public QAbstractNativeEventFilter {
public:
    Watch(xcb_connection_t* c, uint8_t xiOpcode) : m_c(c), m_xi(xiOpcode)
    {
        // The version Qt announced for the connection stays (a request never
        // lowers it); the answer says whether raw events pass a grab (2.1).
        m_askVersion = xcb_input_xi_query_version(c, 2, 2).sequence;
        // The request reads the mask bits straight after the head, whose length of 1 counts 32-bit
        // words.
        struct {
            xcb_input_event_mask_t head;
            uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
               XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                   XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
        // Raw events are delivered to root windows only, hence a selection on the root of each
        // screen.
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
            xcb_input_xi_select_events(c, it.data->root, 1, &mask.head);
        m_askProtocols = xcb_intern_atom(c, 0, 12, "WM_PROTOCOLS").sequence;
        m_askDelete = xcb_intern_atom(c, 0, 16, "WM_DELETE_WINDOW").sequence;
        // Its flush also sends the requests queued above.
        askKeys();
        // Focus events tell of changes only, so the starting state has to come from Qt.
        m_focused = QGuiApplication::focusWindow() != nullptr;
    }

    bool Active() const { return m_version; }
    bool AltHeld() const { return m_version && m_altDown.any(); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        // Before the event is looked at, so that it is judged by the newest key maps and atoms.
        takeReplies();
        auto* e = static_cast<xcb_generic_event_t*>(message);
        // Events another client sent (the top bit) count only as close requests.
        const bool sent = e->response_type & 0x80;
        switch (e->response_type & 0x7f) {
        case XCB_GE_GENERIC:
            return raw(reinterpret_cast<const xcb_input_raw_key_press_event_t*>(e));
        case XCB_KEY_PRESS:
            if (!sent) reachedProgram(reinterpret_cast<const xcb_key_press_event_t*>(e));
            return false;
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT:
            if (!sent) focus(reinterpret_cast<const xcb_focus_in_event_t*>(e));
            return false;
        case XCB_MAPPING_NOTIFY:
            if (!sent) askKeys();
            return false;
        case XCB_CLIENT_MESSAGE:
            return closeRequest(reinterpret_cast<const xcb_client_message_event_t*>(e));
        default:
            return false;
        }
    }

private:
    void askKeys()
    {
        // A mapping changed again before the last answers came: only the new
        // ones count.
        for (unsigned int* asked : {&m_askKeyboard, &m_askModifiers})
            if (*asked) xcb_discard_reply(m_c, std::exchange(*asked, 0));
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        m_minKey = setup->min_keycode;
        m_askKeyboard = xcb_get_keyboard_mapping(m_c, setup->min_keycode,
                                                 setup->max_keycode - setup->min_keycode + 1)
                            .sequence;
        m_askModifiers = xcb_get_modifier_mapping(m_c).sequence;
        // Nothing here blocks on the replies, so the requests have to be pushed out explicitly.
        xcb_flush(m_c);
    }

    void takeReplies()
    {
        if (auto* r = takeReply<xcb_input_xi_query_version_reply_t>(m_c, m_askVersion)) {
            m_version = r->major_version > 2 || (r->major_version == 2 && r->minor_version >= 1);
            std::free(r);
        }
        if (auto* r = takeReply<xcb_intern_atom_reply_t>(m_c, m_askProtocols)) {
            m_protocols = r->atom;
            std::free(r);
        }
        if (auto* r = takeReply<xcb_intern_atom_reply_t>(m_c, m_askDelete)) {
            m_delete = r->atom;
            std::free(r);
        }
        if (auto* r = takeReply<xcb_get_keyboard_mapping_reply_t>(m_c, m_askKeyboard)) {
            m_f4.reset();
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
            const int perKey = r->keysyms_per_keycode;
            // The length counts keysyms, not keys: 1736 of them at 7 per key are 248 keys.
            const int count = perKey ? xcb_get_keyboard_mapping_keysyms_length(r) / perKey : 0;
            // Entry k belongs to keycode m_minKey + k, which must stay inside the 256 bits. Only a
            // key's first keysym counts, the one without modifiers.
            for (int k = 0; k < count && m_minKey + k < 256; ++k)
                if (syms[k * perKey] == kF4) m_f4.set(m_minKey + k);
            std::free(r);
        }
        if (auto* r = takeReply<xcb_get_modifier_mapping_reply_t>(m_c, m_askModifiers)) {
            m_alt.reset();
            const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(r);
            const int perModifier = r->keycodes_per_modifier;
            // Eight rows of perModifier keycodes each: with 2 per row, Mod1 has entries 6 and 7. A
            // zero entry is an unused slot.
            if (xcb_get_modifier_mapping_keycodes_length(r) >= 8 * perModifier)
                for (int i = 0; i < perModifier; ++i)
                    if (const xcb_keycode_t k = keys[kMod1 * perModifier + i]) m_alt.set(k);
            std::free(r);
        }
    }

    bool raw(const xcb_input_raw_key_press_event_t* e)
    {
        // Events of other extensions belong to Qt and pass on; the raw ones selected here stop in
        // this filter.
        if (e->extension != m_xi) return false;
        const bool press = e->event_type == XCB_INPUT_RAW_KEY_PRESS;
        if (e->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
            supersede();
            return true;
        }
        if (!press && e->event_type != XCB_INPUT_RAW_KEY_RELEASE) return false;
        // A repeat is part of the press already recorded, and must neither add another nor
        // supersede it. Larger key numbers would index past the bitsets.
        if (e->detail > 255 || (e->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT)) return true;
        const auto key = std::size_t(e->detail);
        // Tested first, so that pressing Alt never supersedes a press. Each Alt key has its own
        // bit: with both down, releasing one still leaves Alt held.
        if (m_alt[key]) {
            m_altDown.set(key, press);
        } else if (!press) {
            // Alt is not asked for here, since it may be let go before F4.
            if (m_f4[key])
                for (Press& p : m_presses)
                    if (p.held) {
                        p.held = false;
                        p.released = e->time;
                        p.heardReleased = std::chrono::steady_clock::now();
                    }
        } else if (m_f4[key] && m_altDown.any() && m_focused) {
            // Earlier presses are not superseded by another Alt+F4, so each can still claim a
            // request of its own.
            m_presses.push_back({e->time});
            if (m_presses.size() > kPressesKept) m_presses.pop_front();
        } else {
            supersede();
        }
        return true;
    }

    void supersede()
    {
        // Only the second search in pair() heeds this; a request whose time falls within the press
        // still matches it.
        for (Press& p : m_presses) p.superseded = true;
    }

    // The raw event of a key comes before the key itself: a press the window
    // manager did not take reaches the program with the same time.
    void reachedProgram(const xcb_key_press_event_t* e)
    {
        if (!m_f4[e->detail]) return;
        // Setting both flags shuts the press out of both searches in pair(): the key was delivered
        // here, so a close request must have another cause.
        for (Press& p : m_presses)
            if (p.pressed == e->time) p.reachedProgram = p.answered = true;
    }

    // Whether the keyboard's focus is in a window of the program; a grab (the
    // window manager's, for its keys) moves no focus.
    void focus(const xcb_focus_in_event_t* e)
    {
        if (e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB ||
            e->detail == XCB_NOTIFY_DETAIL_POINTER)
            return;
        // Focus moving to an inferior stays within the same window, so that focus-out is ignored.
        if ((e->response_type & 0x7f) == XCB_FOCUS_IN)
            m_focused = true;
        else if (e->detail != XCB_NOTIFY_DETAIL_INFERIOR)
            m_focused = false;
    }

    // Finds the press behind a close request stamped t, in two searches. The first, newest press
    // first, wants t between press and release: pressed at 1000 and released at 1080, it matches
    // 1000 to 1080, even if already answered. The second, oldest first, takes only unanswered,
    // unsuperseded presses and allows the claim time after the release: with a claim of 200, that
    // press matches up to 1280.
    bool pair(xcb_timestamp_t t)
    {
        const bool stamped = t != XCB_CURRENT_TIME;
        if (stamped)
            for (auto p = m_presses.rbegin(); p != m_presses.rend(); ++p)
                if (!p->reachedProgram && notBefore(t, p->pressed) &&
                    (p->held || notBefore(p->released, t))) {
                    p->answered = true;
                    return true;
                }
        // Otherwise a press keeps its claim while F4 is held and briefly after.
        const auto now = std::chrono::steady_clock::now();
        // A stamped request is measured on the X server's clock, one without a time on the local
        // clock; the two cannot be compared with each other.
        const auto claimed = [&](const Press& p) {
            if (p.held) return true;
            if (stamped) return notBefore(p.released + xcb_timestamp_t(g_claim.count()), t);
            return now - p.heardReleased <= g_claim;
        };
        for (Press& p : m_presses)
            if (!p.answered && !p.superseded && (!stamped || notBefore(t, p.pressed)) &&
                claimed(p)) {
                p.answered = true;
                return true;
            }
        return false;
    }

    bool closeRequest(const xcb_client_message_event_t* e)
    {
        // Until the replies are in, both atoms are none, and a message carrying zeros must not
        // match them.
        if (e->format != 32 || m_protocols == XCB_ATOM_NONE || e->type != m_protocols ||
            m_delete == XCB_ATOM_NONE || e->data.data32[0] != m_delete)
            return false;
        // Pairing comes before the window is looked up, so a request for an unguarded window uses
        // up its press too, and then goes on to Qt.
        if (!pair(e->data.data32[1])) return false;
        for (const Guarded& g : std::as_const(guarded())) {
            // internalWinId creates no native window, unlike winId; a widget without one gives 0
            // and does not match.
            if (!g.window || g.window->internalWinId() != e->window) continue;
            // Queued, so the callback runs after the filter has returned, and is dropped if the
            // window is destroyed first.
            QMetaObject::invokeMethod(g.window, g.onAltF4, Qt::QueuedConnection);
            return true;
        }
        return false;
    }

    // Belongs to Qt and is never closed here.
    xcb_connection_t* m_c;
    uint8_t m_xi;
    // Sequence numbers of requests still unanswered; 0 when none is.
    unsigned int m_askVersion = 0, m_askProtocols = 0, m_askDelete = 0;
    unsigned int m_askKeyboard = 0, m_askModifiers = 0;
    bool m_version = false;
    xcb_atom_t m_protocols = XCB_ATOM_NONE, m_delete = XCB_ATOM_NONE;
    int m_minKey = 0;
    std::bitset<256> m_f4, m_alt, m_altDown;
    bool m_focused = false;
    std::deque<Press> m_presses;
};

Watch* g_watch = nullptr;

}  // namespace

bool AltF4Watch::Install()
{
    if (g_watch) return true;
    // Null where Qt does not run on X11, as on Wayland; Install then returns false.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    // The reply is cached by the connection and must not be freed.
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
    if (!xi || !xi->present) return false;
    g_watch = new Watch(c, xi->major_opcode);
    qGuiApp->installNativeEventFilter(g_watch);
    // The filter goes with the application, and clearing the pointer lets a later application
    // install a new one.
    QObject::connect(qGuiApp, &QObject::destroyed, [] {
        delete g_watch;
        g_watch = nullptr;
    });
    return true;
}

bool AltF4Watch::Active()
{
    // Can still be false after Install has succeeded, until the version reply is taken.
    return g_watch && g_watch->Active();
}

bool AltF4Watch::AltHeld()
{
    return g_watch && g_watch->AltHeld();
}

void AltF4Watch::SetClaim(std::chrono::milliseconds claim)
{
    // Read at pairing, so it also applies to presses already recorded.
    g_claim = claim;
}

void AltF4Watch::Guard(QWidget* window, std::function<void()> onAltF4)
{
    QList<Guarded>& list = guarded();
    list.removeIf([](const Guarded& g) { return !g.window; });
    // Added at the end, and closeRequest stops at the first match: a window guarded twice keeps
    // its first callback.
    list.append({window, std::move(onAltF4)});
}
