#include "VideoPlayerFixture.h"

namespace {

// A road of soundAfterABreak: what breaks the tone lesson's sound, how, and
// how many new players it goes on on after.
struct SoundBreak {
    enum What { Pause, PauseBeforeLoad, Drag, ProgramHeld, ServerHeld, RanOut };
    enum Players { NoNewPlayer, OneNewPlayer, AtMostOneNewPlayer, AnyNewPlayers };
    enum Flag {
        AsShown = 1,   // broken as its first picture shows, not seconds in
        Longer = 2,    // paused 5 s more before it is played
        SoundLate = 4  // its sound lags its picture by 1.8 s as it starts
    };
    What what;
    Players players;
    int flags = 0;
    bool has(Flag flag) const { return flags & flag; }
};

// A road of goesOnWhereItStopped: what breaks the lesson, and how.
struct StopRoad {
    enum What { Pause, ServerHeld };
    enum Flag {
        LongPause = 1,       // paused longer than a running lesson's sound is given
        PlayerBusy = 2,      // paused while the player's thread is kept busy 3 s
        ClockReadWrong = 4,  // played on a wrong reading of the sound server's clock
        ServerStands = 8,    // paused as its sound server stands a moment
        SoundLate = 16       // its sound lags its picture by 1.8 s as it starts
    };
    What what;
    int flags = 0;
    bool has(Flag flag) const { return flags & flag; }
};

}  // namespace

// The lesson player after a break: paused, dragged, stopped, the program or
// its sound server held; where the lesson goes on and what is heard then,
// and sound tracks with gaps or shorter than their pictures.
class TestVideoPlayerBreaks : public VideoPlayerFixture {
    Q_OBJECT
private slots:
    void initTestCase() { startCase(); }
    void init() { startRow(); }
    void cleanupTestCase() { endCase(); }

    void pausedAtItsStart_data();
    void pausedAtItsStart();
    void soundAfterABreak_data();
    void soundAfterABreak();
    void goesOnWhereItStopped_data();
    void goesOnWhereItStopped();
    void goesOnAfterItsSoundServer_data();
    void goesOnAfterItsSoundServer();
    void stoppedThenPlayed_data();
    void stoppedThenPlayed();
    void soundTrackWithHoles_data();
    void soundTrackWithHoles();
    void soundTrackShorterThanItsPicture();
};

void TestVideoPlayerBreaks::pausedAtItsStart_data()
{
    // The pictures held in the thread that takes them until the pause has
    // been ordered, as on a loaded machine: the pause, carried out in that
    // thread, waits for the media, which run on meanwhile.
    QTest::addColumn<bool>("picturesTakenSlowly");
    QTest::newRow("pictures taken at once") << false;
    QTest::newRow("pictures taken slowly") << true;
}

