/*
 * Runs the manager's side of the X session protocol on the caller's thread. The constructor opens
 * the listening sockets; after that, connections and messages are handled only inside Pump, which
 * the waiting methods call in a loop. Pump lets ICElib and SMlib read the messages, and they call
 * XSessionManagerCallbacks, which answers the client and records the outcome in the manager's
 * flags, properties and log. The waiting methods watch those flags. A save can be asked for only
 * after registration, and a new one first waits for the one in progress.
 */
#include "XSessionManager.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <QElapsedTimer>
#include <cstdlib>
#include <vector>

namespace {

// A host of the test's own whose clients are taken too.
QByteArray g_alsoFrom;

}  // namespace

// The library's callbacks, which reach the manager's state.
struct XSessionManagerCallbacks {
    static XSessionManager* self(SmPointer data) { return static_cast<XSessionManager*>(data); }

    // Only clients of this machine: its local sockets, its loopback address.
    static Bool localOnly(char* hostname)
    {
        const QByteArray host(hostname ? hostname : "");
        if (host.startsWith("local/") || host.startsWith("unix/")) return True;
        const qsizetype slash = host.indexOf('/');
        if (slash < 0) return False;
        const QByteArray address = host.mid(slash + 1);
        return address.startsWith("127.") || address == "::1" || address == "localhost" ||
               (!g_alsoFrom.isEmpty() && address == g_alsoFrom);
    }

    static Status newClient(SmsConn conn, SmPointer data, unsigned long* mask, SmsCallbacks* cb,
                            char** failure)
    {
        XSessionManager* sm = self(data);
        // Returning 0 refuses the connection and sends the reason to the client. The library frees
        // that text, so it has to come from malloc, as strdup's does.
        if (sm->m_client) {
            // One client: the program under test.
            *failure = strdup("one client only");
            return 0;
        }
        sm->m_client = conn;
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
                SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
                SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask |
                SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
        cb->register_client = {registerClient, data};
        cb->interact_request = {interactRequest, data};
        cb->interact_done = {interactDone, data};
        cb->save_yourself_request = {saveYourselfRequest, data};
        cb->save_yourself_phase2_request = {phase2Request, data};
        cb->save_yourself_done = {saveYourselfDone, data};
        cb->close_connection = {closeConnection, data};
        cb->set_properties = {setProperties, data};
        cb->delete_properties = {deleteProperties, data};
        cb->get_properties = {getProperties, data};
        return 1;
    }

