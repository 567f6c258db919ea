#include "VideoPlayerFixture.h"

// The lesson player on media that fail it: files missing, special, cut or
// unplayable, a medium that stalls or fails while it plays, a disk that
// answers slowly, the program or its threads held up.
class TestVideoPlayerFaults : public VideoPlayerFixture {
    Q_OBJECT
private slots:
    void initTestCase() { startCase(); }
    void init() { startRow(); }
    void cleanupTestCase() { endCase(); }

    void busyWhileThePictureStarts();
    void busyInterfaceThread();
    void pictureThreadHeldUp();
    void stuckMedium();
    void swappedWhilePlaying();
    void writtenOverWhilePlaying();
    void missingFile_data();
    void missingFile();
    void specialFile_data();
    void specialFile();
    void unplayableFile_data();
    void unplayableFile();
    void failsWhilePlaying();
    void programHeld();
    void slowDisk_data();
    void slowDisk();
    void heldAfterItLoads_data();
    void heldAfterItLoads();
};

void TestVideoPlayerFaults::busyWhileThePictureStarts()
{
    // The picture's start waits a second for this thread; a first paint that
    // takes longer on a loaded machine must not leave the section dead, nor
    // need a second build: the picture is not this thread's.
    QTest::failOnWarning(kPictureInTheInterfaceThread);
    const int rebuilt = tracedTimes(kRebuilt);
    page()->BuildVideoListPage(0);
    page()->m_strSeq = QStringLiteral("1");
    QCOMPARE(page()->StartPlaylist(), 0);
    QThread::msleep(2500);
    QVERIFY(waitLoaded());
    GUARDED_VERIFY(videos()[0]->m_nPos >= 1);
    QVERIFY2(!traced("v.1-1.avi cannot be played"), qPrintable(traceTail()));
    QVERIFY(MsgBox::recorded().isEmpty());
    QCOMPARE(tracedTimes(kRebuilt), rebuilt);
}

void TestVideoPlayerFaults::busyInterfaceThread()
{
    // Continuous play with the interface thread held up as a loaded machine
    // holds it: 2.5 s as each section opens, and 0.4 s while a frame of the
    // section is on its way to the picture. Neither section is reported broken
    // or built twice.
    QTest::failOnWarning(kPictureInTheInterfaceThread);
    const int rebuilt = tracedTimes(kRebuilt);
    player()->m_checkContinue->setChecked(true);
    page()->BuildVideoListPage(1);
    page()->m_strSeq = QStringLiteral("1");
    QCOMPARE(page()->StartPlaylist(), 0);
    QPointer<MediaGraph> opened;
    QList<int> sections;
    QVERIFY(TestGuard::Until([&] {
        MediaGraph* graph = player()->m_pGraph;
        if (graph && graph != opened) {
            opened = graph;
            sections << player()->m_nCurSection;
            QThread::msleep(2500);
            QVideoSink* sink = pictureSink(graph);
            if (!sink) return true;
            auto frames = std::make_shared<int>(0);
            connect(sink, &QVideoSink::videoFrameChanged, this, [frames] {
                if (++*frames == 12) QThread::msleep(400);
            });
        }
        return !MsgBox::recorded().isEmpty();
    }));
    QCOMPARE(shownMessages(), QStringList{"已到最后一节!"});
    QCOMPARE(sections, (QList<int>{1, 2}));
    QVERIFY2(!traced("cannot be played"), qPrintable(traceTail()));
    for (const CVideo* v : videos().mid(0, 2)) {
        QCOMPARE(v->m_nPos, 4);
        QCOMPARE(v->m_nStatus, 1);
    }
    QCOMPARE(videoRows().size(), 1);
    QCOMPARE(tracedTimes(kRebuilt), rebuilt);
}