void TestVideoPlayerBreaks::pausedAtItsStart()
{
    // Paused as soon as its medium has loaded, before it has moved, and held
    // there longer than a running medium is given to move: it is not taken
    // for one that does not play (no second player), and plays when asked,
    // from where it was paused, not from where the media got to after.
    QFETCH(bool, picturesTakenSlowly);
    const int rebuilt = tracedTimes(kRebuilt);
    page()->BuildVideoListPage(1);
    page()->m_strSeq = QStringLiteral("1");
    QCOMPARE(page()->StartPlaylist(), 0);
    // Each picture is held until this thread has ordered the pause, and a
    // tenth of a second at most: the media give up a picture not taken in a
    // third of a second. Where the limit ends a hold, the pause merely comes
    // between two pictures.
    auto slowly = std::make_shared<std::atomic<bool>>(picturesTakenSlowly);
    auto holding = std::make_shared<std::atomic<bool>>(false);
    auto ordered = std::make_shared<QSemaphore>();
    const auto quick = qScopeGuard([slowly, ordered] {
        *slowly = false;
        ordered->release(1000);
    });
    connect(
        pictureSink(player()->m_pGraph), &QVideoSink::videoFrameChanged, this,
        [slowly, holding, ordered] {
            if (!*slowly) return;
            *holding = true;
            ordered->tryAcquire(1, 100);
            *holding = false;
        },
        Qt::DirectConnection);
    QVERIFY(TestGuard::Until([&] {
        return player()->m_pGraph && player()->m_pGraph->GetDuration(nullptr) &&
               (!picturesTakenSlowly || *holding);
    }));
    clickButton(player()->m_pBtnPause);
    *slowly = false;
    ordered->release(1000);
    QCOMPARE(player()->m_nGraphState, 1);
    // Held there longer than a running medium is given to move, on the clock
    // its watches count: the time its threads stood idle.
    IdleClock idle;
    idle.Restart();
    QVERIFY(TestGuard::Until([&] {
        lookAtGraph(idle, player()->m_pGraph);
        return idle.ElapsedMs() > 11000;
    }));
    // Where it stands, as the panel shows it.
    QVERIFY(ordersCarriedOut());
    const qint64 paused = position();
    QCOMPARE(tracedTimes(kRebuilt), rebuilt);
    QVERIFY2(!traced("v.1-1.avi cannot be played"), qPrintable(traceTail()));
    // The first picture after the play (in microseconds), from a new player
    // too when one is made.
    auto first = std::make_shared<std::atomic<qint64>>(-1);
    QPointer<QVideoSink> followed;
    const auto follow = [&] {
        QVideoSink* sink = pictureSink(player()->m_pGraph);
        if (sink && sink != followed) {
            followed = sink;
            connect(
                sink, &QVideoSink::videoFrameChanged, this,
                [first](const QVideoFrame& frame) {
                    qint64 none = -1;
                    if (frame.startTime() >= 0)
                        first->compare_exchange_strong(none, frame.startTime());
                },
                Qt::DirectConnection);
        }
        return *first >= 0;
    };
    follow();
    clickButton(player()->m_pBtnPlay);
    QVERIFY(TestGuard::Until(follow));
    // Within one of its pictures.
    const qint64 pausedMs = paused / 10000, onMs = *first / 1000;
    QVERIFY2(
        onMs <= pausedMs + 125,
        qPrintable(QStringLiteral("paused at %1 ms, went on at %2 ms").arg(pausedMs).arg(onMs)));
    GUARDED_VERIFY(position() > kSecond);
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestVideoPlayerBreaks::soundAfterABreak_data()
{
    QTest::addColumn<SoundBreak>("road");
    using enum SoundBreak::What;
    using enum SoundBreak::Players;
    using enum SoundBreak::Flag;
    int index = 0;
    const auto row = [&index](const char* name, SoundBreak road) {
        if (TestRows::Mine(index++)) QTest::newRow(name) << road;
    };
    row("paused mid-way, then played", {Pause, NoNewPlayer});
    row("paused before it has loaded, then played", {PauseBeforeLoad, NoNewPlayer});
    // Its sound output made as it loaded and left standing, having played
    // nothing, longer than a lesson's sound is given to come.
    row("paused before it has loaded, then played seconds after",
        {PauseBeforeLoad, NoNewPlayer, Longer});
    // Paused as its first picture shows: its sound output may have played
    // nothing yet.
    row("paused as it shows, then played seconds after",
        {Pause, AtMostOneNewPlayer, AsShown | Longer});
    row("dragged near its end, then back", {Drag, NoNewPlayer});
    row("the program held, then continued", {ProgramHeld, OneNewPlayer});
    // Its sound heard seconds after its picture shows (its output placed it
    // so as it started), then the program held: it goes on from the second
    // last heard, not from where the picture was.
    row("the program held as its sound lags its picture", {ProgramHeld, OneNewPlayer, SoundLate});
    // Its sound output fed nothing while the lesson runs on.
    // (A server let go after it stood may take the sound of a new player
    // ahead as it catches up: built anew as often.)
    row("the sound server held, then continued", {ServerHeld, AnyNewPlayers});
    // A lesson of sound alone (no picture hands its thread anything): its
    // thread held from the pause's order until the sound has run to its end.
    row("ran to its end while the pause was carried out", {RanOut, NoNewPlayer});
}

void TestVideoPlayerBreaks::soundAfterABreak()
{
    // A tone lesson, its sound recorded as the learner hears it: after the
    // break the sound goes on from the second where it stopped (or where it
    // was put), with the picture, to the end, and the end is told and booked
    // as such.
    QFETCH(SoundBreak, road);
    QVERIFY2(g_sound, qPrintable(g_soundError));
    QVERIFY2(!g_toneLesson.isEmpty(), "gst-launch-1.0 did not make the tone lesson");
    const bool ranOut = road.what == SoundBreak::RanOut;
    const int length = ranOut ? 4 : kToneSeconds;
    const auto restore = putLesson(ranOut ? ToneLesson::Wav(length) : g_toneLesson);
    sittingLeft();
    const int rebuilt = tracedTimes(kRebuilt);
    const bool late = road.has(SoundBreak::SoundLate);
    const auto lateNoMore = qScopeGuard([] { g_lagNextOutput = false; });
    if (late) lagNextSoundOutput();
    QString label;
    const auto unpresent = recordMessagesWithTheLabel(&label);
    QVERIFY(startRunAtSection2());
    // From the mark on the sound breaks; from must be the first second heard
    // after the break.
    qint64 mark = g_sound->Mark();
    int from = 0;
    const int stalled = tracedTimes(kRebuilt + ": it stopped playing");
    if (road.what == SoundBreak::PauseBeforeLoad) {
        clickButton(player()->m_pBtnPause);
        QVERIFY(TestGuard::Until([this] { return player()->m_bGraphBuilt != 0; }));
        QVERIFY(waitSilence(mark, length));
        QCOMPARE(position(), 0);
        QVERIFY(MsgBox::recorded().isEmpty());
        if (road.has(SoundBreak::Longer)) QTest::qWait(5000);
        clickButton(player()->m_pBtnPlay);
    } else {
        QVERIFY(waitLoaded());
        // A lesson heard late is heard from its second second on too.
        if (!road.has(SoundBreak::AsShown))
            GUARDED_VERIFY(position() >= (ranOut ? 1 : late ? 6 : 3) * kSecond);
        mark = g_sound->Mark();
        if (road.what == SoundBreak::Pause) {
            clickButton(player()->m_pBtnPause);
            QVERIFY(waitSilence(mark, length));
            from = int(position() / kSecond);
            QVERIFY(MsgBox::recorded().isEmpty());
            if (road.has(SoundBreak::Longer)) QTest::qWait(5000);
            clickButton(player()->m_pBtnPlay);
        } else if (road.what == SoundBreak::Drag) {
            TrackBar* slider = player()->m_sliderPosition;
            dragThumbTo(slider, 85);
            QVERIFY(slider->GetPos() >= 80);
            mark = g_sound->Mark();
            dragThumbTo(slider, 25, [&] {
                // Held there until the pause is heard.
                QVERIFY(waitSilence(mark, length));
            });
            QCOMPARE(player()->m_nGraphState, 2);
            from = int(player()->m_llDuration * slider->GetPos() / 100 / kSecond);
        } else if (road.what == SoundBreak::ProgramHeld) {
            // The hold comes when the stopper gets to it, which a busy
            // machine may put off by seconds: where it went on from is the
            // last second heard before it.
            from = int(position() / kSecond);
            QProcess stopper;
            stopper.start(
                QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("kill -STOP %1; sleep 8; kill -CONT %1")
                                           .arg(QCoreApplication::applicationPid())});
            QVERIFY(stopper.waitForFinished(TestGuard::Left()));
        } else if (road.what == SoundBreak::ServerHeld) {
            // Held until the lesson waits for it where its sound stopped,
            // which it must however long the server stays so.
            from = int(position() / kSecond);
            const auto server = pid_t(g_sound->ServerId());
            const auto resume = qScopeGuard([server] { ::kill(server, SIGCONT); });
            QCOMPARE(::kill(server, SIGSTOP), 0);
            QVERIFY2(
                TestGuard::Until([] { return traced(kWaits) || !MsgBox::recorded().isEmpty(); }),
                qPrintable(traceTail()));
        } else if (road.what == SoundBreak::RanOut) {
            // The media's thread held before the pause is carried out, until
            // the recording has heard the sound's last second and its end.
            auto release = std::make_shared<QSemaphore>();
            const auto unblock = qScopeGuard([release] { release->release(); });
            QMetaObject::invokeMethod(
                pictureSink(player()->m_pGraph), [release] { release->acquire(); },
                Qt::QueuedConnection);
            clickButton(player()->m_pBtnPause);
            from = int(position() / kSecond);
            QVERIFY(TestGuard::Until([&] {
                const QList<int> heard = heardSince(mark, length);
                const qsizetype last = heard.lastIndexOf(length - 1);
                return last >= 0 && heard.size() - last > 15;
            }));
            release->release();
            // What the media said meanwhile reaches the panel: nothing ends.
            QVERIFY(ordersCarriedOut());
            QVERIFY2(MsgBox::recorded().isEmpty(), qPrintable(shownMessages().join(u'\n')));
            clickButton(player()->m_pBtnPlay);
        }
    }
    // What was heard after the break, a second a tenth of a second.
    const auto heardText = [&] {
        QStringList shown;
        for (const int s : heardSince(mark, length)) shown << QString::number(s);
        return QStringLiteral("from %1, at %2 ms, heard %3")
            .arg(from)
            .arg(position() / 10000)
            .arg(shown.join(u' '))
            .toUtf8();
    };
    QVERIFY2(TestGuard::Until([] { return !MsgBox::recorded().isEmpty(); }),
             heardText().constData());
    const QList<int> heard = heardSince(mark, length);
    const QList<int> after = ToneLesson::AfterABreak(heard);
    if (road.what == SoundBreak::ProgramHeld)
        from = std::max(from, ToneLesson::BeforeABreak(heard));
    // Heard late, the last second heard is well before where its picture was.
    if (late) from = ToneLesson::BeforeABreak(heard);
    QStringList shown;
    for (const int s : heard) shown << QString::number(s);
    const QByteArray why =
        QStringLiteral("from %1, heard %2").arg(from).arg(shown.join(u' ')).toUtf8();
    // The end told, and booked as reached, in one row.
    expectHeardToItsEnd(after, from, length, label, why);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(videoRows().size(), 1);
    // Every lesson goes on on a new player after a break, and one whose
    // server was held waits for it; only the media of a program held are
    // told as a new player (what support needs to see); the sound of none
    // but the held server's stops while it plays.
    const int anew = tracedTimes(kRebuilt) - rebuilt;
    const QByteArray trace = why + '\n' + traceTail().toUtf8();
    if (road.players == SoundBreak::NoNewPlayer) QVERIFY2(anew == 0, trace.constData());
    if (road.players == SoundBreak::OneNewPlayer) QVERIFY2(anew == 1, trace.constData());
    if (road.players == SoundBreak::AtMostOneNewPlayer) QVERIFY2(anew <= 1, trace.constData());
    const bool serverHeld = road.what == SoundBreak::ServerHeld;
    if (!serverHeld)
        QVERIFY2(tracedTimes(kRebuilt + ": it stopped playing") == stalled, trace.constData());
    if (road.what == SoundBreak::ProgramHeld) QVERIFY(traced(kRebuilt + ": the program was held"));
    if (serverHeld) QVERIFY(traced(kServerBack));
}