    static Status registerClient(SmsConn conn, SmPointer data, char* previousId)
    {
        XSessionManager* sm = self(data);
        free(previousId);
        // m_registered stays false here, so WaitForClient runs out of time. The result is still 1,
        // because 0 would make the library answer the client with an error about its previous id.
        if (sm->m_behaviour == XSessionManager::NeverRegisters) {
            sm->m_log << QStringLiteral("register unanswered");
            return 1;
        }
        char* id = SmsGenerateClientID(conn);
        const Status ok = SmsRegisterClientReply(conn, id ? id : const_cast<char*>("1quillon"));
        free(id);
        sm->m_registered = true;
        sm->m_log << QStringLiteral("register");
        if (sm->m_behaviour == XSessionManager::DiesAtOnce) {
            sm->m_log << QStringLiteral("die");
            SmsDie(conn);
            return ok;
        }
        // A new client is asked to save its state at once.
        sm->m_saving = true;
        // m_saving is set along with this save, so a SaveYourself from the test waits until the
        // client has answered it. With DiesAtOnce the code returns earlier and no save is sent.
        SmsSaveYourself(conn, SmSaveLocal, False, SmInteractStyleNone, False);
        return ok;
    }
    static void interactRequest(SmsConn conn, SmPointer data, int)
    {
        self(data)->m_log << QStringLiteral("interact");
        SmsInteract(conn);
    }
    static void interactDone(SmsConn, SmPointer data, Bool cancel)
    {
        self(data)->m_log << QStringLiteral("interact done %1").arg(cancel ? 1 : 0);
    }
    static void saveYourselfRequest(SmsConn, SmPointer data, int, Bool, int, Bool, Bool)
    {
        self(data)->m_log << QStringLiteral("save request");
    }
    static void phase2Request(SmsConn conn, SmPointer data)
    {
        self(data)->m_log << QStringLiteral("phase 2");
        SmsSaveYourselfPhase2(conn);
    }
    // Ends the save in progress. m_saving is cleared first and the extra saves below do not set it
    // again, so a waiting SaveYourselfMany finishes with this answer. With m_afterAnswer at 3,
    // three more saves go out before the save is declared complete, and the counter is left at 0
    // for later answers.
    static void saveYourselfDone(SmsConn conn, SmPointer data, Bool success)
    {
        XSessionManager* sm = self(data);
        sm->m_saving = false;
        sm->m_saveSuccess = success != 0;
        sm->m_log << QStringLiteral("save done %1").arg(success ? 1 : 0);
        for (; sm->m_afterAnswer > 0; --sm->m_afterAnswer)
            SmsSaveYourself(conn, SmSaveBoth, False, SmInteractStyleNone, False);
        SmsSaveComplete(conn);
    }
    static void closeConnection(SmsConn conn, SmPointer data, int count, char** reasons)
    {
        XSessionManager* sm = self(data);
        SmFreeReasons(count, reasons);
        sm->m_log << QStringLiteral("close");
        // The ICE connection has to be fetched before SmsCleanUp frees conn. Taking it out of
        // m_connections tells Pump, which is running this callback, not to touch it again.
        IceConn ice = SmsGetIceConnection(conn);
        SmsCleanUp(conn);
        sm->m_client = nullptr;
        sm->m_closed = true;
        sm->m_connections.removeAll(ice);
        // Without this the library would first negotiate the shutdown with the client instead of
        // closing at once.
        IceSetShutdownNegotiation(ice, False);
        IceCloseConnection(ice);
    }
    static void setProperties(SmsConn, SmPointer data, int count, SmProp** props)
    {
        XSessionManager* sm = self(data);
        // The callback owns the properties: the values are copied by their length, as they need
        // not end in a zero byte, then each property is freed and the array last. Setting a name
        // again replaces its earlier values.
        for (int i = 0; i < count; ++i) {
            QList<QByteArray> values;
            for (int v = 0; v < props[i]->num_vals; ++v)
                values << QByteArray(static_cast<const char*>(props[i]->vals[v].value),
                                     props[i]->vals[v].length);
            sm->m_properties.insert(QByteArray(props[i]->name), values);
            SmFreeProperty(props[i]);
        }
        free(props);
    }
    static void deleteProperties(SmsConn, SmPointer, int count, char** names)
    {
        for (int i = 0; i < count; ++i) free(names[i]);
        free(names);
    }
    static void getProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

    // The libraries' own handlers end the process on a broken connection.
    static void ioError(IceConn) {}
    static void iceError(IceConn, Bool, int, unsigned long, int, int, IcePointer) {}
    static void smsError(SmsConn, Bool, int, unsigned long, int, int, SmPointer) {}
};

XSessionManager::XSessionManager(Behaviour behaviour, const QByteArray& port, bool tcp)
    : m_behaviour(behaviour), m_tcp(tcp)
{
    using C = XSessionManagerCallbacks;
    // These handlers hold for the whole process, not just for this manager. As they return, a
    // broken connection shows up as a failed status from IceProcessMessages, which Pump turns into
    // a closed connection.
    IceSetIOErrorHandler(C::ioError);
    IceSetErrorHandler(C::iceError);
    SmsSetErrorHandler(C::smsError);
    char error[256] = {};
    // On this failure or the next one m_address stays empty, so Listening() is false and the log
    // holds the library's reason.
    if (!SmsInitialize("quillon-test", "1.0", C::newClient, this, C::localOnly, sizeof error,
                       error)) {
        m_log << QStringLiteral("SmsInitialize: ") + QString::fromLocal8Bit(error);
        return;
    }
    // The library wants a writable string, hence the copy.
    QByteArray wellKnown = port;
    if (!(port.isEmpty()
              ? IceListenForConnections(&m_listenerCount, &m_listeners, sizeof error, error)
              : IceListenForWellKnownConnections(wellKnown.data(), &m_listenerCount, &m_listeners,
                                                 sizeof error, error))) {
        m_log << QStringLiteral("IceListenForConnections: ") + QString::fromLocal8Bit(error);
        return;
    }
    QList<QByteArray> local;
    for (int i = 0; i < m_listenerCount; ++i) {
        IceSetHostBasedAuthProc(m_listeners[i], C::localOnly);
        char* id = IceGetListenConnectionString(m_listeners[i]);
        const QByteArray name(id ? id : "");
        free(id);
        if (name.startsWith("local/")) local << name;
        if (name.startsWith("local/") || name.startsWith("unix/")) m_addresses << name;
        if (tcp && (name.startsWith("inet/") || name.startsWith("tcp/")))
            m_addresses << "tcp/127.0.0.1" + name.mid(name.lastIndexOf(':'));
    }
    m_address = local.join(',');
}

