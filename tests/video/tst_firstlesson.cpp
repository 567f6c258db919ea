#include <gst/gst.h>
#include <pthread.h>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "AppFixture.h"
#include "PrivateSound.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "ToneLesson.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/CKM.h"
#include "data/Globals.h"
#include "engine/CButtonST.h"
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

private:
    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
};

void TestFirstLesson::initTestCase()
{
    m_fixture = new AppFixture;
    m_fixture->put("dat/tmdb/0000.dat",
                   Gbk::encode(QStringLiteral(
                       "<type:km><id:1><name:演示文稿><version:1>\r\n"
                       "<type:zj><kmid:1><zjid:1><name:基本操作>\r\n"
                       "<type:video><kmid:1><zjid:1><filename:v.1-1.avi><length:12><jifen:1>"
                       "<desc:第一课>\r\n")));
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

QUILLON_TEST_ENTRY(TestFirstLesson, argc, argv)
{
    // The program's sound goes to a server of the test's own.
    PrivateSound sound;
    QString soundError;
    if (!sound.Start(&soundError)) qWarning("no sound server: %s", qPrintable(soundError));
    g_interfaceThread = pthread_self();
    gst_init(nullptr, nullptr);
    gst_device_provider_register(nullptr, "quillonslowcameras", GST_RANK_PRIMARY,
                                 slow_provider_get_type());
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestFirstLesson test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firstlesson.moc"
