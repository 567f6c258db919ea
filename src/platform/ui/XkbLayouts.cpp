#include "XkbLayouts.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <memory>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A connection of its own to the server, when it has the XKB extension.
DisplayPtr open(const QByteArray& name)
{
    if (name.isEmpty()) return {};
    int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
    return DisplayPtr(XkbOpenDisplay(name.constData(), nullptr, nullptr, &major, &minor, &reason));
}

struct KeyboardFree {
    void operator()(XkbDescPtr xkb) const { XkbFreeKeyboard(xkb, XkbAllComponentsMask, True); }
};

// The group the server has locked, or -1 when it does not say.
int lockedGroup(Display* display)
{
    XkbStateRec state{};
    if (!display || XkbGetState(display, XkbUseCoreKbd, &state) != Success) return -1;
    return state.locked_group;
}

}  // namespace

QList<InputMethodSource::Method> XkbLayouts::Methods(Deadline)
{
    const DisplayPtr display = open(m_display);
    if (!display) return {};
    const std::unique_ptr<XkbDescRec, KeyboardFree> xkb(XkbAllocKeyboard());
    if (!xkb || XkbGetControls(display.get(), XkbAllControlsMask, xkb.get()) != Success ||
        XkbGetNames(display.get(), XkbGroupNamesMask, xkb.get()) != Success)
        return {};
    QList<Method> methods;
    const int groups = qBound(0, int(xkb->ctrls->num_groups), XkbNumKbdGroups);
    for (int group = 0; group < groups; ++group) {
        const Atom atom = xkb->names->groups[group];
        if (atom == None) continue;
        char* text = XGetAtomName(display.get(), atom);
        if (!text) continue;
        const QString name = QString::fromUtf8(text);
        XFree(text);
        if (!name.isEmpty()) methods.append({QString::number(group), name});
    }
    return methods;
}

bool XkbLayouts::Switch(const QString& key, Deadline)
{
    bool ok = false;
    const int group = key.toInt(&ok);
    if (!ok || group < 0 || group >= XkbNumKbdGroups) return false;
    const DisplayPtr display = open(m_display);
    if (!display || !XkbLockGroup(display.get(), XkbUseCoreKbd, unsigned(group))) return false;
    // A group the keyboard does not have is wrapped by the server: the lock
    // took only when the group reads back.
    return lockedGroup(display.get()) == group;
}

int XkbLayouts::LockedGroup(const QByteArray& display)
{
    return lockedGroup(open(display).get());
}
