#include "VideoPlayerFixture.h"

// What the lesson player books: the stretches written and the time counted
// when a lesson is left, stopped, paused, closed with the program or before
// it has loaded, and the progress kept without a database.
class TestVideoPlayerRecords : public VideoPlayerFixture {
    Q_OBJECT
private slots:
    void initTestCase() { startCase(); }
    void init() { startRow(); }
    void cleanupTestCase() { endCase(); }

    void progressWithoutDatabase();
    void halfALesson();
    void nothingPlayed_data();
    void nothingPlayed();
    void pausedPastItsFirstSecond_data();
    void pausedPastItsFirstSecond();
    void leavingBeforeLoad_data();
    void leavingBeforeLoad();
    void exitBeforeLoad();
    void stoppedBeforeAnEstimatedEnd_data();
    void stoppedBeforeAnEstimatedEnd();
    void returnToTheList();
    void stretchClosedAtExit();
};

void TestVideoPlayerRecords::progressWithoutDatabase()
{
    CProgressDb* db = Globals::m_pConnection;
    Globals::m_pConnection = nullptr;
    const auto restore = qScopeGuard([db] { Globals::m_pConnection = db; });
    QVERIFY(start(0, 1));
    GUARDED_VERIFY(videos()[0]->m_nPos >= 1);
    clickButton(player()->m_pBtnNext);
    const QString text = Gbk::decode(m_fixture->read("pf_blue/.video.st"));
    QVERIFY2(text.contains(QStringLiteral("<filename:v.1-1.avi><startpos:0><endpos:%1><status:1>")
                               .arg(videos()[0]->m_nPos)),
             qPrintable(text));
    Globals::m_pConnection = db;
    QVERIFY(videoRows().isEmpty());
}

void TestVideoPlayerRecords::halfALesson()
{
    // Half of a lesson's file plays what it holds and ends: that is kept.
    const QByteArray whole = demoLesson();
    const auto restore = putLesson(whole.left(whole.size() / 2));
    QVERIFY(start(0, 2));
    CVideo* v = videos()[1];
    QCOMPARE(v->m_nLength, 3);
    GUARDED_VERIFY(!MsgBox::recorded().isEmpty());
    QVERIFY(ordersCarriedOut());
    QCOMPARE(MsgBox::recorded().size(), 1);
    QCOMPARE(MsgBox::recorded()[0].text, "文件v.1-2.avi播放完毕！");
    QCOMPARE(v->m_nPos, 3);
    QCOMPARE(v->m_nStatus, 1);
    QVERIFY2(v->m_nTimeUsed >= 2, qPrintable(QString::number(v->m_nTimeUsed)));
    const QStringList rows = videoRows();
    QCOMPARE(rows.size(), 1);
    const QStringList row = rows[0].split(u'|');
    QCOMPARE(row.mid(6, 3), (QStringList{"v.1-2.avi", "0", "3"}));
    QCOMPARE(row[12], "1");
}

void TestVideoPlayerRecords::nothingPlayed_data()
{
    QTest::addColumn<QByteArray>("content");  // of section 2
    QTest::addColumn<QString>("road");        // how the section is closed
    const QByteArray first3 = firstPictureOnly(3);
    const QByteArray first60 = firstPictureOnly(60);
    // Cut within its eighth picture: it loads with a second to play and ends
    // before that second.
    const QByteArray whole60 = CLessonVideo::Make(QStringLiteral("第二课"), 60);
    const QByteArray cut = whole60.left(pictureChunks(whole60)[7] + 100);
    const QByteArray good = CLessonVideo::Make(QStringLiteral("第二课"), 3);
    QTest::newRow("3 s, first picture only, its end") << first3 << "end";
    QTest::newRow("3 s, first picture only, its end while continuing") << first3 << "continue";
    QTest::newRow("60 s, first picture only, its end") << first60 << "end";
    QTest::newRow("60 s cut after its first second, its end") << cut << "end";
    QTest::newRow("60 s cut after its first second, its end while continuing") << cut << "continue";
    // A lesson that plays, held at its start and left there.
    QTest::newRow("paused at the start, return") << good << "return";
    QTest::newRow("paused at the start, next section") << good << "next";
    QTest::newRow("paused at the start, stop") << good << "stop";
    QTest::newRow("paused at the start, program exit") << good << "exit";
}