void TestVideoPlayerFaults::pictureThreadHeldUp()
{
    // On a machine loaded enough even the picture's own thread can keep a
    // frame past the media's patience, failing the medium after it has
    // played: it is built once more, which the trace tells, and goes on from
    // where it was.
    QTest::failOnWarning(kPictureInTheInterfaceThread);
    const int rebuilt = tracedTimes(kRebuilt);
    QVERIFY(start(1, 1));
    CVideo* v = videos()[0];
    QVideoSink* sink = pictureSink(player()->m_pGraph);
    QVERIFY(sink);
    const auto held = holdTwelfthFrame(sink, this);
    qint64 reached = 0;
    QVERIFY(TestGuard::Until([&] {
        if (!MsgBox::recorded().isEmpty()) return true;
        const qint64 at = position();
        // Never back to the start once it had played.
        if (at >= 0 && at + kSecond / 2 < reached) return true;
        reached = qMax(reached, at);
        return false;
    }));
    QCOMPARE(shownMessages(), QStringList{"文件v.1-1.avi播放完毕！"});
    QVERIFY(reached >= 3 * kSecond);
    QVERIFY2(!traced("cannot be played"), qPrintable(traceTail()));
    QCOMPARE(v->m_nPos, 4);
    QCOMPARE(v->m_nStatus, 1);
    QCOMPARE(videoRows().size(), 1);
    QVERIFY(v->m_nTimeUsed >= 3);
    QVERIFY(held->frames >= 12);
    // The frame held up is held in the picture's thread, never in this one.
    QVERIFY(!held->heldHere);
    QCOMPARE(tracedTimes(kRebuilt), rebuilt + 1);
    QVERIFY(traced("v.1-1.avi " + kRebuilt));
}

void TestVideoPlayerFaults::stuckMedium()
{
    // A medium whose thread never comes back while it loads (as when the
    // media's threads wait for each other) leaves the window free, and the
    // lesson is built anew and plays. Its thread is held before the graph
    // has heard that the medium loaded, so that only the load watch can give
    // it up: an opening whose medium a busy machine let load before the hold
    // took is left and opened again.
    auto release = std::make_shared<QSemaphore>();
    const auto unblock = qScopeGuard([release] { release->release(1000); });
    for (int opening = 1;; ++opening) {
        QVERIFY2(opening <= 20, "every opening loaded before its thread was held");
        page()->BuildVideoListPage(1);
        page()->m_strSeq = QStringLiteral("1");
        QCOMPARE(page()->StartPlaylist(), 0);
        MediaGraph* graph = player()->m_pGraph;
        // The first lesson of a run is built once the media have started.
        QVideoSink* sink = nullptr;
        GUARDED_VERIFY((sink = pictureSink(graph)) != nullptr);
        // The sink lives in the build's thread.
        auto held = std::make_shared<std::atomic_bool>(false);
        QMetaObject::invokeMethod(
            sink,
            [release, held] {
                *held = true;
                release->acquire();
            },
            Qt::QueuedConnection);
        QVERIFY(TestGuard::Until([&] { return held->load(); }));
        // Whatever the build said before the hold is heard now.
        QCoreApplication::sendPostedEvents();
        if (!graph->GetDuration(nullptr)) break;
        release->release();
        clickButton(player()->m_pBtnReturn);
    }
    // It is given up once its threads have stood still a few seconds, on the
    // clock the graph gives it (one that a busy machine does not run), far
    // sooner than a second player would be.
    IdleClock idle;
    idle.Restart();
    QVERIFY(TestGuard::Until([&] {
        lookAtGraph(idle, player()->m_pGraph);
        return traced(kRebuilt);
    }));
    QVERIFY2(idle.ElapsedMs() < 12000, qPrintable(QString::number(idle.ElapsedMs())));
    QVERIFY2(traced("v.1-1.avi " + kRebuilt + ": " + kNeverAnswered), qPrintable(traceTail()));
    QVERIFY(waitLoaded());
    GUARDED_VERIFY(position() > kSecond / 2);
    QVERIFY(MsgBox::recorded().isEmpty());
    QVERIFY2(!traced("cannot be played"), qPrintable(traceTail()));
}

