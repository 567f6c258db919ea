#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <optional>

struct _IceConn;
struct _IceListenObj;
struct _SmsConn;

// A session manager of the test's own, speaking the X session-management
// protocol (over ICE) as a desktop's session manager does: a program started
// with SESSION_MANAGER set to Address() registers with it, and the test then
// asks it to save itself (a checkpoint, or the first step of a logout) and
// tells it to die. It listens on a local socket only and takes only local
// clients. It works only while the test waits on it (no thread): a client
// that registers at its start waits for WaitForClient.
class XSessionManager {
public:
    enum Behaviour {
        Answers,              // as a desktop's does
        NeverRegisters,       // sets up ICE and the protocol, never answers RegisterClient
        FirstConnectionOnly,  // takes one connection; later ones stay in its listen queue
    };

    // Listening where the library picks, or at the well-known port given
    // (a local socket's name, as a gone manager's was).
    explicit XSessionManager(Behaviour behaviour = Answers, const QByteArray& port = {});
    ~XSessionManager();
    XSessionManager(const XSessionManager&) = delete;
    XSessionManager& operator=(const XSessionManager&) = delete;

    bool Listening() const { return !m_address.isEmpty(); }
    // The value of SESSION_MANAGER for the clients.
    QByteArray Address() const { return m_address; }

    // Until a client has registered (and been sent the save a new client
    // gets); false when the time ran out first.
    bool WaitForClient(int msecs);
    // SaveYourself of type Both to the client, as a checkpoint (shutdown
    // false) or a logout (true) sends it, once an earlier one is done: the
    // success the client answered, none when it did not answer in time.
    std::optional<bool> SaveYourself(bool shutdown, int msecs);
    // Die: the session ends.
    void Die();
    // Until the client has closed its connection.
    bool WaitForClose(int msecs);
    // Works for msecs, whatever comes.
    void Serve(int msecs);

    // The well-known port of the address the library picked (the last part
    // of its local socket's name); empty when there is none.
    static QByteArray PortOf(const QByteArray& address);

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
    QByteArray m_address;
    QList<_IceConn*> m_connections;  // accepted, open
    _SmsConn* m_client = nullptr;
    bool m_registered = false;
    bool m_saving = false;
    bool m_closed = false;
    std::optional<bool> m_saveSuccess;
    QStringList m_log;
};