void TestVideoPlayerRecords::nothingPlayed()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, road);
    g_now = 1'800'000'000;
    Clock::setNowForTest([] { return g_now; });
    const auto restore = putLesson(content);
    CVideo* v = sittingLeft();
    const auto nothingBooked = [&] {
        QCOMPARE(v->m_nPos, 2);
        QCOMPARE(v->m_nStatus, -1);
        QCOMPARE(v->m_nTimeUsed, 0);
        QCOMPARE(v->m_bChanged, 0);
        QCOMPARE(v->m_tStart, 0);
        QVERIFY(videoRows().filter("|v.1-2.avi|").isEmpty());
        Globals::saveVideoStatus();
        QVERIFY(m_fixture->rows("select f_endpos from tb_st_video where f_filename = 'v.1-2.avi'")
                    .isEmpty());
    };

    if (road == "exit") {
        // The program closed on it.
        auto* own = new CVideoPlayDlg;
        QVERIFY(own->Create(nullptr));
        own->AddToPlaylist(v);
        own->GoToSection(1);
        own->Pause();
        QVERIFY(TestGuard::Until([own] { return own->m_bGraphBuilt != 0; }));
        g_now += 30;
        QTest::qWait(500);
        g_now += 30;
        delete own;
        nothingBooked();
        QVERIFY(MsgBox::recorded().isEmpty());
        return;
    }

    player()->m_checkContinue->setChecked(road == "continue");
    page()->BuildVideoListPage(0);
    page()->m_strSeq = QStringLiteral("2");
    QCOMPARE(page()->StartPlaylist(), 0);
    if (road == "end" || road == "continue") {
        // The learner is told, once, and the player stays on the section.
        expectPlayFailure();
        if (QTest::currentTestFailed()) return;
        QCOMPARE(player()->m_nCurSection, 2);
        QVERIFY(traced("v.1-2.avi cannot be played: it ended with nothing played"));
        nothingBooked();
        if (QTest::currentTestFailed()) return;
        g_now += 20;
        clickButton(player()->m_pBtnReturn);
        QCOMPARE(MsgBox::recorded().size(), 1);
        nothingBooked();
        return;
    }

    // Held as it opens: it loads and sits at its start.
    player()->Pause();
    QVERIFY(TestGuard::Until([this] { return player()->m_bGraphBuilt != 0; }));
    const qint64 held = position();
    QVERIFY(held < kSecond / 2);
    g_now += 30;
    QTest::qWait(500);
    QCOMPARE(position(), held);
    g_now += 30;
    if (road == "return")
        clickButton(player()->m_pBtnReturn);
    else if (road == "next")
        clickButton(player()->m_pBtnNext);
    else
        clickButton(player()->m_pBtnStop);
    QVERIFY(MsgBox::recorded().isEmpty());
    nothingBooked();
    if (QTest::currentTestFailed()) return;
    if (road == "next") {
        QCOMPARE(player()->m_nCurSection, 3);
        QVERIFY(waitLoaded());
    }
}

void TestVideoPlayerRecords::pausedPastItsFirstSecond_data()
{
    QTest::addColumn<QString>("road");  // how the section is closed
    QTest::newRow("stop") << "stop";
    QTest::newRow("return") << "return";
}

