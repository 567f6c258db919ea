#include <gst/gst.h>
#include <pthread.h>
#include <signal.h>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "AppFixture.h"
#include "ChildProgram.h"
#include "PrivateSound.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "ToneLesson.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/CKM.h"
#include "data/CVideo.h"
#include "data/Globals.h"
#include "engine/CButtonST.h"
#include "engine/CStaticTrans.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/media/MediaGraph.h"
#include "platform/media/VideoPane.h"
#include "video/CVideoDlg.h"
#include "video/CVideoPlayDlg.h"

// The media's first start in a run asks each device provider of the machine
// what it has, and one may take tens of seconds (a graphics driver's, on a
// loaded machine). The tests' own provider stands for such a one: its start
// waits at a gate until the test opens it, after it has seen the window go
// on meanwhile. Called on the interface thread, nothing could open the gate
// while it waited, so it goes on at once, and the window was seen to do
// nothing meanwhile.
namespace {

pthread_t g_interfaceThread;
// What the interface thread has done: ticks of a timer, paints of the page.
std::atomic<int> g_ticks{0};
std::atomic<int> g_paints{0};
// Where they stood as the start reached the gate (-1 before).
std::atomic<int> g_ticksAtGate{-1};
std::atomic<int> g_paintsAtGate{-1};
// How many it saw while the start was held there (-1 before it went on).
std::atomic<int> g_ticksHeld{-1};
std::atomic<int> g_paintsHeld{-1};
std::mutex g_gateMutex;
std::condition_variable g_gateOpened;
bool g_bGateOpen = false;

void openGate()
{
    {
        std::lock_guard lock(g_gateMutex);
        g_bGateOpen = true;
    }
    g_gateOpened.notify_all();
}

struct SlowProvider {
    GstDeviceProvider parent;
};

struct SlowProviderClass {
    GstDeviceProviderClass parent_class;
};

G_DEFINE_TYPE(SlowProvider, slow_provider, GST_TYPE_DEVICE_PROVIDER)

gboolean slowStart(GstDeviceProvider*)
{
    const int ticks = g_ticks;
    const int paints = g_paints;
    g_paintsAtGate = paints;
    g_ticksAtGate = ticks;
    if (!pthread_equal(pthread_self(), g_interfaceThread)) {
        std::unique_lock lock(g_gateMutex);
        g_gateOpened.wait(lock, [] { return g_bGateOpen; });
    }
    g_paintsHeld = g_paints - paints;
    g_ticksHeld = g_ticks - ticks;
    return TRUE;
}

void slow_provider_class_init(SlowProviderClass* klass)
{
    GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
    provider->start = slowStart;
    gst_device_provider_class_set_static_metadata(provider, "Slow cameras", "Video/Source",
                                                  "Takes its time to start", "Quillon tests");
}

void slow_provider_init(SlowProvider*) {}

// What the time label says while a lesson waits for its sound server, and
// what the trace says.
const QString kSoundAway = QStringLiteral("声音暂不可用，稍候继续");
const QByteArray kWaits = "waits for its sound server";

// The course of one lesson, v.1-1.avi, of 12 s.
QString courseOfOneLesson()
{
    return QStringLiteral(
        "<type:km><id:1><name:演示文稿><version:1>\r\n"
        "<type:zj><kmid:1><zjid:1><name:基本操作>\r\n"
        "<type:video><kmid:1><zjid:1><filename:v.1-1.avi><length:12><jifen:1>"
        "<desc:第一课>\r\n");
}

// In a child started on a sound server that its parent holds stopped: the
// run's first lesson (the file "lesson" of the child's folder) opened. Says
// WAITS once the learner is told the lesson waits for its sound (and the
// trace has it), answers PING with PONG meanwhile, and once the lesson has
// ended, END with the time label as the end's message found it, the
// position and status booked and the rows written.
int firstLessonOnASilentServer()
{
    AppFixture fixture;
    fixture.put("dat/tmdb/0000.dat", Gbk::encode(courseOfOneLesson()));
    QFile lesson(ChildProgram::Folder() + QStringLiteral("/lesson"));
    if (!lesson.open(QIODevice::ReadOnly)) return 2;
    fixture.put("dat/video/v.1-1.avi", lesson.readAll());
    Globals::m_strAppDir = fixture.path();
    CQuillonApp::Current()->m_strSessionID = QStringLiteral("qvm20260101-080000");
    Globals::StartLog(QString());
    Globals::OpenConnection();
    CQuillonDlg main;
    if (!main.Create(nullptr) || !main.m_pKM) return 3;
    main.show();
    ChildProgram::OnLine(&main, [](const QByteArray& line) {
        if (line == "PING") ChildProgram::Say("PONG");
    });
    QString label;
    MsgBox::setPresenter([&](const MsgBox::Message& m) {
        MsgBox::recorded().append(m);
        label = main.m_pVideoPlayDlg->m_staticPlayTime->text();
        return int(MsgBox::IdOk);
    });
    main.OnButtonVideo();
    main.m_pVideoDlg->BuildVideoListPage(0);
    main.m_pVideoDlg->m_strSeq = QStringLiteral("1");
    if (main.m_pVideoDlg->StartPlaylist() != 0) return 4;
    const auto trace = [] {
        QFile log(Globals::LogPath());
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    };
    if (!TestGuard::Until([&] {
            return (main.m_pVideoPlayDlg->m_staticPlayTime->text() == kSoundAway &&
                    trace().contains(kWaits)) ||
                   !MsgBox::recorded().isEmpty();
        }))
        return 5;
    if (MsgBox::recorded().isEmpty()) ChildProgram::Say("WAITS");
    if (!TestGuard::Until([] { return !MsgBox::recorded().isEmpty(); })) return 6;
    const CVideo* v = main.m_pKM->m_arrVideo.first();
    ChildProgram::Say(
        QStringLiteral("END %1 %2 %3 %4")
            .arg(v->m_nPos)
            .arg(v->m_nStatus)
            .arg(fixture.rows(QStringLiteral("select f_filename from tb_op_video")).size())
            .arg(label)
            .toUtf8());
    ChildProgram::SayMessages();
    return 0;
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++g_paints;
        return false;
    }
};

}  // namespace

