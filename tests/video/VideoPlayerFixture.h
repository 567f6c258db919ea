#pragma once

#include <signal.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QVideoSink>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include "AppFixture.h"
#include "DemoLessons.h"
#include "EncodedLessons.h"
#include "FaultFs.h"
#include "GraphLooks.h"
#include "HeardSound.h"
#include "HeldFrame.h"
#include "HtmlViewTester.h"
#include "PlantedFile.h"
#include "PlayerControls.h"
#include "PlayerSays.h"
#include "PrivateSound.h"
#include "ProgressNotKept.h"
#include "SessionTrace.h"
#include "SlowDisk.h"
#include "SoundOutputs.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestRows.h"
#include "ToneLesson.h"
#include "ToneLessons.h"
#include "app/CErrorDlg.h"
#include "app/CExamDlg.h"
#include "app/CExerDlg.h"
#include "app/CHtmlDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/CKM.h"
#include "data/CProgressDb.h"
#include "data/CVideo.h"
#include "data/Globals.h"
#include "demodata/CCourseWriter.h"
#include "demodata/CDemoStyle.h"
#include "demodata/CLessonVideo.h"
#include "engine/CButtonST.h"
#include "engine/CStaticTrans.h"
#include "platform/base/Clock.h"
#include "platform/base/Gbk.h"
#include "platform/base/IdleClock.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/base/TextFile.h"
#include "platform/media/MediaGraph.h"
#include "platform/media/VideoPane.h"
#include "platform/ui/TrackBar.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlView.h"
#include "video/CVideoDlg.h"
#include "video/CVideoPlayDlg.h"
#include "video/CViewingRecord.h"

// What the lesson player's tests share: a main window made as the program
// makes it on short demo-style lessons and a sound file, what its rows expect
// of it, and the entry of their test files, with the parts above (what was
// heard, the lessons made, the media's outputs and pictures followed or held,
// the session's trace, the player's controls).

namespace {

constexpr qint64 kSecond = 10000000;

inline QString courseText()
{
    return QStringLiteral(
        "<type:km><id:1><name:演示文稿><version:1>\r\n"
        "<type:zj><kmid:1><zjid:1><name:基本操作>\r\n"
        "<type:zj><kmid:1><zjid:2><name:声音>\r\n"
        "<type:video><kmid:1><zjid:1><filename:v.1-1.avi><length:75><jifen:1><desc:第一课>\r\n"
        "<type:video><kmid:1><zjid:1><filename:v.1-2.avi><length:75><jifen:1><desc:第二课>\r\n"
        "<type:video><kmid:1><zjid:2><filename:v.2-1's.wav><length:75><jifen:1>"
        "<desc:有声的一课>\r\n");
}

// The texts of the message boxes shown, in order.
inline QStringList shownMessages()
{
    QStringList shown;
    for (const MsgBox::Message& m : MsgBox::recorded()) shown << m.text;
    return shown;
}

inline qint64 g_now = 0;

}  // namespace

// The lesson player in a main window made as the program makes it, on short
// demo-style videos and a sound file in the video folder: one for a whole
// test class, whose initTestCase, init and cleanupTestCase call startCase,
// startRow and endCase.
class VideoPlayerFixture : public QObject {
protected:
    void startCase();
    void startRow();
    void endCase();

