#pragma once

#include <QByteArray>

#include "InputMethodSource.h"

// The keyboard layouts of an X server: its XKB groups, named by the server,
// switched by locking the group. Each question is a connection of its own,
// through XCB: a server that goes away only ends that connection (Xlib would
// end the whole program). XCB's calls take no deadline: the worker that asks
// is left behind when the server does not answer.
class XkbLayouts : public InputMethodSource {
public:
    explicit XkbLayouts(const QByteArray& display) : m_display(display) {}

    // The layouts, the locked group's marked current.
    QList<Method> Methods(Deadline deadline) override;
    bool Switch(const QString& key, Deadline deadline) override;

    // The group the server has locked, or -1 when it cannot be reached.
    static int LockedGroup(const QByteArray& display);

private:
    QByteArray m_display;
};