void TestVideoPlayerBreaks::goesOnWhereItStopped_data()
{
    // Each kind of lesson the player takes, its sound (when it has one) and
    // its picture (when it has one) coded as such lessons are.
    QTest::addColumn<QByteArray>("lesson");  // of section 2
    QTest::addColumn<bool>("sound");
    QTest::addColumn<StopRoad>("road");
    using enum StopRoad::What;
    using enum StopRoad::Flag;
    QList<std::tuple<const char*, QByteArray, bool>> kinds;
    for (const auto& [kind, lesson] : soundLessons()) kinds.append({kind, lesson, true});
    kinds.append(
        {"AVI, no sound track", CLessonVideo::Make(QStringLiteral("第二课"), kToneSeconds), false});
    int row = 0;
    for (const auto& [kind, lesson, sound] : kinds) {
        if (TestRows::Mine(row++))
            QTest::addRow("%s, paused, then played", kind) << lesson << sound << StopRoad{Pause};
        // Longer than a running lesson's sound is given to go on.
        if (TestRows::Mine(row++))
            QTest::addRow("%s, paused long, then played", kind)
                << lesson << sound << StopRoad{Pause, LongPause};
        // Stopped a few seconds, whatever the picture does meanwhile.
        if (sound && TestRows::Mine(row++))
            QTest::addRow("%s, its sound server held", kind)
                << lesson << sound << StopRoad{ServerHeld};
        // Paused while the player's thread, which its pictures are handed
        // to, is kept busy (as on a loaded machine): the medium runs on
        // unseen until the pause is carried out.
        if (!sound && TestRows::Mine(row++))
            QTest::addRow("%s, paused as its player is busy", kind)
                << lesson << sound << StopRoad{Pause, PlayerBusy};
        // Played on a wrong reading of the sound server's clock.
        if (sound && TestRows::Mine(row++))
            QTest::addRow("%s, paused, then played on a clock read wrong", kind)
                << lesson << sound << StopRoad{Pause, ClockReadWrong};
        // Paused as its sound server stands (a busy machine's may, a
        // moment): the pause waits for the server, while its pictures run on.
        if (sound && TestRows::Mine(row++))
            QTest::addRow("%s, paused as its sound server stands", kind)
                << lesson << sound << StopRoad{Pause, ServerStands};
        // Paused as its sound lags its picture (its output placed it so): it
        // goes on from where its sound was, and shows that while paused.
        if (sound && TestRows::Mine(row++))
            QTest::addRow("%s, paused as its sound lags its picture", kind)
                << lesson << sound << StopRoad{Pause, SoundLate};
    }
}