    CVideoDlg* page() const { return m_main->m_pVideoDlg; }
    CVideoPlayDlg* player() const { return m_main->m_pVideoPlayDlg; }
    QList<CVideo*> videos() const { return m_main->m_pKM->m_arrVideo; }
    // Starts the list of a chapter at a section and waits until its media
    // has loaded.
    bool start(int chapter, int section);
    bool waitLoaded();
    // Starts a run of chapter 1 at section 2 from the list, the player as it
    // is before a run's first section (its volume slider at 0).
    bool startRunAtSection2();
    // Waits until the section's open stretch has played (a second or more).
    bool waitPlayed(int section);
    // Waits until the present build has carried out every order given to it
    // so far (it takes them in turn, in its own thread), and what it said
    // meanwhile has reached the player.
    bool ordersCarriedOut();
    qint64 position() const;
    QStringList videoRows() const;
    // The seconds the tb_op_video rows of a lesson tell: its time used
    // agrees with them.
    int rowSeconds(const CVideo* pVideo) const;
    // Section 2's file (v.1-2.avi) holds content until the returned guard
    // goes.
    [[nodiscard]] QScopeGuard<std::function<void()>> putLesson(const QByteArray& content);
    // Section 2's record as an earlier sitting left it (position 2, status -1).
    CVideo* sittingLeft();
    // What stands in section 2's place on a road of the box tables: nothing
    // ("missing") or a folder ("folder"); else its lesson. Put back when the
    // returned guard goes.
    [[nodiscard]] QScopeGuard<std::function<void()>> placeSection2(const QString& road);
    // The lessons' progress cannot be kept until the returned guard goes: the
    // database refuses it, and a folder stands where its text file would be
    // written. The learner is told at the next save.
    [[nodiscard]] QScopeGuard<std::function<void()>> failVideoSaves();
    // Waits for the one message of a section that cannot be played, and finds
    // the player stopped with the medium let go.
    void expectPlayFailure();
    // Section 2's lesson of that length, whose end's message (the only one)
    // was shown with the time label as label: heard after its break (what
    // was recorded from there on) from the second from (within one) on, in
    // order, to its end; the end told, and booked as reached.
    void expectHeardToItsEnd(const QList<int>& after, int from, int length, const QString& label,
                             const QByteArray& why);
    // The messages shown from now on are recorded (each answered OK), and
    // label takes the time label as each found it, until the guard goes.
    [[nodiscard]] QScopeGuard<std::function<void()>> recordMessagesWithTheLabel(QString* label);
    // Section 2 holds the lesson: played to its end once, on one player, its
    // pictures in order to its end, each second of its sound heard once in
    // order (sounded), and booked as listened to the end.
    void expectPlayedThroughOnce(const QByteArray& lesson, const QList<int>& sounded);

    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
};

inline bool VideoPlayerFixture::waitLoaded()
{
    // The opening's first tick has ended the new stretch once.
    const bool loaded = TestGuard::Until([this] {
        const CVideo* v = player()->m_pCurVideo;
        return player()->m_pGraph && player()->m_pGraph->GetDuration(nullptr) && v &&
               v->m_tStart > 0 && v->m_tEnd > 0;
    });
    // The timer of the section left may have ticked on the new graph before
    // its message that the media has loaded was taken.
    QCoreApplication::sendPostedEvents();
    return loaded;
}

inline bool VideoPlayerFixture::startRunAtSection2()
{
    player()->m_sliderVolume->SetPos(0);
    page()->BuildVideoListPage(0);
    page()->m_strSeq = QStringLiteral("2");
    return page()->StartPlaylist() == 0;
}

inline bool VideoPlayerFixture::waitPlayed(int section)
{
    return TestGuard::Until([this, section] { return CViewingRecord::Played(videos()[section]); });
}

inline bool VideoPlayerFixture::start(int chapter, int section)
{
    page()->BuildVideoListPage(chapter);
    page()->m_strSeq = QString::number(section);
    if (page()->StartPlaylist() != 0) return false;
    return waitLoaded();
}

inline qint64 VideoPlayerFixture::position() const
{
    qint64 p = -1;
    if (player()->m_pGraph) player()->m_pGraph->GetCurrentPosition(&p);
    return p;
}

inline QStringList VideoPlayerFixture::videoRows() const
{
    return m_fixture->rows(
        "select f_userid,f_sessionid,f_opid,f_kmid,f_zjid,f_zsdid,f_filename,f_startpos,"
        "f_endpos,f_start,f_end,f_jifen,f_result,f_desc from tb_op_video order by rowid");
}

inline int VideoPlayerFixture::rowSeconds(const CVideo* pVideo) const
{
    const auto at = [](const QString& text) {
        return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    };
    int seconds = 0;
    for (const QString& row : videoRows()) {
        const QStringList cells = row.split(u'|');
        if (cells[6] == pVideo->m_strFileName) seconds += int(at(cells[9]).secsTo(at(cells[10])));
    }
    return seconds;
}

inline QScopeGuard<std::function<void()>> VideoPlayerFixture::putLesson(const QByteArray& content)
{
    // Put as a new file at its name: a medium still open on the one there
    // (the last row's, stopped) reads on what it was opened on.
    const QByteArray kept = m_fixture->read("dat/video/v.1-2.avi");
    m_fixture->putAnew("dat/video/v.1-2.avi", content);
    return qScopeGuard(
        std::function<void()>([this, kept] { m_fixture->putAnew("dat/video/v.1-2.avi", kept); }));
}

inline CVideo* VideoPlayerFixture::sittingLeft()
{
    CVideo* v = videos()[1];
    v->m_nPos = 2;
    v->m_nStatus = -1;
    return v;
}