void TestVideoPlayerFaults::swappedWhilePlaying()
{
    // Another file put at the lesson's name while it plays: the medium, built
    // once more after its picture's thread was held up, still plays the
    // lesson that was opened.
    const auto restore = putLesson(CLessonVideo::Make(QStringLiteral("第二课"), 4));
    const int rebuilt = tracedTimes(kRebuilt);
    QVERIFY(start(0, 2));
    QVideoSink* sink = pictureSink(player()->m_pGraph);
    QVERIFY(sink);
    holdTwelfthFrame(sink, this);
    QByteArray noise(8192, '\0');
    QRandomGenerator(44).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    QVERIFY(QFile::remove(m_fixture->file("dat/video/v.1-2.avi")));
    m_fixture->put("dat/video/v.1-2.avi", noise);
    GUARDED_VERIFY(!MsgBox::recorded().isEmpty());
    QVERIFY(ordersCarriedOut());
    QCOMPARE(shownMessages(), QStringList{"文件v.1-2.avi播放完毕！"});
    QCOMPARE(tracedTimes(kRebuilt), rebuilt + 1);
    QCOMPARE(videos()[1]->m_nPos, 4);
}

void TestVideoPlayerFaults::writtenOverWhilePlaying()
{
    // Another lesson copied onto the file while it plays (written over in
    // place): what was read before is not mixed with what comes after (a
    // demuxer given both may abort the program); the lesson is played on
    // anew, from the file as it is now, to its end.
    const auto restore = putLesson(ToneLesson::MkvH264(12));
    const int rebuilt = tracedTimes(kRebuilt);
    QVERIFY(start(0, 2));
    GUARDED_VERIFY(position() >= 2 * kSecond);
    m_fixture->put("dat/video/v.1-2.avi", ToneLesson::Avi(12));
    GUARDED_VERIFY(!MsgBox::recorded().isEmpty());
    QVERIFY(ordersCarriedOut());
    QCOMPARE(shownMessages(), QStringList{"文件v.1-2.avi播放完毕！"});
    QVERIFY2(traced("v.1-2.avi " + kRebuilt + ": the lesson's file was changed as it was read"),
             qPrintable(traceTail()));
    QCOMPARE(tracedTimes(kRebuilt), rebuilt + 1);
}

void TestVideoPlayerFaults::missingFile_data()
{
    QTest::addColumn<bool>("afterPlaying");  // reached by next from a section that played
    QTest::newRow("after a played section") << true;
    QTest::newRow("first section of a run") << false;
}

void TestVideoPlayerFaults::missingFile()
{
    QFETCH(bool, afterPlaying);
    if (afterPlaying) {
        QVERIFY(start(0, 1));
        QVERIFY(waitPlayed(0));
    }
    QVERIFY(QFile::rename(m_fixture->file("dat/video/v.1-2.avi"), m_fixture->file("moved.avi")));
    const auto restore = qScopeGuard([this] {
        QFile::rename(m_fixture->file("moved.avi"), m_fixture->file("dat/video/v.1-2.avi"));
    });
    if (afterPlaying) {
        clickButton(player()->m_pBtnNext);
    } else {
        QVERIFY(startRunAtSection2());
    }
    QCOMPARE(MsgBox::recorded().size(), 2);
    QCOMPARE(
        MsgBox::recorded()[0].text,
        QDir::toNativeSeparators(m_fixture->file("dat/video/v.1-2.avi")) + " 不存在，无法播放！");
    QCOMPARE(MsgBox::recorded()[1].text, "播放失败，请与技术支持人员联系");
    // The page shows the section, no time of the section before, and the
    // volume; nothing plays.
    QCOMPARE(player()->m_staticPlayTime->text(), "正在播放 00:00/00:00");
    QCOMPARE(player()->m_sliderPosition->GetPos(), 0);
    QCOMPARE(player()->m_sliderVolume->GetPos(), 99);
    QCOMPARE(player()->m_nCurSection, 2);
    QCOMPARE(player()->m_nGraphState, 0);
    QVERIFY(!player()->m_bPlaying);
    QVERIFY(!player()->IsTimerRunning(IDT_PLAY_POSITION));
    QCOMPARE(videos()[1]->m_tStart, 0);
    QCOMPARE(videoRows().size(), afterPlaying ? 1 : 0);  // the first section's stretch

    // The first section went with its file: play finds nothing to play, and
    // neither section is given time or a position.
    QVERIFY(!player()->m_pGraph);
    const int firstPosition = videos()[0]->m_nPos;
    clickButton(player()->m_pBtnPlay);
    QTest::qWait(1100);
    clickButton(player()->m_pBtnStop);
    QCOMPARE(videoRows().size(), afterPlaying ? 1 : 0);
    QCOMPARE(videos()[1]->m_nTimeUsed, 0);
    QCOMPARE(videos()[1]->m_nPos, 0);
    QCOMPARE(videos()[0]->m_nPos, firstPosition);
}