void TestVideoPlayerBreaks::goesOnWhereItStopped()
{
    // After a break the lesson goes on from the second last heard and seen
    // before it (within one), picture and sound together, and the rest is
    // heard to its end, told and booked as such.
    QFETCH(QByteArray, lesson);
    QFETCH(bool, sound);
    QFETCH(StopRoad, road);
    const bool serverHeld = road.what == StopRoad::ServerHeld;
    QVERIFY2(g_sound, qPrintable(g_soundError));
    QVERIFY2(lesson.size() > 1000, "gst-launch-1.0 did not make the tone lesson");
    const int length = kToneSeconds;
    const auto restore = putLesson(lesson);
    CVideo* v = sittingLeft();
    const int rebuilt = tracedTimes(kRebuilt);
    const int waits = tracedTimes(kWaits);
    followSoundOutputs();
    const auto lateNoMore = qScopeGuard([] { g_lagNextOutput = false; });
    if (road.has(StopRoad::SoundLate)) lagNextSoundOutput();
    MsgBox::setPresenter([](const MsgBox::Message& m) {
        MsgBox::recorded().append(m);
        return int(MsgBox::IdOk);
    });
    const auto unpresent = qScopeGuard([] { MsgBox::setPresenter({}); });
    // The pictures handed to the panel, by their times (microseconds): the
    // last one before the lesson goes on, and the first one after of the
    // player that then plays it (a new one, when one is made).
    struct Seen {
        std::atomic<qint64> last = -1, first = -1;
        std::atomic<bool> on = false;  // the lesson has been told to go on
        std::atomic<int> player = 0;   // the sink followed last
        // Paused while its player was busy: what it showed after, until its
        // pause was carried out, was not seen (a loaded machine shows none).
        std::atomic<bool> unseen = false;
    };
    auto seen = std::make_shared<Seen>();
    QPointer<QVideoSink> followed;
    const auto follow = [&] {
        QVideoSink* sink = pictureSink(player()->m_pGraph);
        if (!sink || sink == followed) return;
        followed = sink;
        const int number = ++seen->player;
        seen->first = -1;
        connect(
            sink, &QVideoSink::videoFrameChanged, this,
            [seen, number](const QVideoFrame& frame) {
                if (!frame.isValid() || frame.startTime() < 0 || seen->player != number) return;
                if (!seen->on) {
                    if (!seen->unseen) seen->last = frame.startTime();
                    return;
                }
                qint64 none = -1;
                seen->first.compare_exchange_strong(none, frame.startTime());
            },
            Qt::DirectConnection);
    };
    QVERIFY(startRunAtSection2());
    QVERIFY(waitLoaded());
    follow();
    // What is heard from its second second on.
    QVERIFY(TestGuard::Until([this] { return position() >= kSecond; }));
    const qint64 mark = g_sound->Mark();
    // A lesson heard late is heard from its second second on too.
    const qint64 breakAt = (road.has(StopRoad::SoundLate) ? 6 : 3) * kSecond;
    QVERIFY(TestGuard::Until([&] { return position() >= breakAt; }));
    const qint64 shownBefore = position();
    if (serverHeld) {
        // Held a few seconds, as a busy server may be, then let go: less
        // than the player's watch gives a stalled lesson's idle threads.
        const auto server = pid_t(g_sound->ServerId());
        const auto resume = qScopeGuard([server] { ::kill(server, SIGCONT); });
        QCOMPARE(::kill(server, SIGSTOP), 0);
        QTest::qWait(4000);
    } else {
        if (road.has(StopRoad::PlayerBusy)) {
            QVideoSink* sink = pictureSink(player()->m_pGraph);
            QVERIFY(sink);
            QMetaObject::invokeMethod(
                sink, [] { QThread::sleep(3); }, Qt::QueuedConnection);
            seen->unseen = true;
        }
        if (road.has(StopRoad::ServerStands)) {
            // Let go a few seconds after; what it shows meanwhile is seen.
            const auto server = pid_t(g_sound->ServerId());
            const auto resume = qScopeGuard([server] { ::kill(server, SIGCONT); });
            QCOMPARE(::kill(server, SIGSTOP), 0);
            clickButton(player()->m_pBtnPause);
            QTest::qWait(2500);
        } else {
            clickButton(player()->m_pBtnPause);
        }
        QCOMPARE(player()->m_nGraphState, 1);
        if (road.has(StopRoad::PlayerBusy) || road.has(StopRoad::ServerStands))
            QVERIFY(ordersCarriedOut());
        if (sound) QVERIFY(waitSilence(mark, length));
        // Paused a few seconds more; a long pause longer than what the
        // player's watches give a running lesson's threads, idle.
        IdleClock idle;
        QVERIFY(TestGuard::Until([&] {
            lookAtGraph(idle, player()->m_pGraph);
            return idle.ElapsedMs() > (road.has(StopRoad::LongPause) ? 7000 : 2000);
        }));
        // However long the pause, the lesson is not taken for a stalled one.
        QVERIFY2(tracedTimes(kRebuilt) == rebuilt, qPrintable(traceTail()));
        if (road.has(StopRoad::ClockReadWrong)) QVERIFY(misplaceSoundOnItsStart());
        seen->on = true;
        clickButton(player()->m_pBtnPlay);
    }
    seen->on = true;
    // Told once its end is reached.
    QVERIFY2(TestGuard::Until([&] {
                 follow();
                 return !MsgBox::recorded().isEmpty();
             }),
             qPrintable(traceTail()));
    QVERIFY2(shownMessages() == QStringList{"文件v.1-2.avi播放完毕！"},
             qPrintable(shownMessages().join(u'\n') + u'\n' + traceTail()));
    const QList<int> heard = heardSince(mark, length);
    QStringList shownHeard;
    for (const int s : heard) shownHeard << QString::number(s);
    const QByteArray why =
        QStringLiteral("shown at %1 ms; pictures %2 ms, then %3 ms; heard %4; %5")
            .arg(shownBefore / 10000)
            .arg(seen->last / 1000)
            .arg(seen->first / 1000)
            .arg(shownHeard.join(u' '), traceTail())
            .toUtf8();
    int before = -1;
    if (sound) {
        const QList<int> after = ToneLesson::AfterABreak(heard);
        before = ToneLesson::BeforeABreak(heard);
        QVERIFY2(before >= 2 && !after.isEmpty(), why.constData());
        QVERIFY2(qAbs(after.first() - before) <= 1, why.constData());
        QVERIFY2(std::is_sorted(after.begin(), after.end()), why.constData());
        QVERIFY2(after.last() >= length - 2, why.constData());
    }
    if (seen->last >= 0) {
        // The picture went on from the last one seen (or, after a held
        // sound server, whose picture may have run on meanwhile, from the
        // sound's place), with the sound.
        QVERIFY2(seen->first >= 0, why.constData());
        if (!serverHeld) QVERIFY2(qAbs(seen->first - seen->last) <= 1000000, why.constData());
        if (before >= 0) QVERIFY2(qAbs(seen->first / 1000000 - before) <= 1, why.constData());
    }
    // Heard to its end and booked so.
    QCOMPARE(v->m_nPos, length);
    QCOMPARE(v->m_nStatus, 1);
    const QStringList rows = videoRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].split(u'|').mid(6, 3),
             (QStringList{"v.1-2.avi", "0", QString::number(length)}));
    // A held sound server is a stalled player, built anew or waiting for its
    // server.
    const int anew = tracedTimes(kRebuilt) - rebuilt;
    const int waited = tracedTimes(kWaits) - waits;
    QVERIFY2(anew + waited >= (serverHeld ? 1 : 0) && anew <= (serverHeld ? 2 : 1),
             qPrintable(traceTail()));
}

