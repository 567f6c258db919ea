#include "XkbLayouts.h"

#define explicit explicit_  // a field of xkb.h is named so
#include <xcb/xcb.h>
#include <xcb/xkb.h>
#undef explicit

#include <bit>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// XKB has four keyboard groups.
constexpr int kGroups = 4;

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// A reply as XCB hands it over, freed with free().
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T>
Reply<T> reply(T* raw)
{
    return Reply<T>(raw, &std::free);
}

// A connection of its own to the server, with the XKB extension in use; null
// when the server cannot be reached or has no XKB.
Connection open(const QByteArray& name)
{
    if (name.isEmpty()) return {};
    Connection connection(xcb_connect(name.constData(), nullptr));
    if (xcb_connection_has_error(connection.get())) return {};
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection.get(), &xcb_xkb_id);
    if (!xkb || !xkb->present) return {};
    const auto used = reply(xcb_xkb_use_extension_reply(
        connection.get(), xcb_xkb_use_extension(connection.get(), 1, 0), nullptr));
    if (!used || !used->supported) return {};
    return connection;
}

// The group the server has locked, or -1 when it does not say.
int lockedGroup(xcb_connection_t* connection)
{
    if (!connection) return -1;
    const auto state = reply(xcb_xkb_get_state_reply(
        connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    return state ? int(state->lockedGroup) : -1;
}

}  // namespace

QList<InputMethodSource::Method> XkbLayouts::Methods(Deadline)
{
    const Connection connection = open(m_display);
    if (!connection) return {};
    xcb_connection_t* c = connection.get();
    const auto controls = reply(
        xcb_xkb_get_controls_reply(c, xcb_xkb_get_controls(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    const auto names = reply(xcb_xkb_get_names_reply(
        c, xcb_xkb_get_names(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_NAME_DETAIL_GROUP_NAMES),
        nullptr));
    // Only the group names were asked for: the reply holds one atom for each
    // group that has a name, in the order of the groups.
    if (!controls || !names || names->which != XCB_XKB_NAME_DETAIL_GROUP_NAMES) return {};
    const int named = std::popcount(unsigned(names->groupNames));
    if (qint64(names->length) * 4 < qint64(named) * qint64(sizeof(xcb_atom_t))) return {};
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_xkb_get_names_value_list(names.get()));
    const int groups = qBound(0, int(controls->numGroups), kGroups);
    // Every name asked at once, read in turn.
    std::vector<std::pair<int, xcb_get_atom_name_cookie_t>> asked;
    for (int group = 0, next = 0; group < groups; ++group) {
        if (!(names->groupNames & (1u << group))) continue;
        const xcb_atom_t atom = atoms[next++];
        if (atom != XCB_ATOM_NONE) asked.emplace_back(group, xcb_get_atom_name(c, atom));
    }
    const int locked = lockedGroup(c);
    QList<Method> methods;
    for (const auto& [group, cookie] : asked) {
        const auto name = reply(xcb_get_atom_name_reply(c, cookie, nullptr));
        if (!name) continue;
        const QString text = QString::fromUtf8(xcb_get_atom_name_name(name.get()),
                                               xcb_get_atom_name_name_length(name.get()));
        if (!text.isEmpty()) methods.append({QString::number(group), text, group == locked});
    }
    return methods;
}

bool XkbLayouts::Switch(const QString& key, Deadline)
{
    bool ok = false;
    const int group = key.toInt(&ok);
    if (!ok || group < 0 || group >= kGroups) return false;
    const Connection connection = open(m_display);
    if (!connection) return false;
    xcb_connection_t* c = connection.get();
    const auto error = reply(
        xcb_request_check(c, xcb_xkb_latch_lock_state_checked(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1,
                                                              uint8_t(group), 0, 0, 0)));
    if (error) return false;
    // A group the keyboard does not have is wrapped by the server: the lock
    // took only when the group reads back.
    return lockedGroup(c) == group;
}

int XkbLayouts::LockedGroup(const QByteArray& display)
{
    return lockedGroup(open(display).get());
}
