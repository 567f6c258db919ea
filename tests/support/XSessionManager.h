#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>
#include <optional>

struct _IceConn;
struct _IceListenObj;
struct _SmsConn;

// A session manager of the test's own, speaking the X session-management
// protocol (over ICE) as a desktop's session manager does: a program started
// with SESSION_MANAGER set to Address() registers with it, and the test then
// asks it to save itself (a checkpoint, or the first step of a logout) and
// tells it to die. It reads the properties the client sets. It listens on
// local sockets (and, when asked, on TCP) and takes only clients of this
// machine. It works only while the test waits on it (no thread): a client
// that registers at its start waits for WaitForClient.
class XSessionManager {
public:
    enum Behaviour {
        Answers,              // as a desktop's does
        NeverRegisters,       // sets up ICE and the protocol, never answers RegisterClient
        FirstConnectionOnly,  // takes one connection; later ones stay in its listen queue
        DiesAtOnce,           // tells the client to die as soon as it has registered it
    };

    // Listening where the library picks, or at the well-known port given
    // (a local socket's name, as a gone manager's was); on TCP too (at the
    // loopback address) when tcp.
    explicit XSessionManager(Behaviour behaviour = Answers, const QByteArray& port = {},
                             bool tcp = false);
    ~XSessionManager();
    XSessionManager(const XSessionManager&) = delete;
    XSessionManager& operator=(const XSessionManager&) = delete;

    bool Listening() const { return !m_address.isEmpty(); }
    // The value of SESSION_MANAGER for the clients: its local sockets' names.
    QByteArray Address() const { return m_address; }
    // Each of its addresses: the local sockets' names ("local/host:@name" for
    // an abstract one, "unix/host:/path" for one in a folder), and with tcp
    // "tcp/127.0.0.1:port".
    QList<QByteArray> Addresses() const { return m_addresses; }

    // Until a client has registered (and been sent the save a new client
    // gets); false when the time ran out first.
    bool WaitForClient(int msecs);
    // SaveYourself of type Both to the client, as a checkpoint (shutdown
    // false) or a logout (true) sends it, once an earlier one is done: the
    // success the client answered, none when it did not answer in time.
    std::optional<bool> SaveYourself(bool shutdown, int msecs);
    // count SaveYourself of type Both at once, none waiting for an answer
    // (as a manager that floods its client), once an earlier one is done:
    // the success the client answered (by the protocol, one answer ends the
    // save in progress), none when it did not answer in time. sent runs once
    // all of them are on their way. afterAnswer more of them follow the
    // client's answer before the manager ends the save, as those it sent
    // before it read the answer come to the client.
    std::optional<bool> SaveYourselfMany(int count, int msecs,
                                         const std::function<void()>& sent = {},
                                         int afterAnswer = 0);
    // Die: the session ends.
    void Die();
    // Until the client has closed its connection.
    bool WaitForClose(int msecs);
    // Works for msecs, whatever comes.
    void Serve(int msecs);

    // The well-known port of the address the library picked (the last part
    // of its local socket's name); empty when there is none.
    static QByteArray PortOf(const QByteArray& address);
    // Takes clients from this address too: a host of the test's own on this
    // machine, in a network of its own (LinkedNetworks). Before listening.
    static void TakeClientsFrom(const QByteArray& address);

    // Handles what the client has sent so far, waiting for nothing more.
    void TakeWhatCame();
    // The values of a property the client has set (none before it has).
    QList<QByteArray> Property(const QByteArray& name) const { return m_properties.value(name); }

    // What the client did, in order ("register", "save done 1", "close", ...)
    // and what went wrong.
    const QStringList& Log() const { return m_log; }

private:
    // One round: waits at most msecs for the sockets and handles what came.
    void Pump(int msecs);
    bool PumpUntil(int msecs, bool (XSessionManager::*done)() const);
    bool HasClient() const { return m_client && m_registered; }
    bool NotSaving() const { return !m_saving || !m_client; }
    bool Closed() const { return m_closed; }

    friend struct XSessionManagerCallbacks;

    Behaviour m_behaviour = Answers;
    int m_accepted = 0;
    int m_listenerCount = 0;
    _IceListenObj** m_listeners = nullptr;
    bool m_tcp = false;
    QByteArray m_address;
    QList<QByteArray> m_addresses;
    QList<_IceConn*> m_connections;  // accepted, open
    _SmsConn* m_client = nullptr;
    bool m_registered = false;
    bool m_saving = false;
    int m_afterAnswer = 0;
    bool m_closed = false;
    std::optional<bool> m_saveSuccess;
    QMap<QByteArray, QList<QByteArray>> m_properties;
    QStringList m_log;
};
