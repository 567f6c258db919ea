#pragma once

#include <QString>
#include <QVariant>
#include <chrono>
#include <optional>

struct DBusConnection;

// A connection of its own to a D-Bus bus of the desktop, for a worker thread:
// no step waits past the deadline it is given, and a reply is read only when
// its signature is the one the caller expects. Only a local socket is
// reached ("unix:" with path= or abstract=): another transport could run a
// command or reach the network. Messages above kMaxMessage end the
// connection, and a reply of more than kMaxValues values counts as none.
class BusConnection {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    static constexpr long kMaxMessage = 4L << 20;
    static constexpr int kMaxValues = 200000;

    explicit BusConnection(const QString& address) : m_address(address) {}
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    // Whether an address names only local sockets.
    static bool IsLocal(const QString& address);

    // Connects and greets the bus; false when the address is refused or the
    // bus did not answer in time. Called again, it answers the first result.
    bool Open(Deadline deadline);

    // A call with string or string-list arguments that does not start a
    // service. Its reply's arguments as Qt values (strings, numbers and
    // booleans as themselves; arrays, structures and dictionary entries as
    // lists; a variant as what it holds), when a reply of this signature came
    // in time; nothing otherwise.
    std::optional<QVariantList> Call(const QString& service, const QString& path,
                                     const QString& interface, const QString& method,
                                     const QVariantList& args, const char* signature,
                                     Deadline deadline);

private:
    QString m_address;
    DBusConnection* m_connection = nullptr;
    std::optional<bool> m_opened;
};