void TestVideoPlayerFaults::specialFile_data()
{
    QTest::addColumn<PlantedFile::Kind>("kind");
    QTest::addColumn<QString>("reason");
    const QString notRegular = QStringLiteral("不是普通文件（而是管道、设备或套接字）");
    QTest::newRow("FIFO") << PlantedFile::Fifo << notRegular;
    QTest::newRow("link to /dev/zero") << PlantedFile::EndlessDevice << notRegular;
    QTest::newRow("socket") << PlantedFile::Socket << notRegular;
    QTest::newRow("folder") << PlantedFile::Folder
                            << QStringLiteral("这是一个文件夹，不是课程文件");
}

void TestVideoPlayerFaults::specialFile()
{
    // Something other than a file in place of a lesson: the learner is told
    // what stands there, once, and the trace has it; nothing opens it.
    QFETCH(PlantedFile::Kind, kind);
    QFETCH(QString, reason);
    const QString file = m_fixture->file("dat/video/v.1-2.avi");
    const auto restore = putLesson({});
    QVERIFY(PlantedFile::Make(kind, file));
    const auto unplant = qScopeGuard([file] {
        QDir(file).removeRecursively();
        QFile::remove(file);
    });
    CVideo* v = sittingLeft();
    const int traces = tracedTimes("v.1-2.avi 不是普通文件");
    QVERIFY(PlantedFile::ReturnsHereWithin(
        [this] {
            startRunAtSection2();
            QTest::qWait(500);
        },
        {file}));
    QCOMPARE(shownMessages(),
             QStringList{TextFile::failureMessage("播放失败，请与技术支持人员联系",
                                                  QDir::toNativeSeparators(file), reason)});
    QCOMPARE(tracedTimes("v.1-2.avi 不是普通文件"), traces + 1);
    QCOMPARE(player()->m_nCurSection, 2);
    QVERIFY(!player()->m_pGraph);
    QCOMPARE(player()->m_staticPlayTime->text(), "正在播放 00:00/00:00");
    QCOMPARE(player()->m_sliderVolume->GetPos(), 99);
    QVERIFY(!player()->m_bPlaying);
    QVERIFY(!player()->IsTimerRunning(IDT_PLAY_POSITION));
    clickButton(player()->m_pBtnPlay);
    QTest::qWait(300);
    clickButton(player()->m_pBtnStop);
    QCOMPARE(v->m_nPos, 2);
    QCOMPARE(v->m_nStatus, -1);
    QCOMPARE(v->m_nTimeUsed, 0);
    QCOMPARE(v->m_bChanged, 0);
    QVERIFY(videoRows().isEmpty());
    QCOMPARE(MsgBox::recorded().size(), 1);
}

void TestVideoPlayerFaults::unplayableFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("afterPlaying");  // reached by next from a section that played
    QByteArray noise(8192, '\0');
    QRandomGenerator(33).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    QTest::newRow("random bytes, from the list") << noise << false;
    QTest::newRow("random bytes, after a played section") << noise << true;
    QTest::newRow("empty, after a played section") << QByteArray() << true;
    // What is left of a lesson cut short: loaded, but nothing to play.
    QTest::newRow("a lesson cut to 1 KB, from the list") << demoLesson(1024) << false;
    QTest::newRow("a lesson cut to 4 KB, after a played section") << demoLesson(4096) << true;
    QTest::newRow("a lesson cut to 50 KB, after a played section") << demoLesson(50 * 1024) << true;
    QTest::newRow("a lesson cut to 50 KB, from the list") << demoLesson(50 * 1024) << false;
    QTest::newRow("a lesson cut to 4 KB, from the list") << demoLesson(4096) << false;
    QTest::newRow("an MP4 cut in half, from the list") << halfAnMp4() << false;
    QTest::newRow("an MP4 cut to 1 KB, from the list") << halfAnMp4().left(1024) << false;
}