inline QScopeGuard<std::function<void()>> VideoPlayerFixture::placeSection2(const QString& road)
{
    const QString file = m_fixture->file("dat/video/v.1-2.avi");
    const QString moved = m_fixture->file("moved.avi");
    if (road == "missing") QFile::rename(file, moved);
    if (road == "folder") {
        QFile::rename(file, moved);
        PlantedFile::Make(PlantedFile::Folder, file);
    }
    return qScopeGuard(std::function<void()>([file, moved] {
        if (!QFileInfo::exists(moved)) return;
        QDir(file).removeRecursively();
        QFile::rename(moved, file);
    }));
}

inline QScopeGuard<std::function<void()>> VideoPlayerFixture::failVideoSaves()
{
    return progressNotKept(QStringLiteral("tb_st_video"), m_fixture->file("pf_blue/.video.st"));
}

inline bool VideoPlayerFixture::ordersCarriedOut()
{
    auto done = std::make_shared<std::atomic_bool>(false);
    if (QVideoSink* sink = pictureSink(player()->m_pGraph))
        QMetaObject::invokeMethod(
            sink, [done] { *done = true; }, Qt::QueuedConnection);
    else
        *done = true;
    const bool carried = TestGuard::Until([done] { return done->load(); });
    QCoreApplication::sendPostedEvents();
    return carried;
}

inline void VideoPlayerFixture::expectPlayFailure()
{
    GUARDED_VERIFY(!MsgBox::recorded().isEmpty());
    QVERIFY(ordersCarriedOut());
    QCOMPARE(MsgBox::recorded().size(), 1);
    QCOMPARE(MsgBox::recorded()[0].text, "播放失败，请与技术支持人员联系");
    // The trace says why.
    QVERIFY(traced("v.1-2.avi cannot be played"));
    QVERIFY(!player()->m_pGraph);
    QCOMPARE(player()->m_nGraphState, 0);
    QVERIFY(!player()->m_bPlaying);
    QVERIFY(!player()->IsTimerRunning(IDT_PLAY_POSITION));
}

inline QScopeGuard<std::function<void()>> VideoPlayerFixture::recordMessagesWithTheLabel(
    QString* label)
{
    MsgBox::setPresenter([this, label](const MsgBox::Message& m) {
        MsgBox::recorded().append(m);
        *label = player()->m_staticPlayTime->text();
        return int(MsgBox::IdOk);
    });
    return qScopeGuard(std::function<void()>([] { MsgBox::setPresenter({}); }));
}

inline void VideoPlayerFixture::expectHeardToItsEnd(const QList<int>& after, int from, int length,
                                                    const QString& label, const QByteArray& why)
{
    QVERIFY2(shownMessages() == QStringList{"文件v.1-2.avi播放完毕！"},
             qPrintable(shownMessages().join(u'\n') + u'\n' + traceTail()));
    QVERIFY2(!after.isEmpty(), why.constData());
    QVERIFY2(qAbs(after.first() - from) <= 1, why.constData());
    QVERIFY2(std::is_sorted(after.begin(), after.end()), why.constData());
    QVERIFY2(after.last() >= length - 2, why.constData());
    const QString lengthText = QString::asprintf("%02d:%02d", length / 60, length % 60);
    QCOMPARE(label, "正在播放 " + lengthText + "/" + lengthText);
    const CVideo* v = videos()[1];
    QCOMPARE(v->m_nPos, length);
    QCOMPARE(v->m_nStatus, 1);
    const QStringList rows = videoRows();
    QVERIFY(!rows.isEmpty());
    const QStringList row = rows.last().split(u'|');
    QCOMPARE(row.mid(6, 3), (QStringList{"v.1-2.avi", "0", QString::number(length)}));
    QCOMPARE(row[12], "1");
}

inline void VideoPlayerFixture::startCase()
{
    m_fixture = new AppFixture;
    m_fixture->put("dat/tmdb/0000.dat", Gbk::encode(courseText()));
    m_fixture->put("dat/video/v.1-1.avi", CLessonVideo::Make(QStringLiteral("第一课"), 4));
    m_fixture->put("dat/video/v.1-2.avi", CLessonVideo::Make(QStringLiteral("第二课"), 4));
    // A section with sound, which must play although the machine has no sound
    // device, long enough to seek in before it ends on a loaded machine.
    m_fixture->put("dat/video/v.2-1's.wav", ToneLesson::Wav(12));
    g_toneLesson = ToneLesson::Avi(kToneSeconds);
    Globals::m_strAppDir = m_fixture->path();
    CQuillonApp::Current()->m_strSessionID = QStringLiteral("qvm20260101-080000");
    Globals::StartLog(QString());  // the run's trace, which names the refusals
    Globals::OpenConnection();
    QVERIFY(Globals::m_pConnection);
    m_main = new CQuillonDlg;
    QVERIFY(m_main->Create(nullptr));
    m_main->show();
    QVERIFY(TestGuard::WindowExposed(m_main));
    QVERIFY(m_main->m_pKM);
    QCOMPARE(videos().size(), 3);
}

