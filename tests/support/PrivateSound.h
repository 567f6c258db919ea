#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A PulseAudio server of the test's own (Debian's pulseaudio, no other
// module than its socket and one null sink), and a recording of that sink's
// monitor (parec): what the program played, as a learner would have heard it.
// Start names the server to this process and its children (PULSE_SERVER), so
// it is called before anything of the program opens sound; one started for a
// child is named to none (Address). Both processes end with the object.
class PrivateSound {
public:
    // Samples a second of the recording (16-bit, mono).
    static constexpr int kRate = 8000;

    PrivateSound() = default;
    ~PrivateSound();
    PrivateSound(const PrivateSound&) = delete;
    PrivateSound& operator=(const PrivateSound&) = delete;

    // Whose server it is: this process's (and its children's), or one that a
    // child is started on (with PULSE_SERVER=Address()).
    enum Use { ForThisProcess, ForAChild };

    // Starts the server and the recording; true once both run. Writes why not
    // to errors.
    bool Start(QString* errors, Use use = ForThisProcess);
    // The server's address, as PULSE_SERVER names it.
    QString Address() const;
    // The server ends (and with it the recording), as a sound server that is
    // restarted does: its clients' connections fail, new ones are refused.
    void End();
    // The server starts again on the same socket, and the recording goes on
    // (what is recorded meanwhile is nothing); true once both run.
    bool StartAgain(QString* errors);

    // How much has been recorded so far: a mark in the recording.
    qint64 Mark() const;
    // The samples recorded from that mark on.
    QList<qint16> Since(qint64 mark) const;
    // The server's process: a row stops and continues it.
    qint64 ServerId() const { return m_server.processId(); }

private:
    void Stop();
    bool StartServer(QString* errors);
    bool StartRecorder(QString* errors);

    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_recorder;
};