void TestVideoPlayerFaults::unplayableFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, afterPlaying);
    QVERIFY(!content.isEmpty() ||
            QTest::currentDataTag() == QByteArray("empty, after a played section"));
    g_now = 1'800'000'000;
    Clock::setNowForTest([] { return g_now; });
    const auto restore = putLesson(content);
    CVideo* bad = sittingLeft();
    const int length = bad->m_nLength;
    const int rebuilt = tracedTimes(kRebuilt);
    const int unanswered = tracedTimes(kNeverAnswered);
    QElapsedTimer opened;
    // The time in which the graph's own threads stood idle, as its watches
    // count it: what a busy machine does not run.
    IdleClock idle;
    if (afterPlaying) {
        QVERIFY(start(0, 1));
        QVERIFY(waitPlayed(0));
        g_now += 10;
        opened.start();
        idle.Restart();
        clickButton(player()->m_pBtnNext);
    } else {
        opened.start();
        idle.Restart();
        QVERIFY(startRunAtSection2());
    }
    QCOMPARE(player()->m_nCurSection, 2);

    QVERIFY(TestGuard::Until([&] {
        lookAtGraph(idle, player()->m_pGraph);
        return !MsgBox::recorded().isEmpty();
    }));
    expectPlayFailure();
    if (QTest::currentTestFailed()) return;
    // Told as soon as the media say what the file holds: not after the time a
    // medium is given to move, nor on a second player. Now and then the
    // media's own threads wait for each other for ever as they give up such a
    // file and say nothing (about one opening of the cut MP4 in a few, after
    // other files were given up): that player is given up within a few
    // seconds too, and the second one tells what the file holds.
    QVERIFY2(idle.ElapsedMs() < 8000, qPrintable(QString::number(idle.ElapsedMs())));
    const bool unansweredOnce = tracedTimes(kNeverAnswered) == unanswered + 1;
    QVERIFY(unansweredOnce || tracedTimes(kNeverAnswered) == unanswered);
    QCOMPARE(tracedTimes(kRebuilt), rebuilt + (unansweredOnce ? 1 : 0));
    if (unansweredOnce)
        qWarning("the first player never answered; told after %lld ms", opened.elapsed());
    // The panel shows no time of the section before, and shows the volume.
    QCOMPARE(player()->m_staticPlayTime->text(), "正在播放 00:00/00:00");
    QCOMPARE(player()->m_sliderPosition->GetPos(), 0);
    QCOMPARE(player()->m_sliderVolume->GetPos(), 99);
    // Nothing of it booked.
    QCOMPARE(bad->m_tStart, 0);
    QCOMPARE(bad->m_nPos, 2);
    QCOMPARE(bad->m_nStatus, -1);
    QCOMPARE(bad->m_nLength, length);
    QCOMPARE(bad->m_bChanged, 0);

    // Play and stop on it, then the return, book nothing either.
    g_now += 20;
    clickButton(player()->m_pBtnPlay);
    QTest::qWait(300);
    g_now += 20;
    clickButton(player()->m_pBtnStop);
    g_now += 20;
    clickButton(player()->m_pBtnReturn);
    QCOMPARE(MsgBox::recorded().size(), 1);
    QCOMPARE(bad->m_nTimeUsed, 0);
    QCOMPARE(bad->m_nPos, 2);
    QCOMPARE(videoRows().size(), afterPlaying ? 1 : 0);
    QVERIFY(videoRows().filter("|v.1-2.avi|").isEmpty());
    Globals::saveVideoStatus();
    for (const QString& used :
         m_fixture->rows("select f_timeused from tb_st_video where f_filename = 'v.1-2.avi'"))
        QCOMPARE(used, "0");

    // A good lesson after it plays.
    QVERIFY(start(0, 3));
    GUARDED_VERIFY(position() > kSecond / 2);
    QCOMPARE(MsgBox::recorded().size(), 1);
}