inline void VideoPlayerFixture::startRow()
{
    g_traceStart = traceSize();
    if (!m_main) return;
    Clock::setNowForTest({});
    player()->Stop();
    player()->m_bContinue = 0;
    player()->UpdateData(false);
    m_main->OnButtonVideo();
    for (CVideo* v : videos()) {
        v->m_tStart = v->m_tEnd = 0;
        v->m_nTimeUsed = 0;
        v->m_nStatus = 0;
        v->m_nPos = 0;
        v->m_bChanged = 0;
    }
    Globals::ExecuteSQL(QStringLiteral("delete from tb_op_video"));
    Globals::ExecuteSQL(QStringLiteral("delete from tb_st_video"));
    MsgBox::clear();
}

inline void VideoPlayerFixture::endCase()
{
    Clock::setNowForTest({});
    delete m_main;
    Globals::CloseConnection();
    delete m_fixture;
}

inline void VideoPlayerFixture::expectPlayedThroughOnce(const QByteArray& lesson,
                                                        const QList<int>& sounded)
{
    QVERIFY2(g_sound, qPrintable(g_soundError));
    QVERIFY2(lesson.size() > 1000, "gst-launch-1.0 did not make the lesson");
    const auto restore = putLesson(lesson);
    CVideo* v = sittingLeft();
    const int rebuilt = tracedTimes(kRebuilt);
    const int waits = tracedTimes(kWaits);
    // The times of the pictures handed to the panel (microseconds), from
    // every player.
    auto times = std::make_shared<QList<qint64>>();
    auto lock = std::make_shared<QMutex>();
    QPointer<QVideoSink> followed;
    const auto follow = [&] {
        QVideoSink* sink = pictureSink(player()->m_pGraph);
        if (!sink || sink == followed) return;
        followed = sink;
        connect(
            sink, &QVideoSink::videoFrameChanged, this,
            [times, lock](const QVideoFrame& frame) {
                const QMutexLocker locked(lock.get());
                if (frame.isValid() && frame.startTime() >= 0) times->append(frame.startTime());
            },
            Qt::DirectConnection);
    };
    const qint64 mark = g_sound->Mark();
    QVERIFY(startRunAtSection2());
    QVERIFY(TestGuard::Until([&] {
        follow();
        return !MsgBox::recorded().isEmpty();
    }));
    QCOMPARE(shownMessages(), QStringList{"文件v.1-2.avi播放完毕！"});
    const QMutexLocker locked(lock.get());
    QStringList shown;
    for (const qint64 t : std::as_const(*times)) shown << QString::number(t / 1000);
    const QList<int> heard = heardSince(mark, kToneSeconds);
    // Why first: a failure's message is cut after a thousand characters.
    const QByteArray why =
        (traceTail() + u'\n' + heardText(heard) + u'\n' + shown.join(u' ')).toUtf8();
    QVERIFY2(tracedTimes(kRebuilt) == rebuilt && tracedTimes(kWaits) == waits, why.constData());
    QVERIFY2(std::is_sorted(times->begin(), times->end()), why.constData());
    QVERIFY2(!times->isEmpty() && times->last() >= (kToneSeconds - 1) * 1000000LL, why.constData());
    // Each second of its sound heard once, in order.
    QList<int> tones;
    for (const int s : secondsOf(heard))
        if (tones.isEmpty() || tones.last() != s) tones << s;
    QVERIFY2(tones == sounded, why.constData());
    QCOMPARE(v->m_nPos, kToneSeconds);
    QCOMPARE(v->m_nStatus, 1);
}

// The entry of a test file of the lesson player: its process as the program's,
// its sound recorded by a server of its own.
template <class Test>
int runVideoPlayerTest(int argc, char** argv)
{
    FaultFs::Prepare();
    // The program's sound goes to a server of the test's own, recorded.
    PrivateSound sound;
    if (sound.Start(&g_soundError)) g_sound = &sound;
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    Test test;
    return QTest::qExec(&test, argc, argv);
}