void TestVideoPlayerBreaks::goesOnAfterItsSoundServer_data()
{
    // Each kind of lesson with sound, its sound server gone a while as it
    // plays or as it stands paused (and played while it is gone): ended and
    // started again on its socket (restarted), or stopped and let go (held),
    // as a busy or swapping machine stops it.
    QTest::addColumn<QByteArray>("lesson");  // of section 2
    QTest::addColumn<bool>("restarted");     // else held
    QTest::addColumn<int>("seconds");        // gone at least this long
    QTest::addColumn<bool>("paused");
    const QList<std::pair<const char*, QByteArray>> lessons = soundLessons();
    const std::pair<bool, int> aways[] = {
        {true, 0}, {true, 3}, {false, 8}, {false, 35}, {false, 90}};
    int row = 0;
    for (const auto& [restarted, seconds] : aways) {
        for (const bool paused : {false, true}) {
            for (const auto& [kind, lesson] : lessons) {
                if (!TestRows::Mine(row++)) continue;
                const QByteArray how = restarted && seconds == 0 ? QByteArray("restarted at once")
                                       : restarted
                                           ? "restarted after " + QByteArray::number(seconds) + " s"
                                           : "held " + QByteArray::number(seconds) + " s";
                QTest::addRow("%s, its sound server %s while %s", kind, how.constData(),
                              paused ? "paused" : "playing")
                    << lesson << restarted << seconds << paused;
            }
        }
    }
}

