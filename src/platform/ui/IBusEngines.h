#pragma once

#include <QDBusConnection>

#include "InputMethodSource.h"

// The engines the learner chose in IBus (its preloaded engines), over the
// daemon's own bus; a switch sets the global engine.
class IBusEngines : public InputMethodSource {
public:
    explicit IBusEngines(const QDBusConnection& bus) : m_bus(bus) {}

    QList<Method> Methods() override;
    bool Switch(const QString& key) override;

    // The address of the daemon's bus that it wrote into its address file
    // under a user's configuration folder, for the machine and the X display
    // ("host:number.screen"); empty when there is none.
    static QString Address(const QString& configHome, const QByteArray& machineId,
                           const QString& display);

private:
    QDBusConnection m_bus;
};
