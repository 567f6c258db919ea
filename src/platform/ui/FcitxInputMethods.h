#pragma once

#include <QDBusConnection>
#include <QStringList>

#include "InputMethodSource.h"

// The input methods of the current group of a running fcitx5, over its
// controller on the session bus.
class FcitxInputMethods : public InputMethodSource {
public:
    explicit FcitxInputMethods(const QDBusConnection& bus) : m_bus(bus) {}

    QList<Method> Methods() override;
    bool Switch(const QString& key) override;

private:
    // The unique names of the current group's input methods, in order.
    QStringList currentGroup() const;

    QDBusConnection m_bus;
};