// The first lesson of a run, opened as the media start for the first time.
class TestFirstLesson : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowGoesOnWhileTheMediaStart();
    void firstLessonWaitsForASilentServer_data();
    void firstLessonWaitsForASilentServer();

private:
    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
};

void TestFirstLesson::initTestCase()
{
    m_fixture = new AppFixture;
    m_fixture->put("dat/tmdb/0000.dat", Gbk::encode(courseOfOneLesson()));
    const QByteArray lesson = ToneLesson::Avi(12);
    QVERIFY(!lesson.isEmpty());
    m_fixture->put("dat/video/v.1-1.avi", lesson);
    Globals::m_strAppDir = m_fixture->path();
    CQuillonApp::Current()->m_strSessionID = QStringLiteral("qvm20260101-080000");
    Globals::StartLog(QString());
    Globals::OpenConnection();
    QVERIFY(Globals::m_pConnection);
    m_main = new CQuillonDlg;
    QVERIFY(m_main->Create(nullptr));
    m_main->show();
    QVERIFY(TestGuard::WindowExposed(m_main));
    QVERIFY(m_main->m_pKM);
    QCOMPARE(m_main->m_pKM->m_arrVideo.size(), 1);
}

void TestFirstLesson::cleanupTestCase()
{
    openGate();
    delete m_main;
    Globals::CloseConnection();
    delete m_fixture;
}

void TestFirstLesson::windowGoesOnWhileTheMediaStart()
{
    CVideoPlayDlg* player = m_main->m_pVideoPlayDlg;
    CVideoDlg* page = m_main->m_pVideoDlg;
    m_main->OnButtonVideo();
    page->BuildVideoListPage(0);
    page->m_strSeq = QStringLiteral("1");
    // The page is drawn again at each tick, as a running clock on it would be.
    PaintCounter counter;
    player->installEventFilter(&counter);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, player, [player] {
        ++g_ticks;
        player->update();
    });
    timer.start(20);
    QCOMPARE(page->StartPlaylist(), 0);
    QVERIFY(player->isVisible());
    // Held at the gate, the window ticks and draws; the lesson is loading.
    GUARDED_VERIFY(g_ticksHeld >= 0 || (g_ticksAtGate >= 0 && g_ticks - g_ticksAtGate >= 5 &&
                                        g_paints - g_paintsAtGate >= 2));
    if (g_ticksHeld < 0) {
        QVERIFY(player->m_pGraph);
        QVERIFY(!player->m_pGraph->GetDuration(nullptr));
        QVERIFY(player->isVisible());
        // The learner goes back to the list meanwhile, and opens the lesson
        // again: it loads once the media have started.
        QTest::mouseClick(player->m_pBtnReturn, Qt::LeftButton, {},
                          player->m_pBtnReturn->rect().center());
        QVERIFY(!player->isVisible());
        const QPointer<MediaGraph> left = player->m_pGraph;
        page->BuildVideoListPage(0);
        page->m_strSeq = QStringLiteral("1");
        QCOMPARE(page->StartPlaylist(), 0);
        QVERIFY(!left);
        QVERIFY(player->m_pGraph);
        QVERIFY(!player->m_pGraph->GetDuration(nullptr));
    }
    openGate();
    GUARDED_VERIFY(g_ticksHeld >= 0);
    QVERIFY2(g_ticksHeld >= 5 && g_paintsHeld >= 2,
             qPrintable(QStringLiteral("while the media started the window ticked %1 times and "
                                       "was drawn %2 times")
                            .arg(g_ticksHeld.load())
                            .arg(g_paintsHeld.load())));
    // Then the lesson plays, its picture shown.
    GUARDED_VERIFY(player->m_pGraph && player->m_pGraph->GetDuration(nullptr));
    qint64 position = 0;
    GUARDED_VERIFY(player->m_pGraph->GetCurrentPosition(&position) && position > 0);
    GUARDED_VERIFY(!player->m_pGraph->VideoWindow()->CurrentImage().isNull());
    QCOMPARE(MsgBox::recorded().size(), 0);
}