void TestVideoPlayerRecords::pausedPastItsFirstSecond()
{
    // A lesson paused just past its first second, the interface thread held
    // up since the last tick: the pause reads where it got to, and books it.
    QFETCH(QString, road);
    g_now = 1'800'000'000;
    Clock::setNowForTest([] { return g_now; });
    const auto restore = putLesson(CLessonVideo::Make(QStringLiteral("第二课"), 16));
    CVideo* v = sittingLeft();
    QVERIFY(start(0, 2));
    QVERIFY(!CViewingRecord::Played(v));
    g_now += 10;
    // No tick runs meanwhile; only the medium's reports of its position are
    // taken.
    const QDeadlineTimer deadline = TestGuard::Deadline();
    while (position() < kSecond && !deadline.hasExpired()) {
        QThread::msleep(100);
        QCoreApplication::sendPostedEvents(player()->m_pGraph, QEvent::MetaCall);
    }
    const qint64 reached = position();
    QVERIFY(reached >= kSecond);
    QVERIFY(!CViewingRecord::Played(v));
    player()->Pause();
    QCOMPARE(v->m_nPos, int(reached / kSecond));
    QCOMPARE(v->m_nStatus, -1);
    QCOMPARE(v->m_tEnd, g_now);
    g_now += 10;
    clickButton(road == "stop" ? player()->m_pBtnStop : player()->m_pBtnReturn);
    const QStringList rows = videoRows();
    QCOMPARE(rows.size(), 1);
    const QStringList row = rows[0].split(u'|');
    QCOMPARE(row.mid(6, 3), (QStringList{"v.1-2.avi", "0", QString::number(reached / kSecond)}));
    QCOMPARE(row[12], "-1");
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestVideoPlayerRecords::leavingBeforeLoad_data()
{
    QTest::addColumn<bool>("reused");    // the lesson was watched and left before
    QTest::addColumn<QString>("leave");  // the button that leaves it
    QTest::addColumn<bool>("loaded");    // left once its medium has played
    QTest::newRow("reused lesson, returned before load") << true << "return" << false;
    QTest::newRow("reused lesson, next before load") << true << "next" << false;
    QTest::newRow("first opening, returned before load") << false << "return" << false;
    QTest::newRow("reused lesson, returned after ticks") << true << "return" << true;
}

void TestVideoPlayerRecords::leavingBeforeLoad()
{
    QFETCH(bool, reused);
    QFETCH(QString, leave);
    QFETCH(bool, loaded);
    g_now = 1'800'000'000;
    Clock::setNowForTest([] { return g_now; });
    CVideo* v = videos()[0];
    if (reused) {
        QVERIFY(start(1, 1));
        QVERIFY(waitPlayed(0));
        g_now += 5;
        GUARDED_VERIFY(v->m_tEnd == g_now);
        g_now += 5;
        clickButton(player()->m_pBtnReturn);
        QCOMPARE(videoRows().size(), 1);
    }
    const int rowsBefore = videoRows().size();
    g_now += 10;
    const qint64 opened = g_now;
    page()->BuildVideoListPage(1);
    page()->m_strSeq = QStringLiteral("1");
    QCOMPARE(page()->StartPlaylist(), 0);
    if (loaded) {
        QVERIFY(waitLoaded());
        QVERIFY(waitPlayed(0));
        g_now += 7;
        GUARDED_VERIFY(v->m_tEnd == g_now);
    } else {
        QVERIFY(!player()->m_pGraph->GetDuration(nullptr));
    }
    g_now += 3;
    clickButton(leave == "next" ? player()->m_pBtnNext : player()->m_pBtnReturn);

    const QStringList rows = videoRows();
    QCOMPARE(rows.size(), rowsBefore + (loaded ? 1 : 0));
    for (const QString& row : rows) {
        const QStringList cells = row.split(u'|');
        QVERIFY2(cells[9] <= cells[10], qPrintable(row));
    }
    if (loaded) {
        const QStringList last = rows.last().split(u'|');
        QCOMPARE(last[9], Clock::localText(opened));
        QCOMPARE(last[10], Clock::localText(opened + 7));
    }
    // What was written was counted, and nothing else.
    QCOMPARE(v->m_nTimeUsed, rowSeconds(v));
    QCOMPARE(v->m_nTimeUsed, (reused ? 5 : 0) + (loaded ? 7 : 0));
    QCOMPARE(v->m_tStart, 0);
}

void TestVideoPlayerRecords::exitBeforeLoad()
{
    // The program closed while a lesson's medium is still loading: the player
    // goes with its window, and books nothing.
    g_now = 1'800'000'000;
    Clock::setNowForTest([] { return g_now; });
    CVideo* v = videos()[0];
    auto* own = new CVideoPlayDlg;
    QVERIFY(own->Create(nullptr));
    own->AddToPlaylist(v);
    own->GoToSection(1);
    QVERIFY(own->m_pGraph && !own->m_pGraph->GetDuration(nullptr));
    g_now += 30;
    delete own;
    QCOMPARE(v->m_nTimeUsed, 0);
    QCOMPARE(v->m_bChanged, 0);
    QVERIFY(videoRows().isEmpty());
}

void TestVideoPlayerRecords::stoppedBeforeAnEstimatedEnd_data()
{
    QTest::addColumn<bool>("held");  // its media's thread held up as it loads
    QTest::newRow("as it plays") << false;
    // The media have estimated a length by the time the player hears that the
    // lesson has loaded: a length of its own at first sight, which changes.
    QTest::newRow("its media held up as it loads") << true;
}

void TestVideoPlayerRecords::stoppedBeforeAnEstimatedEnd()
{
    // A variable-rate MP3 with no header of its length: the media estimate it
    // short of its 20 s while it plays. Stopped before its end, it has not
    // been listened to the end.
    QFETCH(bool, held);
    const QByteArray mp3 = vbrMp3WithALateLength();
    QVERIFY2(!mp3.isEmpty(), "gst-launch-1.0 with lamemp3enc did not run");
    const auto restore = putLesson(mp3);
    CVideo* v = sittingLeft();
    QVERIFY(startRunAtSection2());
    if (held) {
        QVideoSink* sink = pictureSink(player()->m_pGraph);
        QVERIFY(sink);
        QMetaObject::invokeMethod(
            sink, [] { QThread::msleep(1500); }, Qt::QueuedConnection);
    }
    QVERIFY(waitLoaded());
    // (Held, it may be told its first estimate as it loads, which nothing
    // tells from a length of its own until it changes.)
    GUARDED_VERIFY((!held && v->m_nStatus == 1) || v->m_nPos >= 17);
    const int reached = v->m_nPos;
    QVERIFY2(v->m_nLength < 20, qPrintable(QString::number(v->m_nLength)));
    clickButton(player()->m_pBtnStop);
    QCOMPARE(v->m_nStatus, -1);
    const QStringList rows = videoRows();
    QCOMPARE(rows.size(), 1);
    const QStringList row = rows[0].split(u'|');
    QCOMPARE(row.mid(6, 3), (QStringList{"v.1-2.avi", "0", QString::number(reached)}));
    QCOMPARE(row[12], "-1");
}

void TestVideoPlayerRecords::returnToTheList()
{
    QVERIFY(start(1, 1));
    GUARDED_VERIFY(videos()[0]->m_nPos >= 1);
    clickButton(player()->m_pBtnStop);
    QCOMPARE(videoRows().size(), 1);
    const int used = videos()[0]->m_nTimeUsed;
    clickButton(player()->m_pBtnReturn);
    // Right after a stop: no second row, no more time.
    QCOMPARE(videoRows().size(), 1);
    QCOMPARE(videos()[0]->m_nTimeUsed, used);
    QVERIFY(!player()->isVisible());
    QVERIFY(page()->isVisible());
    QVERIFY(m_main->m_pLeftHtmlDlg->isVisible());
    QCOMPARE(page()->m_nChapterFilter, 1);
    // The list shows what was watched.
    const QString html = Gbk::decode(m_fixture->read("pf_blue/.video.htm"));
    QVERIFY(html.contains("<img src=\"img/img_r.png\"></th><td align=center width=\"64\">1-1"));
    QVERIFY(html.contains(QStringLiteral("<td align=center width=\"64\">00:04</td>"
                                         "<td  width=\"64\">00:%1</td>")
                              .arg(videos()[0]->m_nPos, 2, 10, QLatin1Char('0'))));

    // Returning while playing writes the stretch and counts it, and the next
    // save keeps the time.
    QVERIFY(start(1, 1));
    QVERIFY(waitPlayed(0));
    clickButton(player()->m_pBtnReturn);
    QCOMPARE(videoRows().size(), 2);
    QVERIFY(videos()[0]->m_nTimeUsed >= used + 1);
    QCOMPARE(videos()[0]->m_nTimeUsed, rowSeconds(videos()[0]));
    QCOMPARE(player()->m_nGraphState, 0);
    QVERIFY(!player()->IsTimerRunning(IDT_PLAY_POSITION));
    Globals::saveVideoStatus();
    QCOMPARE(m_fixture->rows("select f_filename,f_timeused from tb_st_video"),
             QStringList{QStringLiteral("v.1-1.avi|%1").arg(videos()[0]->m_nTimeUsed)});
}

void TestVideoPlayerRecords::stretchClosedAtExit()
{
    QVERIFY(start(0, 3));
    GUARDED_VERIFY(videos()[2]->m_nPos >= 1);
    CVideo* v = videos()[2];
    const qint64 started = v->m_tStart;
    QVERIFY(started > 0);
    QTest::qWait(1100);
    v->m_bChanged = 0;
    // The main window goes, and its player with it.
    delete m_main;
    m_main = nullptr;
    QVERIFY(v->m_nTimeUsed >= 1);
    QCOMPARE(v->m_tStart, 0);
    QCOMPARE(v->m_bChanged, 1);
    const QStringList rows = videoRows();
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows[0].contains("|v.2-1's.wav|"));
    // The exit's save stores the time counted.
    Globals::saveVideoStatus();
    QCOMPARE(m_fixture->rows("select f_filename,f_timeused from tb_st_video"),
             QStringList{QStringLiteral("v.2-1's.wav|%1").arg(v->m_nTimeUsed)});
}

QUILLON_TEST_ENTRY(TestVideoPlayerRecords, argc, argv)
{
    return runVideoPlayerTest<TestVideoPlayerRecords>(argc, argv);
}

#include "tst_videoplayerrecords.moc"