XSessionManager::~XSessionManager()
{
    for (IceConn ice : std::as_const(m_connections)) {
        IceSetShutdownNegotiation(ice, False);
        IceCloseConnection(ice);
    }
    if (m_listeners) IceFreeListenObjs(m_listenerCount, m_listeners);
}

// Polls the listening sockets and the open connections together; fds holds the listeners first,
// then the connections in the order of the copy taken below. A poll that times out or fails ends
// the round with nothing done.
void XSessionManager::Pump(int msecs)
{
    std::vector<pollfd> fds;
    std::vector<IceListenObj> listeners;
    // Later connections wait in the queue.
    const int listening =
        m_behaviour == FirstConnectionOnly && m_accepted > 0 ? 0 : m_listenerCount;
    for (int i = 0; i < listening; ++i) {
        char* id = IceGetListenConnectionString(m_listeners[i]);
        const QByteArray name(id ? id : "");
        free(id);
        const bool local = name.startsWith("local/") || name.startsWith("unix/");
        const bool tcp = name.startsWith("inet/") || name.startsWith("tcp/");
        // The library may listen on TCP unasked; such a socket is left out of the poll, so its
        // connections are not accepted.
        if (!local && !(m_tcp && tcp)) continue;
        fds.push_back({IceGetListenConnectionNumber(m_listeners[i]), POLLIN, 0});
        listeners.push_back(m_listeners[i]);
    }
    // A copy, because accepting and the callbacks change m_connections while the loops run. A
    // connection accepted in this round was not polled and gets its turn in the next.
    const QList<IceConn> connections = m_connections;
    for (IceConn ice : connections) fds.push_back({IceConnectionNumber(ice), POLLIN, 0});
    if (poll(fds.data(), fds.size(), msecs) <= 0) return;
    for (size_t i = 0; i < listeners.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        IceAcceptStatus status;
        IceConn ice = IceAcceptConnection(listeners[i], &status);
        if (ice && status == IceAcceptSuccess) {
            m_connections << ice;
            ++m_accepted;
        } else {
            m_log << QStringLiteral("accept failed");
        }
    }
    for (int i = 0; i < connections.size(); ++i) {
        // Any event counts, not just POLLIN, so a hang-up also reaches IceProcessMessages and is
        // found out there.
        if (!fds[listeners.size() + i].revents) continue;
        IceConn ice = connections[i];
        // Closed by a callback meanwhile.
        if (!m_connections.contains(ice)) continue;
        const IceProcessMessagesStatus status = IceProcessMessages(ice, nullptr, nullptr);
        if (status != IceProcessMessagesSuccess || IceConnectionStatus(ice) == IceConnectRejected) {
            // closeConnection may have run inside IceProcessMessages and closed ice already;
            // closing it a second time would use freed memory.
            if (!m_connections.contains(ice)) continue;
            m_connections.removeAll(ice);
            // The client went away without closing the session properly. Clearing m_client also
            // makes NotSaving true, so a pending save stops waiting, and m_closed satisfies
            // WaitForClose.
            if (m_client && SmsGetIceConnection(m_client) == ice) {
                SmsCleanUp(m_client);
                m_client = nullptr;
                m_closed = true;
                m_log << QStringLiteral("connection lost");
            }
            IceSetShutdownNegotiation(ice, False);
            IceCloseConnection(ice);
        }
    }
}

// Tests the condition before the time, so something already done succeeds even with msecs 0. Pump
// returns early when something comes; with 500 ms and no traffic the waits are 200, 200 and 100,
// then the result is false.
bool XSessionManager::PumpUntil(int msecs, bool (XSessionManager::*done)() const)
{
    QElapsedTimer clock;
    clock.start();
    while (!(this->*done)()) {
        const qint64 left = msecs - clock.elapsed();
        if (left <= 0) return false;
        Pump(int(qMin<qint64>(left, 200)));
    }
    return true;
}

