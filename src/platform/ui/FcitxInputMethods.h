#pragma once

#include <QDBusConnection>

#include "InputMethodSource.h"

// The input methods of the current group of a running fcitx5, over its
// controller on the session bus.
class FcitxInputMethods : public InputMethodSource {
public:
    explicit FcitxInputMethods(const QDBusConnection& bus) : m_bus(bus) {}

    QList<Method> Methods() override;
    // Sets the current input method and reads it back: fcitx5 ignores a name
    // that is not in the current group without an error.
    bool Switch(const QString& key) override;

private:
    QDBusConnection m_bus;
};