void TestVideoPlayerBreaks::goesOnAfterItsSoundServer()
{
    // A sound server that goes away is no broken file: the lesson waits for
    // it where its sound stopped (the learner told why, the file not
    // blamed), books nothing meanwhile, and once the server answers goes on
    // from the second last heard, to its end.
    QFETCH(QByteArray, lesson);
    QFETCH(bool, restarted);
    QFETCH(int, seconds);
    QFETCH(bool, paused);
    QVERIFY2(g_sound, qPrintable(g_soundError));
    QVERIFY2(lesson.size() > 1000, "gst-launch-1.0 did not make the tone lesson");
    const int length = kToneSeconds;
    const auto restore = putLesson(lesson);
    CVideo* v = sittingLeft();
    QString label;
    const auto unpresent = recordMessagesWithTheLabel(&label);
    QVERIFY(startRunAtSection2());
    QVERIFY(waitLoaded());
    // What is heard from its second second on.
    GUARDED_VERIFY(position() >= kSecond);
    const qint64 mark = g_sound->Mark();
    GUARDED_VERIFY(position() >= 3 * kSecond);
    // Heard as far as its third second before the server goes: on a loaded
    // machine its sound may be seconds behind its picture.
    GUARDED_VERIFY(secondsOf(heardSince(mark, length)).contains(2));
    if (paused) {
        clickButton(player()->m_pBtnPause);
        QVERIFY(waitSilence(mark, length));
    }
    // What was heard before the server went, and after.
    const qint64 gone = g_sound->Mark();
    QElapsedTimer away;
    away.start();
    // The recording since the server runs again, and the time it covers: a
    // restarted server's from its start; a stopped one's from its stop (its
    // sink plays the time it stood as silence once it runs again).
    qint64 recordedSince = gone;
    QElapsedTimer recordedFor;
    recordedFor.start();
    const auto server = pid_t(g_sound->ServerId());
    const auto resume = qScopeGuard([restarted, server] {
        if (!restarted) ::kill(server, SIGCONT);
    });
    QString error;
    if (restarted)
        g_sound->End();
    else
        QCOMPARE(::kill(server, SIGSTOP), 0);
    const auto startAgain = [&] {
        const bool started = g_sound->StartAgain(&error);
        recordedSince = g_sound->Mark();
        recordedFor.start();
        return started;
    };
    if (restarted && seconds == 0) QVERIFY2(startAgain(), qPrintable(error));
    if (paused) clickButton(player()->m_pBtnPlay);
    qint64 letGo = 0;
    if (seconds > 0) {
        // It waits, says why, and books nothing as heard meanwhile.
        QVERIFY2(TestGuard::Until([] { return traced(kWaits) || !MsgBox::recorded().isEmpty(); }),
                 qPrintable(traceTail()));
        QVERIFY2(MsgBox::recorded().isEmpty(),
                 qPrintable(shownMessages().join(u'\n') + u'\n' + traceTail()));
        const int booked = v->m_nPos;
        // Gone as long as the row has it.
        QTest::qWait(int(qMax<qint64>(0, seconds * 1000LL - away.elapsed())));
        QVERIFY2(MsgBox::recorded().isEmpty(),
                 qPrintable(shownMessages().join(u'\n') + u'\n' + traceTail()));
        QCOMPARE(player()->m_staticPlayTime->text(), kSoundAway);
        QCOMPARE(v->m_nPos, booked);
        letGo = Clock::now();
        if (restarted)
            QVERIFY2(startAgain(), qPrintable(error));
        else
            QCOMPARE(::kill(server, SIGCONT), 0);
    }
    // Told once its end is reached, and all played until then recorded (the
    // recording catches up with the time it covers, less a second).
    QVERIFY2(TestGuard::Until([] { return !MsgBox::recorded().isEmpty(); }),
             qPrintable(traceTail()));
    QVERIFY(TestGuard::Until([&] {
        return g_sound->Mark() - recordedSince >=
               (recordedFor.elapsed() - 1000) * PrivateSound::kRate * 2 / 1000;
    }));
    const QList<int> before = heardBetween(mark, gone, length);
    const QList<int> after = heardOnceGone(heardSince(gone, length));
    const int from = secondsOf(before).isEmpty() ? -1 : secondsOf(before).last();
    const QByteArray why =
        QStringLiteral("%1\nheard %2 | %3")
            .arg(traceTail(), heardText(before), heardText(heardSince(gone, length)))
            .toUtf8();
    QVERIFY2(from >= 2, why.constData());
    expectHeardToItsEnd(after, from, length, label, why);
    if (QTest::currentTestFailed()) return;
    // Gone as it played, it goes on from where its sound stopped, not
    // later (to within what the recording tells apart): what its output
    // held unplayed then, and where its picture ran on to until the failure
    // was told, were never heard.
    if (restarted && !paused) {
        QList<int> heardAfter = heardSince(gone, length);
        heardAfter = heardAfter.mid(qMax<qsizetype>(0, heardAfter.indexOf(ToneLesson::kSilence)));
        QVERIFY2(heardStartTenths(heardAfter) - heardEndTenths(before) <= 3, why.constData());
    }
    QVERIFY2(!traced("cannot be played"), why.constData());
    if (seconds > 0) {
        QVERIFY2(traced(kServerBack), why.constData());
        // What it played once its server answered is what was booked (its
        // wait none of it).
        QVERIFY(videoRows().last().split(u'|')[9] >= Clock::localText(letGo));
    }
}

