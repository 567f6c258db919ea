#include "PrivateSound.h"

#include <sys/prctl.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>
#include <csignal>
#include "TestGuard.h"

namespace {

QString recordingPath(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("monitor.raw"));
}

// The child ends with the test, however the test ends (a guard's abort runs
// no destructor).
void endWithParent()
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

}  // namespace

PrivateSound::~PrivateSound()
{
    Stop();
}

bool PrivateSound::Start(QString* errors, Use use)
{
    if (!m_dir.isValid()) {
        *errors = QStringLiteral("no temporary folder");
        return false;
    }
    if (!StartServer(errors) || !StartRecorder(errors)) return false;
    if (use == ForThisProcess) qputenv("PULSE_SERVER", Address().toLocal8Bit());
    return true;
}

QString PrivateSound::Address() const
{
    return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native"));
}

void PrivateSound::End()
{
    Stop();
}

bool PrivateSound::StartAgain(QString* errors)
{
    // The socket the server left is made anew by it.
    QFile::remove(m_dir.filePath(QStringLiteral("native")));
    return StartServer(errors) && StartRecorder(errors);
}

bool PrivateSound::StartServer(QString* errors)
{
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nothing of the user's own sound set-up: its runtime and state folders
    // are the test's.
    for (const char* name : {"PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "XDG_RUNTIME_DIR", "HOME"})
        env.insert(QString::fromLatin1(name), m_dir.path());
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_server.setProcessEnvironment(env);
    m_server.setChildProcessModifier(endWithParent);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.setStandardOutputFile(m_dir.filePath(QStringLiteral("pulseaudio.log")),
                                   QIODevice::Append);
    m_server.start(
        QStringLiteral("pulseaudio"),
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
         QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
         QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-target=stderr"),
         QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket),
         QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=lesson")});
    if (!m_server.waitForStarted(TestGuard::Left())) {
        *errors = QStringLiteral("pulseaudio does not start (package pulseaudio): ") +
                  m_server.errorString();
        return false;
    }
    return true;
}

bool PrivateSound::StartRecorder(QString* errors)
{
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    // The recording: the sink's monitor from now on, kept in a file (after
    // what was recorded before). A server that has not answered within the
    // test's guard is broken.
    const QDeadlineTimer deadline = TestGuard::Deadline();
    while (!deadline.hasExpired() && m_server.state() == QProcess::Running &&
           !QFileInfo::exists(socket))
        QThread::msleep(20);
    m_recorder.setChildProcessModifier(endWithParent);
    m_recorder.setStandardOutputFile(recordingPath(m_dir), QIODevice::Append);
    m_recorder.setStandardErrorFile(m_dir.filePath(QStringLiteral("parec.log")), QIODevice::Append);
    // The socket is there before the server listens on it: a recorder that
    // found it refused is started again. It runs once the monitor has given
    // its first samples (silence).
    // A recording cut within a sample goes on at the next one.
    if (Mark() % 2 != 0) {
        QFile recording(recordingPath(m_dir));
        if (recording.open(QIODevice::Append)) recording.write("", 1);
    }
    const qint64 before = Mark();
    while (!deadline.hasExpired() && m_server.state() == QProcess::Running && Mark() == before) {
        if (m_recorder.state() == QProcess::NotRunning) {
            m_recorder.start(QStringLiteral("parec"),
                             {QStringLiteral("--server=") + Address(), QStringLiteral("-d"),
                              QStringLiteral("lesson.monitor"), QStringLiteral("--format=s16le"),
                              QStringLiteral("--rate=%1").arg(kRate),
                              QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
            if (!m_recorder.waitForStarted(TestGuard::Left())) {
                *errors = QStringLiteral("parec does not start (package pulseaudio-utils): ") +
                          m_recorder.errorString();
                Stop();
                return false;
            }
        }
        // One refused tries again a moment later.
        if (m_recorder.waitForFinished(20)) QThread::msleep(50);
    }
    if (Mark() == before) {
        QFile log(m_dir.filePath(QStringLiteral("pulseaudio.log")));
        QFile recorder(m_dir.filePath(QStringLiteral("parec.log")));
        log.open(QIODevice::ReadOnly);
        recorder.open(QIODevice::ReadOnly);
        *errors = QStringLiteral("the null sink's monitor records nothing: ") +
                  QString::fromLocal8Bit(log.readAll() + recorder.readAll());
        Stop();
        return false;
    }
    return true;
}

void PrivateSound::Stop()
{
    for (QProcess* process : {&m_recorder, &m_server}) {
        if (process->state() == QProcess::NotRunning) continue;
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
}

qint64 PrivateSound::Mark() const
{
    return QFileInfo(recordingPath(m_dir)).size();
}

QList<qint16> PrivateSound::Since(qint64 mark) const
{
    QFile file(recordingPath(m_dir));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(mark & ~qint64(1))) return {};
    const QByteArray bytes = file.readAll();
    QList<qint16> samples(bytes.size() / 2);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
    return samples;
}
