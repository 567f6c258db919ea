#include <dlfcn.h>
#include <signal.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "PrivateSound.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "ToneLesson.h"
#include "platform/media/MediaGraph.h"
#include "platform/media/MediaStart.h"
#include "platform/media/SoundServer.h"

// The PulseAudio main loop that the sinks of the process share is freed as the
// last open one closes (in a build's thread, as it is taken down). The
// program's own pa_threaded_mainloop_free stands before the library's: armed,
// the thread that freed a loop is held right after, as long as the test
// wants, as a loaded machine may take a thread off its processor there, before
// the sink has let go of the loop it freed.
namespace {

std::atomic<bool> g_holdArmed{false};
std::atomic<int> g_loopsFreed{0};
std::mutex g_holdMutex;
std::condition_variable g_holdEnded;
bool g_bHoldReleased = false;

void releaseHeld()
{
    {
        std::lock_guard lock(g_holdMutex);
        g_bHoldReleased = true;
    }
    g_holdEnded.notify_all();
}

}  // namespace

extern "C" void pa_threaded_mainloop_free(void* loop)
{
    static const auto real =
        reinterpret_cast<void (*)(void*)>(dlsym(RTLD_NEXT, "pa_threaded_mainloop_free"));
    real(loop);
    if (!g_holdArmed) return;
    ++g_loopsFreed;
    std::unique_lock lock(g_holdMutex);
    g_holdEnded.wait(lock, [] { return g_bHoldReleased; });
}

namespace {

PrivateSound* g_sound = nullptr;
QString g_soundError;

// Where the graph has got to, in milliseconds (-1 before it has loaded).
qint64 positionMs(const MediaGraph& graph)
{
    qint64 position = -1;
    if (!graph.GetCurrentPosition(&position)) return -1;
    return position / MediaGraph::kUnitsPerMs;
}

// An MP4 lesson (H.264 pictures, AAC sound) of that many seconds; empty when
// it cannot be made.
QByteArray mp4Lesson(int seconds)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("lesson.mp4"));
    QProcess gst;
    gst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gst.start(QStringLiteral("gst-launch-1.0"),
              QProcess::splitCommand(
                  QStringLiteral("-q mp4mux name=mux ! filesink location=%1 "
                                 "videotestsrc num-buffers=%2 ! "
                                 "video/x-raw,width=320,height=240,framerate=15/1 ! x264enc ! "
                                 "h264parse ! queue ! mux. "
                                 "audiotestsrc num-buffers=%3 samplesperbuffer=4410 ! "
                                 "audio/x-raw,rate=44100,channels=1 ! audioconvert ! avenc_aac ! "
                                 "aacparse ! queue ! mux.")
                      .arg(out)
                      .arg(seconds * 15)
                      .arg(seconds * 10)));
    if (!gst.waitForFinished(TestGuard::Left()) || gst.exitStatus() != QProcess::NormalExit ||
        gst.exitCode() != 0)
        return {};
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The seconds of the tone lesson heard in what was recorded, each once.
QList<int> heardIn(const QList<qint16>& samples)
{
    QList<int> seconds;
    for (const int s : ToneLesson::Heard(samples, PrivateSound::kRate, 12))
        if (s >= 0 && !seconds.contains(s)) seconds << s;
    return seconds;
}

// The playback streams the test's sound server has (as pactl lists them);
// "unknown" when it cannot tell.
QStringList playbackStreams()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("--server=") + g_sound->Address(), QStringLiteral("list"),
                 QStringLiteral("short"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(TestGuard::Left()) || pactl.exitCode() != 0)
        return {QStringLiteral("unknown")};
    return QString::fromUtf8(pactl.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

bool threadGone(qint64 thread)
{
    return !QFile::exists(QStringLiteral("/proc/self/task/%1").arg(thread));
}

}  // namespace

// The media's start: the sound library's shared loop outlives every build.
class TestMediaStart : public QObject {
    Q_OBJECT
private slots:
    void nextLessonAsTheLastOneGoes_data();
    void nextLessonAsTheLastOneGoes();
    void lessonsAfterTheServerRestarts_data();
    void lessonsAfterTheServerRestarts();
    void serverWatchedOnOneConnection();
    void toldOnceSteady_data();
    void toldOnceSteady();

private:
    // The lesson put in a file of its own, opened for reading.
    std::unique_ptr<QFile> lessonFile(const QByteArray& content);

    QTemporaryDir m_dir;
    int m_nFiles = 0;
};

std::unique_ptr<QFile> TestMediaStart::lessonFile(const QByteArray& content)
{
    const QString path = m_dir.filePath(QStringLiteral("lesson-%1").arg(++m_nFiles));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size()) return {};
    out.close();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) return {};
    return file;
}

void TestMediaStart::nextLessonAsTheLastOneGoes_data()
{
    QTest::addColumn<QByteArray>("lesson");
    QTest::newRow("WAV") << ToneLesson::Wav(12);
    QTest::newRow("AVI (Motion-JPEG, PCM)") << ToneLesson::Avi(12);
    QTest::newRow("Matroska") << ToneLesson::Mkv(12);
    QTest::newRow("MP4 (H.264, AAC)") << mp4Lesson(12);
}