void TestVideoPlayerBreaks::stoppedThenPlayed_data()
{
    QTest::addColumn<QByteArray>("lesson");  // of section 2
    int row = 0;
    for (const auto& [kind, lesson] : soundLessons())
        if (TestRows::Mine(row++)) QTest::newRow(kind) << lesson;
}

void TestVideoPlayerBreaks::stoppedThenPlayed()
{
    // Stopped mid-way, the lesson goes back to its start; played, it is
    // heard from there to its end, booked as a stretch stopped and one that
    // reached the end.
    QFETCH(QByteArray, lesson);
    QVERIFY2(g_sound, qPrintable(g_soundError));
    QVERIFY2(lesson.size() > 1000, "gst-launch-1.0 did not make the tone lesson");
    const int length = kToneSeconds;
    const auto restore = putLesson(lesson);
    sittingLeft();
    QString label;
    const auto unpresent = recordMessagesWithTheLabel(&label);
    QVERIFY(startRunAtSection2());
    QVERIFY(waitLoaded());
    GUARDED_VERIFY(position() >= 3 * kSecond);
    const qint64 mark = g_sound->Mark();
    clickButton(player()->m_pBtnStop);
    QVERIFY(waitSilence(mark, length));
    GUARDED_VERIFY(position() == 0);
    const qint64 stopped = g_sound->Mark();
    clickButton(player()->m_pBtnPlay);
    QVERIFY2(TestGuard::Until([] { return !MsgBox::recorded().isEmpty(); }),
             qPrintable(traceTail()));
    const QList<int> after = secondsOf(heardSince(stopped, length));
    const QByteArray why = QStringLiteral("heard %1\n%2")
                               .arg(heardText(heardSince(stopped, length)), traceTail())
                               .toUtf8();
    expectHeardToItsEnd(after, 0, length, label, why);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(videoRows().size(), 2);
    QCOMPARE(videoRows().first().split(u'|')[12], "-1");
}

