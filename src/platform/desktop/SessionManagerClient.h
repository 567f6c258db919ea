#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The program's own client of the X session manager that SESSION_MANAGER
// names. Qt's session management is left off: it registers on the interface
// thread before any window exists and reads the manager's answers with no
// deadline, so a manager that takes the connection and never answers (one
// that hangs, another account's at a gone manager's address, a full queue)
// would keep the program from ever starting, and no question asked first
// can promise that a second connection behaves as the first.
//
// The connection lives in a small process of its own (SessionManagerRelay),
// forked before any thread runs: it registers under a deadline of its own
// (an alarm), dies with the program (the kernel ends it when its parent
// goes), and tells the interface thread what the manager asks over a socket
// pair, which that thread reads only when there is something to read. Nothing waits for the
// manager: the start goes on while it registers, a manager that has not
// answered by the deadline is not used (traced), and one that hangs later
// holds only that process. Only a manager of the program's own account is
// used (PeerAccount): the account of a local socket's peer is the kernel's
// word, and a TCP manager is used only when it is on this machine and that
// account's (its socket in the machine's tables); one on another machine,
// whose account cannot be known, is not. A process rather than a thread: a call of the
// session library that never returns can be ended only with its process.
class SessionManagerClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kDeadlineMs = 3000;

    enum State {
        NoManager,    // SESSION_MANAGER names none
        Registering,  // the connection's process is registering
        Registered,   // the manager has the program as its client
        NotUsed,      // another account's, did not answer in time, or refused (traced)
        Lost          // the connection went after the registration (traced)
    };
    Q_ENUM(State)

    // Before any thread runs: when SESSION_MANAGER names a session manager,
    // starts the connection's process; turns Qt's session management off.
    static void PrepareProcess();
    // Tests: how long the registration is given (kDeadlineMs otherwise), so
    // that a row about a manager that answers does not depend on how soon a
    // loaded machine lets it; before PrepareProcess.
    static void SetDeadline(int msecs);

    // The client of the process PrepareProcess started, if any; one at a time.
    explicit SessionManagerClient(QObject* parent = nullptr);
    // Ends the connection: its process closes it and exits.
    ~SessionManagerClient() override;

    State state() const { return m_state; }

    // The answer to saveYourself: the program's data are written (success)
    // or could not be. Requests that come while one is being answered, or
    // after the answer and before the manager has ended that save (it sent
    // them before it read the answer), are answered with it: one
    // saveYourself, one checkpoint.
    void saveDone(bool success);

signals:
    // The manager asks for the program's data to be written (a checkpoint,
    // or the first step of a logout when shutdown): answer with saveDone. A
    // save of the session's state alone (nothing of this program's data) is
    // answered by the client itself and not signalled.
    void saveYourself(bool shutdown);
    // The session ends: the program should end as its quit button ends it.
    void die();
    // A line for the trace log: the manager not used, the connection lost.
    void note(const QString& line);
    void stateChanged(SessionManagerClient::State state);

private:
    void readMessages();
    void handle(const QByteArray& line);
    void setState(State state);
    // Collects the ended process, now or (later) once it has ended.
    void reap(bool later);

    int m_fd = -1;
    int m_pid = -1;
    QByteArray m_address;
    QByteArray m_buffer;
    QSocketNotifier* m_notifier = nullptr;
    State m_state = NoManager;
};
