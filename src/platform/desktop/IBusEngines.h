#pragma once

#include <QStringList>

#include "BusConnection.h"
#include "InputMethodSource.h"

// The engines the learner chose in IBus (its preloaded engines), over the
// daemon's own bus; a switch sets the global engine.
class IBusEngines : public InputMethodSource {
public:
    explicit IBusEngines(const QString& address) : m_bus(address) {}

    QList<Method> Methods(Deadline deadline) override;
    bool Switch(const QString& key, Deadline deadline) override;

    // The address of the daemon's bus that it wrote into its address file
    // under a user's configuration folder, for the machine and the X display
    // ("host:number.screen"); empty when there is none, when the file is not
    // the user's own regular file or is reached through another's link, and
    // when the address is not a local socket's.
    static QString Address(const QString& configHome, const QByteArray& machineId,
                           const QString& display);

    // Qt's own ibus input module (QT_IM_MODULE=ibus) reads the daemon's
    // address file by itself, and connects to whatever address it names, a
    // command included. When that module is asked for, the file it would read
    // is judged as Address judges it, and the module is pointed at a copy of
    // what passed that nobody can change (at nothing when nothing passed); an
    // IBUS_ADDRESS that names no local socket is replaced by an address of
    // nothing. Sets the environment: before any thread runs. The lines to
    // trace, one for each refusal.
    static QStringList PrepareProcess();

private:
    // The name of the engine in use; empty when there is none or no answer.
    QString globalEngine(Deadline deadline);

    BusConnection m_bus;
};