void TestVideoPlayerFaults::failsWhilePlaying()
{
    // A lesson whose pictures from its tenth second on claim a size no decoder
    // takes: it loads and plays, then fails.
    QByteArray video = CLessonVideo::Make(QStringLiteral("第二课"), 16);
    const QByteArray sof("\xff\xc0\x00\x11\x08", 5);
    int frame = 0;
    for (qsizetype at = video.indexOf(sof); at >= 0; at = video.indexOf(sof, at + 1))
        if (++frame > 10 * CLessonVideo::kFps)
            qToBigEndian<quint32>(0xffdcffdc, video.data() + at + sof.size());
    QCOMPARE(frame, 16 * CLessonVideo::kFps);
    const auto restore = putLesson(video);
    QVERIFY(start(0, 2));
    CVideo* v = videos()[1];
    expectPlayFailure();
    if (QTest::currentTestFailed()) return;

    // What the ticks recorded stays: the position, and the stretch up to the
    // last tick, written and counted as a stop would.
    QCOMPARE(v->m_nLength, 16);
    QVERIFY2(v->m_nPos >= 2, qPrintable(QString::number(v->m_nPos)));
    QCOMPARE(v->m_nStatus, -1);
    QCOMPARE(v->m_bChanged, 1);
    QCOMPARE(v->m_tStart, 0);
    const QStringList rows = videoRows();
    QCOMPARE(rows.size(), 1);
    const QStringList row = rows[0].split(u'|');
    QCOMPARE(row[6], "v.1-2.avi");
    QCOMPARE(row[8], QString::number(v->m_nPos));
    const auto at = [](const QString& text) {
        return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    };
    QCOMPARE(v->m_nTimeUsed, at(row[9]).secsTo(at(row[10])));
    QVERIFY(v->m_nTimeUsed >= 1);

    // Nothing more is booked on the way back.
    clickButton(player()->m_pBtnPlay);
    QTest::qWait(1100);
    clickButton(player()->m_pBtnReturn);
    QCOMPARE(videoRows().size(), 1);
    QCOMPARE(v->m_nTimeUsed, at(row[9]).secsTo(at(row[10])));
}

void TestVideoPlayerFaults::programHeld()
{
    // The whole program stopped a while (SIGSTOP, as a stopped session or a
    // swapping machine holds it) and continued: the media's clock ran on
    // meanwhile, but what nobody saw is neither passed over nor booked.
    const auto restore = putLesson(CLessonVideo::Make(QStringLiteral("第二课"), 16));
    CVideo* v = videos()[1];
    QVERIFY(start(0, 2));
    GUARDED_VERIFY(v->m_nPos >= 2);
    const int seen = v->m_nPos;
    QProcess stopper;
    stopper.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"), QStringLiteral("kill -STOP %1; sleep 8; kill -CONT %1")
                                             .arg(QCoreApplication::applicationPid())});
    QVERIFY(stopper.waitForFinished(TestGuard::Left()));
    // The ticks after it.
    int furthest = v->m_nPos;
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 1500) {
        QTest::qWait(50);
        furthest = qMax(furthest, v->m_nPos);
    }
    QVERIFY2(furthest <= seen + 3,
             qPrintable(QStringLiteral("%1 after %2").arg(furthest).arg(seen)));
    QCOMPARE(v->m_nStatus, -1);
    QVERIFY(MsgBox::recorded().isEmpty());
    // It plays on from there.
    GUARDED_VERIFY(v->m_nPos > furthest);
}

void TestVideoPlayerFaults::slowDisk_data()
{
    QTest::addColumn<QByteArray>("content");  // of section 2
    QTest::addColumn<qint64>("limit");        // bytes a second read, 0 none
    QTest::addColumn<qint64>("failFrom");     // where reads fail on, -1 nowhere
    // Three large noisy pictures, a second each: the first alone takes the
    // disk longer than loading is ever given on a machine.
    QTest::newRow("read at 10 KB/s")
        << gstWritten(QStringLiteral("videotestsrc pattern=snow num-buffers=3 ! "
                                     "video/x-raw,width=800,height=600,framerate=1/1 ! "
                                     "jpegenc quality=95 ! avimux"))
        << qint64(10 * 1024) << qint64(-1);
    const QByteArray lesson = CLessonVideo::Make(QStringLiteral("第二课"), 16);
    QTest::newRow("reads failing from its middle") << lesson << qint64(0) << lesson.size() / 2;
}

