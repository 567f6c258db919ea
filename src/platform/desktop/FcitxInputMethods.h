#pragma once

#include <QStringList>

#include "BusConnection.h"
#include "InputMethodSource.h"

// The input methods of the current group of a running fcitx5, over its
// controller on the session bus.
class FcitxInputMethods : public InputMethodSource {
public:
    explicit FcitxInputMethods(const QString& sessionBus) : m_bus(sessionBus) {}

    QList<Method> Methods(Deadline deadline) override;
    bool Switch(const QString& key, Deadline deadline) override;

private:
    std::optional<QVariantList> call(const QString& method, const QVariantList& args,
                                     const char* signature, Deadline deadline);
    // A call that reaches fcitx5 after the program's last word on its focus.
    std::optional<QVariantList> callAfterFocus(const QString& method, const QVariantList& args,
                                               const char* signature, Deadline deadline);
    // The unique names of the current group's input methods, in order.
    QStringList currentGroup(Deadline deadline);

    BusConnection m_bus;
};