void TestVideoPlayerBreaks::soundTrackWithHoles_data()
{
    // Lessons whose sound track holds nothing over stretches of their
    // picture (as recorded with the sound paused a while): in kinds of file
    // whose sound has a time of its own (an AVI's and a WAV's has none).
    QTest::addColumn<QByteArray>("lesson");   // of section 2
    QTest::addColumn<QList<int>>("sounded");  // the seconds it has sound for
    using Holed = ToneLesson::Holed;
    const QList<std::pair<const char*, Holed>> kinds = {
        {"Matroska (Motion-JPEG, Vorbis)", Holed::MatroskaJpegVorbis},
        {"Matroska (H.264, Vorbis)", Holed::MatroskaH264Vorbis},
        {"MP4 (H.264, AAC)", Holed::Mp4},
    };
    int row = 0;
    for (const auto& [kind, holed] : kinds) {
        if (TestRows::Mine(row++))
            QTest::addRow("%s, no sound from 2 s to 9 s", kind)
                << ToneLesson::WithHoles(holed, kToneSeconds, {{2, 9}})
                << QList<int>{0, 1, 9, 10, 11};
        if (TestRows::Mine(row++))
            QTest::addRow("%s, no sound from 2 s to 5 s and from 7 s to 10 s", kind)
                << ToneLesson::WithHoles(holed, kToneSeconds, {{2, 5}, {7, 10}})
                << QList<int>{0, 1, 5, 6, 10, 11};
    }
}

void TestVideoPlayerBreaks::soundTrackWithHoles()
{
    // It plays through once, on one player: the silence of a hole is not an
    // output that stopped.
    QFETCH(QByteArray, lesson);
    QFETCH(QList<int>, sounded);
    expectPlayedThroughOnce(lesson, sounded);
}

void TestVideoPlayerBreaks::soundTrackShorterThanItsPicture()
{
    // A lesson whose sound ends seconds before its picture plays its picture
    // on to the end, once: the silence after its sound is no stalled sound
    // output.
    expectPlayedThroughOnce(ToneLesson::Avi(kToneSeconds, 3), {0, 1, 2});
}

QUILLON_TEST_ENTRY(TestVideoPlayerBreaks, argc, argv)
{
    return runVideoPlayerTest<TestVideoPlayerBreaks>(argc, argv);
}

#include "tst_videoplayerbreaks.moc"