void TestVideoPlayerFaults::slowDisk()
{
    // A good lesson on a disk that gives its data slowly (a network share, a
    // slow card) plays late, on its first player: waiting for the disk is not
    // standing still. One whose reads fail is told.
    QFETCH(QByteArray, content);
    QFETCH(qint64, limit);
    QFETCH(qint64, failFrom);
    QVERIFY(!content.isEmpty());
    const auto restore = putLesson(content);
    const QString folder = m_fixture->file("dat/video");
    const QString file = m_fixture->file("dat/video/v.1-2.avi");
    SlowDisk disk(folder);
    if (!disk.ok()) QSKIP(qPrintable(disk.error()));
    QVERIFY(disk.Forget(file));
    if (limit > 0 && !disk.LimitReads(limit)) QSKIP(qPrintable(disk.error()));
    if (failFrom >= 0) QVERIFY(disk.FailFrom(file, failFrom));
    CVideo* v = sittingLeft();
    QVERIFY(startRunAtSection2());
    if (failFrom >= 0) {
        expectPlayFailure();
        return;
    }
    // Far beyond what the first picture takes at that rate.
    QVERIFY(TestGuard::Until(
        [&] { return !MsgBox::recorded().isEmpty() || position() > kSecond / 2; }));
    QVERIFY2(MsgBox::recorded().isEmpty(), qPrintable(traceTail()));
    QVERIFY2(!traced("cannot be played") && !traced(kRebuilt), qPrintable(traceTail()));
    QCOMPARE(player()->m_pCurVideo, v);
}

void TestVideoPlayerFaults::heldAfterItLoads_data()
{
    QTest::addColumn<bool>("disk");  // held reading a slow disk, else working
    QTest::newRow("reading a slow disk") << true;
    QTest::newRow("working") << false;
}

void TestVideoPlayerFaults::heldAfterItLoads()
{
    // A lesson that has loaded, played while its media's thread is held up
    // longer than a lesson is given to move (reading a slow disk, or working
    // on a busy machine): it waits, then plays on its first player.
    QFETCH(bool, disk);
    const auto restore = putLesson(CLessonVideo::Make(QStringLiteral("第二课"), 16));
    // What holds the thread: 120 KiB read at 8 KiB a second, or 12 s of work.
    QTemporaryDir dir;
    const QString held = dir.filePath(QStringLiteral("held"));
    QFile out(held);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(QByteArray(120 * 1024, 'x')) == 120 * 1024);
    out.close();
    std::unique_ptr<SlowDisk> slow;
    if (disk) {
        slow = std::make_unique<SlowDisk>(dir.path());
        if (!slow->ok()) QSKIP(qPrintable(slow->error()));
        QVERIFY(slow->Forget(held));
        if (!slow->LimitReads(8 * 1024)) QSKIP(qPrintable(slow->error()));
    }
    sittingLeft();
    // Held as it opens: it loads and sits at its start, not moved yet.
    QVERIFY(startRunAtSection2());
    player()->Pause();
    QVERIFY(TestGuard::Until([this] { return player()->m_bGraphBuilt != 0; }));
    QCOMPARE(position(), 0);
    QVideoSink* sink = pictureSink(player()->m_pGraph);
    QVERIFY(sink);
    auto over = std::make_shared<std::atomic_bool>(false);
    QMetaObject::invokeMethod(
        sink,
        [over, disk, held] {
            if (disk) {
                QFile file(held);
                if (file.open(QIODevice::ReadOnly)) file.readAll();
            } else {
                QElapsedTimer working;
                working.start();
                while (working.elapsed() < 12000) {
                }
            }
            *over = true;
        },
        Qt::QueuedConnection);
    clickButton(player()->m_pBtnPlay);
    QVERIFY(TestGuard::Until([&] { return over->load(); }));
    GUARDED_VERIFY(position() > kSecond / 2);
    QVERIFY2(!traced("cannot be played") && !traced(kRebuilt), qPrintable(traceTail()));
    QVERIFY(MsgBox::recorded().isEmpty());
}

QUILLON_TEST_ENTRY(TestVideoPlayerFaults, argc, argv)
{
    return runVideoPlayerTest<TestVideoPlayerFaults>(argc, argv);
}

#include "tst_videoplayerfaults.moc"