void TestMediaStart::nextLessonAsTheLastOneGoes()
{
    // A section changed while the one left goes down in its own thread: the
    // next one's sound output is made on this thread just as the last open
    // sink has closed (and freed the loop), its thread held there.
    QFETCH(QByteArray, lesson);
    if (!g_sound) QSKIP(qPrintable(g_soundError));
    QVERIFY(!lesson.isEmpty());
    auto last = std::make_unique<MediaGraph>();
    QVERIFY(last->RenderFile(lessonFile(lesson)));
    last->Run();
    GUARDED_VERIFY(positionMs(*last) > 300);
    const QList<qint64> threads = last->Threads();
    QVERIFY(!threads.isEmpty());
    const qint64 buildThread = threads.last();
    g_loopsFreed = 0;
    g_bHoldReleased = false;
    g_holdArmed = true;
    const auto release = qScopeGuard([] {
        g_holdArmed = false;
        releaseHeld();
    });
    last.reset();
    // Either its thread holds right after freeing the loop, or it took the
    // build down, loop kept, and has ended.
    GUARDED_VERIFY(g_loopsFreed > 0 || threadGone(buildThread));
    MediaGraph next;
    QVERIFY(next.RenderFile(lessonFile(lesson)));
    g_holdArmed = false;
    releaseHeld();
    next.Run();
    GUARDED_VERIFY(positionMs(next) > 300);
    QCOMPARE(next.ErrorText(), QString());
    QCOMPARE(g_loopsFreed.load(), 0);
}

void TestMediaStart::lessonsAfterTheServerRestarts_data()
{
    QTest::addColumn<QByteArray>("lesson");
    QTest::newRow("WAV") << ToneLesson::Wav(12);
    QTest::newRow("MP4 (H.264, AAC)") << ToneLesson::Mp4(12);
}

void TestMediaStart::lessonsAfterTheServerRestarts()
{
    // The sound server ends and starts again on its socket between two
    // lessons of a run (the kept sink open all the while): the lesson after
    // it is heard, on the server that runs now.
    QFETCH(QByteArray, lesson);
    if (!g_sound) QSKIP(qPrintable(g_soundError));
    QVERIFY(!lesson.isEmpty());
    auto before = std::make_unique<MediaGraph>();
    QVERIFY(before->RenderFile(lessonFile(lesson)));
    before->Run();
    const qint64 mark = g_sound->Mark();
    GUARDED_VERIFY(!heardIn(g_sound->Since(mark)).isEmpty());
    g_sound->End();
    QString error;
    QVERIFY2(g_sound->StartAgain(&error), qPrintable(error));
    before.reset();
    const qint64 restarted = g_sound->Mark();
    MediaGraph after;
    QVERIFY(after.RenderFile(lessonFile(lesson)));
    after.Run();
    GUARDED_VERIFY(heardIn(g_sound->Since(restarted)).size() >= 2);
    QCOMPARE(after.ErrorText(), QString());
}

void TestMediaStart::serverWatchedOnOneConnection()
{
    // The sound server gone a few seconds (its socket refusing) and started
    // again: the program's watch of it connects again once, not once more
    // for each refusal, so that it answers on the connection it has.
    if (!g_sound) QSKIP(qPrintable(g_soundError));
    SoundServer::Watch();
    QObject context;
    const auto ask = [&context] {
        auto answered = std::make_shared<bool>(false);
        SoundServer::Ask(&context, [answered](quint64) { *answered = true; });
        return answered;
    };
    const auto first = ask();
    GUARDED_VERIFY(*first);
    const quint64 before = SoundServer::Connection();
    g_sound->End();
    QTest::qWait(3000);
    QString error;
    QVERIFY2(g_sound->StartAgain(&error), qPrintable(error));
    const auto back = ask();
    GUARDED_VERIFY(*back);
    // A while later, asked again: still that connection.
    QTest::qWait(1000);
    const auto later = ask();
    GUARDED_VERIFY(*later);
    QCOMPARE(SoundServer::Connection(), before + 1);
}

void TestMediaStart::toldOnceSteady_data()
{
    // How the sound server stands as a lesson waits for it to play at its
    // own pace: answering, ended (no stream can be made), or stopped all the
    // while.
    QTest::addColumn<QByteArray>("server");
    for (const char* server : {"answering", "ended", "stopped"})
        QTest::newRow(server) << QByteArray(server);
}

void TestMediaStart::toldOnceSteady()
{
    // Whatever the server does, the lesson is told in the end: it never waits
    // for ever (one that stays stopped is played on once the wait's bound is
    // over), and the stream that told it is gone once the server runs.
    QFETCH(QByteArray, server);
    if (!g_sound) QSKIP(qPrintable(g_soundError));
    SoundServer::Watch();
    QObject context;
    auto answered = std::make_shared<bool>(false);
    SoundServer::Ask(&context, [answered](quint64) { *answered = true; });
    GUARDED_VERIFY(*answered);
    const auto pid = pid_t(g_sound->ServerId());
    QString error;
    auto back = qScopeGuard([&] {
        if (server == "stopped") ::kill(pid, SIGCONT);
        if (server == "ended") g_sound->StartAgain(&error);
    });
    if (server == "ended") g_sound->End();
    if (server == "stopped") QCOMPARE(::kill(pid, SIGSTOP), 0);
    auto steady = std::make_shared<bool>(false);
    SoundServer::WhenSteady(&context, [steady] { *steady = true; });
    GUARDED_VERIFY(*steady);
    back.dismiss();
    if (server == "stopped") QCOMPARE(::kill(pid, SIGCONT), 0);
    if (server == "ended") QVERIFY2(g_sound->StartAgain(&error), qPrintable(error));
    GUARDED_VERIFY(playbackStreams().isEmpty());
}

QUILLON_TEST_ENTRY(TestMediaStart, argc, argv)
{
    // The program's sound goes to a server of the test's own.
    PrivateSound sound;
    if (sound.Start(&g_soundError)) g_sound = &sound;
    QApplication app(argc, argv);
    TestMediaStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mediastart.moc"