bool XSessionManager::WaitForClient(int msecs)
{
    return PumpUntil(msecs, &XSessionManager::HasClient);
}

std::optional<bool> XSessionManager::SaveYourself(bool shutdown, int msecs)
{
    QElapsedTimer clock;
    clock.start();
    // NotSaving is also true once the client is lost, so m_client is tested again after the wait.
    if (!HasClient() || !PumpUntil(msecs, &XSessionManager::NotSaving) || !m_client) return {};
    m_saving = true;
    m_saveSuccess.reset();
    SmsSaveYourself(m_client, SmSaveBoth, shutdown ? True : False, SmInteractStyleAny, False);
    // ICE messages collect in an output buffer; without the flush the client might not see the
    // request while the test waits for its answer.
    IceFlush(SmsGetIceConnection(m_client));
    // Both waits share msecs: if the earlier save took 1200 of 5000, 3800 are left for this one.
    if (!PumpUntil(int(qMax<qint64>(0, msecs - clock.elapsed())), &XSessionManager::NotSaving))
        return {};
    // Still empty when the connection was lost during the save, because the reset above removed
    // any older answer.
    return m_saveSuccess;
}

std::optional<bool> XSessionManager::SaveYourselfMany(int count, int msecs,
                                                      const std::function<void()>& sent,
                                                      int afterAnswer)
{
    QElapsedTimer clock;
    clock.start();
    if (!HasClient() || !PumpUntil(msecs, &XSessionManager::NotSaving) || !m_client) return {};
    m_saving = true;
    m_saveSuccess.reset();
    // Set only after the earlier save is done, as saveYourselfDone would otherwise spend these on
    // that save's answer.
    m_afterAnswer = afterAnswer;
    for (int i = 0; i < count; ++i)
        SmsSaveYourself(m_client, SmSaveBoth, False, SmInteractStyleNone, False);
    IceFlush(SmsGetIceConnection(m_client));
    m_log << QStringLiteral("save x%1, x%2 after the answer").arg(count).arg(afterAnswer);
    // Nothing is read between the flush and this call, so sent runs before any answer is handled.
    if (sent) sent();
    if (!PumpUntil(int(qMax<qint64>(0, msecs - clock.elapsed())), &XSessionManager::NotSaving))
        return {};
    return m_saveSuccess;
}

void XSessionManager::TakeWhatCame()
{
    // Each round handles one message of each connection that has one.
    for (;;) {
        std::vector<pollfd> fds;
        for (IceConn ice : std::as_const(m_connections))
            fds.push_back({IceConnectionNumber(ice), POLLIN, 0});
        // Only open connections are asked here, so a program still waiting to connect does not
        // keep the loop going.
        if (fds.empty() || poll(fds.data(), fds.size(), 0) <= 0) return;
        Pump(0);
    }
}

// Sends the message and returns; the client stays in m_client until a later Pump sees it close,
// which WaitForClose waits for.
void XSessionManager::Die()
{
    if (!m_client) return;
    m_log << QStringLiteral("die");
    SmsDie(m_client);
    IceFlush(SmsGetIceConnection(m_client));
}

bool XSessionManager::WaitForClose(int msecs)
{
    // m_closed is set by a proper close and by a lost connection alike, and is not reset
    // afterwards.
    return PumpUntil(msecs, &XSessionManager::Closed);
}

void XSessionManager::Serve(int msecs)
{
    QElapsedTimer clock;
    clock.start();
    for (qint64 left; (left = msecs - clock.elapsed()) > 0;) Pump(int(qMin<qint64>(left, 200)));
}

void XSessionManager::TakeClientsFrom(const QByteArray& address)
{
    // Shared by all managers in the process, and read each time a client's host is checked. An
    // empty address takes the permission back.
    g_alsoFrom = address;
}

QByteArray XSessionManager::PortOf(const QByteArray& address)
{
    for (const QByteArray& id : address.split(',')) {
        // Only a "local/" name with an abstract socket counts: "local/host:@/tmp/.ICE-unix/1234"
        // gives "1234", and the first match in the comma-separated list wins.
        const qsizetype at = id.indexOf(":@");
        if (id.startsWith("local/") && at >= 0) return id.mid(id.lastIndexOf('/') + 1);
    }
    return {};
}