void TestFirstLesson::firstLessonWaitsForASilentServer_data()
{
    QTest::addColumn<QByteArray>("lesson");
    QTest::newRow("AVI (Motion-JPEG, PCM)") << ToneLesson::Avi(12);
    QTest::newRow("MP4 (H.264, AAC)") << ToneLesson::Mp4(12);
    QTest::newRow("Matroska (H.264, Vorbis)") << ToneLesson::MkvH264(12);
    QTest::newRow("WAV") << ToneLesson::Wav(12);
}

void TestFirstLesson::firstLessonWaitsForASilentServer()
{
    // The sound server of a run takes connections and answers none (a
    // stopped process) when the first lesson opens: the learner is told in a
    // few seconds that the lesson waits for its sound (the trace says it
    // too), the window goes on answering, and once the server answers the
    // lesson plays from its start to its end, booked as such.
    QFETCH(QByteArray, lesson);
    QVERIFY2(lesson.size() > 1000, "gst-launch-1.0 did not make the lesson");
    PrivateSound silent;
    QString error;
    QVERIFY2(silent.Start(&error, PrivateSound::ForAChild), qPrintable(error));
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("lesson")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(lesson) == lesson.size());
    file.close();
    const auto server = pid_t(silent.ServerId());
    const auto resume = qScopeGuard([server] { ::kill(server, SIGCONT); });
    QCOMPARE(::kill(server, SIGSTOP), 0);
    ChildProgram::Start start;
    start.environment.insert(QStringLiteral("PULSE_SERVER"), silent.Address());
    ChildProgram child(QStringLiteral("silent server"), folder.path(), QString(),
                       ChildProgram::SameUser, start);
    QVERIFY2(child.waitForLine("WAITS"), child.output().constData());
    child.tell("PING");
    QVERIFY2(child.waitForLine("PONG"), child.output().constData());
    const qint64 mark = silent.Mark();
    QCOMPARE(::kill(server, SIGCONT), 0);
    const QByteArray end = child.waitForLineStarting("END ");
    QCOMPARE(child.finish(), 0);
    QCOMPARE(child.messages(), QStringList{"文件v.1-1.avi播放完毕！"});
    QCOMPARE(end, "END 12 1 1 正在播放 00:12/00:12");
    // Heard from its start to its end, in order.
    QList<int> heard;
    for (const int s : ToneLesson::Heard(silent.Since(mark), PrivateSound::kRate, 12))
        if (s >= 0) heard << s;
    QVERIFY(!heard.isEmpty());
    QVERIFY(heard.first() <= 1);
    QVERIFY(std::is_sorted(heard.begin(), heard.end()));
    QVERIFY(heard.last() >= 10);
}

QUILLON_TEST_ENTRY(TestFirstLesson, argc, argv)
{
    // A child plays on the sound server its parent named.
    const bool bChild = !ChildProgram::Scenario().isEmpty();
    // The program's sound goes to a server of the test's own.
    PrivateSound sound;
    QString soundError;
    if (!bChild && !sound.Start(&soundError))
        qWarning("no sound server: %s", qPrintable(soundError));
    g_interfaceThread = pthread_self();
    gst_init(nullptr, nullptr);
    if (!bChild)
        gst_device_provider_register(nullptr, "quillonslowcameras", GST_RANK_PRIMARY,
                                     slow_provider_get_type());
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    if (ChildProgram::Scenario() == QStringLiteral("silent server"))
        return firstLessonOnASilentServer();
    TestFirstLesson test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firstlesson.moc"
