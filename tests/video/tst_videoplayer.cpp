#include "HeldSeekingQuery.h"
#include "VideoPlayerFixture.h"

// The lesson player as a learner works it: lessons opened and played to
// their ends, the end's box and the pages chosen as it closes, sections
// changed, jumps, seeks, the volume, and the ways back to the list.
class TestVideoPlayer : public VideoPlayerFixture {
    Q_OBJECT
private slots:
    void initTestCase() { startCase(); }
    void init() { startRow(); }
    void cleanupTestCase() { endCase(); }

    void sectionPath_data();
    void sectionPath();
    void opensAndPlays();
    void playedToItsEnd_data();
    void playedToItsEnd();
    void timeLabel_data();
    void timeLabel();
    void endWithoutContinue();
    void endWithContinue();
    void clickedAsTheBoxCloses_data();
    void clickedAsTheBoxCloses();
    void endBoxHeldOpen();
    void pageChosenAsTheBoxCloses_data();
    void pageChosenAsTheBoxCloses();
    void previousAndNext();
    void jump_data();
    void jump();
    void pausePlayStop();
    void seek_data();
    void seek();
    void seekAgainstTheStart();
    void seekInItsLastSecond();
    void volume();
    void seekToItsEnd();
    void endsShortOfItsLength_data();
    void endsShortOfItsLength();
    void noDeadEnd_data();
    void noDeadEnd();
    void enterAndEscapeKeepThePage();
};

void TestVideoPlayer::sectionPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("joined");
    QTest::newRow("plain") << "v.1-1.avi" << true;
    QTest::newRow("quote and blank") << "v.2-1's one.wav" << true;
    QTest::newRow("dots inside") << "a..b.avi" << false;
    QTest::newRow("parent") << "../oprecord.db" << false;
    QTest::newRow("folder") << "sub/v.avi" << false;
    QTest::newRow("backslash") << "..\\cfg.ini" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
}

void TestVideoPlayer::sectionPath()
{
    QFETCH(QString, name);
    QFETCH(bool, joined);
    const QString path = CVideoPlayDlg::SectionPath(name);
    QCOMPARE(path, joined ? m_fixture->file("dat/video/" + name) : QString());
}

void TestVideoPlayer::opensAndPlays()
{
    QVERIFY(start(0, 2));
    CVideo* v = videos()[1];
    QCOMPARE(player()->m_pCurVideo, v);
    QVERIFY(player()->isVisible());
    QCOMPARE(player()->m_editSection->text(), "2");
    QCOMPARE(player()->m_editCount->text(), "3");
    QCOMPARE(player()->m_staticSection->text(), "第二课");
    // The media's length replaces the course file's.
    QCOMPARE(v->m_nLength, 4);
    QCOMPARE(player()->m_llDuration / kSecond, 4);
    // A graph at full volume puts the slider on the first step of 0 dB.
    QCOMPARE(player()->m_sliderVolume->GetPos(), 99);
    QCOMPARE(player()->m_nGraphState, 2);
    QVERIFY(player()->m_bPlaying);
    QVERIFY(player()->IsTimerRunning(IDT_PLAY_POSITION));
    QVERIFY(player()->m_pGraph->VideoWindow()->isVisible());
    QCOMPARE(player()->m_pGraph->VideoWindow()->geometry(), QRect(0, 0, 800, 600));
    QCOMPARE(player()->m_pGraph->VideoWindow()->parentWidget(), player()->m_pPlayer);

    // It plays: the ticks move the position, the slider and the label.
    GUARDED_VERIFY(v->m_nPos >= 1);
    QCOMPARE(player()->m_pGraph->VideoWindow()->CurrentImage().size(), QSize(480, 360));
    QVERIFY(player()->m_sliderPosition->GetPos() >= 25);
    QVERIFY(player()->m_staticPlayTime->text().startsWith("正在播放 00:0"));
    QVERIFY(player()->m_staticPlayTime->text().endsWith("/00:04"));
    QCOMPARE(v->m_nStatus, 1);  // within three seconds of the end
    QCOMPARE(v->m_bChanged, 1);
    QVERIFY(v->m_tStart > 0 && v->m_tEnd >= v->m_tStart);
    QVERIFY(videoRows().isEmpty());
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestVideoPlayer::playedToItsEnd_data()
{
    QTest::addColumn<QByteArray>("content");  // of section 2
    QTest::addColumn<int>("length");          // whole seconds
    QTest::newRow("AVI") << CLessonVideo::Make(QStringLiteral("第二课"), 4) << 4;
    QTest::newRow("WAV") << ToneLesson::Wav(4) << 4;
    // Their length is learnt after they have loaded (as the player runs them).
    QTest::newRow("MP3, 64 kbit/s, no Xing header") << mp3WithoutLengthHeader(false) << 4;
    QTest::newRow("MP3, variable rate, no Xing header") << mp3WithoutLengthHeader(true) << 4;
    QTest::newRow("AAC, ADTS stream")
        << encodedTone(QStringLiteral("avenc_aac ! aacparse ! audio/mpeg,stream-format=adts")) << 4;
    // Its length estimated far short at first: the end gives it.
    QTest::newRow("MP3, variable rate, 20 s, no Xing header") << vbrMp3WithALateLength() << 20;
    // Longer than the media are watched for moving at their start.
    QTest::newRow("AVI, 25 s, tiny picture") << tinyLesson(25) << 25;
}

void TestVideoPlayer::playedToItsEnd()
{
    QFETCH(QByteArray, content);
    QFETCH(int, length);
    QVERIFY2(!content.isEmpty(), "gst-launch-1.0 with the row's encoder did not run");
    const auto restore = putLesson(content);
    CVideo* v = sittingLeft();
    const int failures = tracedTimes("v.1-2.avi cannot be played");
    const int rebuilt = tracedTimes(kRebuilt);
    // The end's message stays open a while, as a learner reads it; the label
    // is taken as the end left it.
    QString label;
    MsgBox::setPresenter([this, &label](const MsgBox::Message& m) {
        MsgBox::recorded().append(m);
        label = player()->m_staticPlayTime->text();
        QTest::qWait(1000);
        return int(MsgBox::IdOk);
    });
    const auto unpresent = qScopeGuard([] { MsgBox::setPresenter({}); });
    page()->BuildVideoListPage(0);
    page()->m_strSeq = QStringLiteral("2");
    QCOMPARE(page()->StartPlaylist(), 0);
    GUARDED_VERIFY(!MsgBox::recorded().isEmpty());
    QVERIFY(ordersCarriedOut());
    QVERIFY2(shownMessages() == QStringList{"文件v.1-2.avi播放完毕！"},
             qPrintable(shownMessages().join(u'\n') + u'\n' + traceTail()));
    QCOMPARE(tracedTimes("v.1-2.avi cannot be played"), failures);
    QCOMPARE(tracedTimes(kRebuilt), rebuilt);
    const QString lengthText = QString::asprintf("%02d:%02d", length / 60, length % 60);
    QCOMPARE(label, "正在播放 " + lengthText + "/" + lengthText);
    QCOMPARE(player()->m_llDuration / kSecond, length);
    QCOMPARE(v->m_nLength, length);
    QCOMPARE(v->m_nPos, length);
    QCOMPARE(v->m_nStatus, 1);
    const QStringList rows = videoRows();
    QCOMPARE(rows.size(), 1);
    const QStringList row = rows[0].split(u'|');
    QCOMPARE(row.mid(6, 3), (QStringList{"v.1-2.avi", "0", QString::number(length)}));
    QCOMPARE(row[12], "1");
}

void TestVideoPlayer::timeLabel_data()
{
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QString>("text");
    QTest::newRow("65 s of 600") << 600 * kSecond << 65 * kSecond << "正在播放 01:05/10:00";
    QTest::newRow("a part second")
        << 4 * kSecond << 1 * kSecond + 9999999 << "正在播放 00:01/00:04";
    QTest::newRow("an hour") << 3600 * kSecond << 3599 * kSecond << "正在播放 59:59/60:00";
}

void TestVideoPlayer::timeLabel()
{
    QFETCH(qint64, duration);
    QFETCH(qint64, position);
    QFETCH(QString, text);
    const qint64 saved = player()->m_llDuration;
    player()->m_llDuration = duration;
    player()->ShowPlayTime(position);
    player()->m_llDuration = saved;
    QCOMPARE(player()->m_staticPlayTime->text(), text);
}

void TestVideoPlayer::endWithoutContinue()
{
    QVERIFY(start(1, 1));
    CVideo* v = videos()[0];
    GUARDED_VERIFY(!MsgBox::recorded().isEmpty());
    QCOMPARE(MsgBox::recorded()[0].text, "文件v.1-1.avi播放完毕！");
    // Then a stop: back to the start, the stretch counted and written.
    QCOMPARE(player()->m_nGraphState, 0);
    QVERIFY(!player()->m_bPlaying);
    QVERIFY(!player()->IsTimerRunning(IDT_PLAY_POSITION));
    QCOMPARE(v->m_nPos, 4);
    QCOMPARE(v->m_nStatus, 1);
    QVERIFY2(v->m_nTimeUsed >= 3, qPrintable(QString::number(v->m_nTimeUsed)));
    QCOMPARE(v->m_tStart, 0);
    const QStringList rows = videoRows();
    QCOMPARE(rows.size(), 1);
    const QStringList row = rows[0].split('|');
    QCOMPARE(row.mid(3, 6), (QStringList{"1", "1", "0", "v.1-1.avi", "0", "4"}));
    QCOMPARE(row.mid(11), (QStringList{"1", "1", "play video"}));
    GUARDED_VERIFY(position() == 0);
}

void TestVideoPlayer::endWithContinue()
{
    player()->m_checkContinue->setChecked(true);
    QVERIFY(start(1, 1));
    // The end of the first opens the second; the finished stretch is written
    // and counted.
    GUARDED_VERIFY(player()->m_nCurSection == 2);
    QVERIFY(waitLoaded());
    QCOMPARE(player()->m_pCurVideo, videos()[1]);
    QCOMPARE(videos()[0]->m_nPos, 4);
    QVERIFY(videos()[0]->m_nTimeUsed >= 3);
    QCOMPARE(videos()[0]->m_nTimeUsed, rowSeconds(videos()[0]));
    QCOMPARE(videoRows().size(), 1);
    QVERIFY(videoRows()[0].contains("|v.1-1.avi|0|4|"));
    // tb_st_video got the first section's progress when the second opened.
    QCOMPARE(m_fixture->rows("select f_filename,f_endpos,f_status from tb_st_video"),
             QStringList{"v.1-1.avi|4|1"});

    // The end of the last: the message, and the section stays stopped at its
    // end with no ticks stretching its record.
    GUARDED_VERIFY(!MsgBox::recorded().isEmpty());
    QCOMPARE(MsgBox::recorded()[0].text, "已到最后一节!");
    QCOMPARE(MsgBox::recorded()[0].caption, "重要提示");
    QCOMPARE(player()->m_nCurSection, 2);
    QCOMPARE(player()->m_nGraphState, 0);
    QVERIFY(!player()->m_bPlaying);
    QVERIFY(!player()->IsTimerRunning(IDT_PLAY_POSITION));
    QCOMPARE(videos()[1]->m_nPos, 4);
    const qint64 end = videos()[1]->m_tEnd;
    QVERIFY(videos()[1]->m_tStart > 0);
    QTest::qWait(1500);
    QCOMPARE(videos()[1]->m_tEnd, end);
    QCOMPARE(MsgBox::recorded().size(), 1);
    QVERIFY(position() >= 3 * kSecond);
}

void TestVideoPlayer::clickedAsTheBoxCloses_data()
{
    QTest::addColumn<QString>("road");        // what shows the box
    QTest::addColumn<QByteArray>("content");  // of section 2, where the run starts
    QTest::addColumn<QStringList>("shown");   // what the boxes say (a part of each), in order:
                                              // the click comes as the last one closes
    QTest::addColumn<QString>("button");      // the player's button clicked then
    QTest::addColumn<int>("section");         // the section that plays after (0: none, the
                                              // list shows)
    const QByteArray avi = CLessonVideo::Make(QStringLiteral("第二课"), 4);
    QByteArray noise(8192, '\0');
    QRandomGenerator(55).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    const QStringList end{"文件v.1-2.avi播放完毕！"};
    const QStringList failed{"播放失败，请与技术支持人员联系"};
    const QStringList missing{" 不存在，无法播放！"};
    const QStringList notNumber{"请输入一个整数。"};
    const QStringList notKept{"学习进度无法保存"};
    QTest::newRow("its end, next") << "end" << avi << end << "next" << 3;
    QTest::newRow("its end, play") << "end" << avi << end << "play" << 2;
    QTest::newRow("its end, return") << "end" << avi << end << "return" << 0;
    QTest::newRow("its end (Matroska, picture and sound), next")
        << "end" << ToneLesson::Mkv(4) << end << "next" << 3;
    QTest::newRow("its end (WAV), next") << "end" << ToneLesson::Wav(4) << end << "next" << 3;
    QTest::newRow("its end, x in the jump box, next")
        << "end, x in the jump box" << avi << end << "next" << 3;
    QTest::newRow("a lesson that cannot be played, next")
        << "failure" << noise << failed << "next" << 3;
    QTest::newRow("a lesson that cannot be played, return")
        << "failure" << noise << failed << "return" << 0;
    QTest::newRow("a missing file, next") << "missing" << avi << missing << "next" << 3;
    QTest::newRow("a missing file, return") << "missing" << avi << missing << "return" << 0;
    QTest::newRow("a missing file, at its second box, next")
        << "missing" << avi << missing + failed << "next" << 3;
    QTest::newRow("a folder in its place, next") << "folder" << avi << failed << "next" << 3;
    QTest::newRow("the jump box holding no number, next")
        << "jump" << avi << notNumber << "next" << 3;
    QTest::newRow("the jump box holding no number, play")
        << "jump" << avi << notNumber << "play" << 2;
    QTest::newRow("the jump box holding no number, return")
        << "jump" << avi << notNumber << "return" << 0;
    QTest::newRow("its progress not kept as section 1 opens, next")
        << "previous, not kept" << avi << notKept << "next" << 3;
    QTest::newRow("its progress not kept as section 1 opens, return")
        << "previous, not kept" << avi << notKept << "return" << 0;
    QTest::newRow("its progress not kept as it returns, next")
        << "return, not kept" << avi << notKept << "next" << 3;
    QTest::newRow("its progress not kept as it returns, return")
        << "return, not kept" << avi << notKept << "return" << 0;
}

void TestVideoPlayer::clickedAsTheBoxCloses()
{
    // A click on the player that the box's own event loop takes as the box
    // closes: what it started goes on once the box has returned, and nothing
    // of the step that showed the box follows for the section or the page
    // left.
    QFETCH(QString, road);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, shown);
    QFETCH(QString, button);
    QFETCH(int, section);
    QVERIFY2(content.size() > 1000, "gst-launch-1.0 did not make the lesson");
    const auto restore = putLesson(content);
    const auto unplace = placeSection2(road);
    CButtonST* clicked = button == "next"   ? player()->m_pBtnNext
                         : button == "play" ? player()->m_pBtnPlay
                                            : player()->m_pBtnReturn;
    bool once = false;
    MsgBox::setPresenter([&](const MsgBox::Message& m) {
        MsgBox::recorded().append(m);
        if (!once && MsgBox::recorded().size() == shown.size()) {
            once = true;
            clickButton(clicked);
        }
        return int(MsgBox::IdOk);
    });
    const auto unpresent = qScopeGuard([] { MsgBox::setPresenter({}); });
    QVERIFY(startRunAtSection2());
    std::optional<QScopeGuard<std::function<void()>>> saves;
    if (road == "end, x in the jump box") {
        QVERIFY(waitLoaded());
        player()->m_editJump->setText(QStringLiteral("x"));
    } else if (road == "jump") {
        QVERIFY(waitLoaded());
        player()->m_editJump->setText(QStringLiteral("abc"));
        clickButton(player()->m_pBtnJump);
    } else if (road.endsWith(", not kept")) {
        QVERIFY(waitPlayed(1));
        saves.emplace(failVideoSaves());
        clickButton(road.startsWith("previous") ? player()->m_pBtnPrev : player()->m_pBtnReturn);
    }
    GUARDED_VERIFY(once);
    QVERIFY(ordersCarriedOut());
    QCOMPARE(MsgBox::recorded().size(), shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i)
        QVERIFY2(MsgBox::recorded()[i].text.contains(shown[i]),
                 qPrintable(MsgBox::recorded()[i].text));
    if (section == 0) {
        // Back on the list, with nothing playing behind it.
        QVERIFY(!player()->isVisible());
        QVERIFY(page()->isVisible());
        QCOMPARE(player()->m_nGraphState, 0);
        QVERIFY(!player()->m_bPlaying);
        QVERIFY(!player()->IsTimerRunning(IDT_PLAY_POSITION));
        for (const CVideo* v : videos()) QCOMPARE(v->m_tStart, 0);
        QCOMPARE(MsgBox::recorded().size(), shown.size());
        return;
    }
    QVERIFY(player()->isVisible());
    QCOMPARE(player()->m_nCurSection, section);
    CVideo* v = videos()[section - 1];
    QCOMPARE(player()->m_pCurVideo, v);
    GUARDED_VERIFY(player()->m_bGraphBuilt != 0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(player()->m_nGraphState, 2);
    QVERIFY(player()->m_bPlaying);
    QVERIFY(player()->IsTimerRunning(IDT_PLAY_POSITION));
    QVERIFY(v->m_tStart > 0);
    GUARDED_VERIFY(position() > kSecond / 2);
    QCOMPARE(MsgBox::recorded().size(), shown.size());
}

void TestVideoPlayer::endBoxHeldOpen()
{
    // The end's message read for a while before it is closed: the stretch
    // ends where the media ended, and that is what is counted and written.
    g_now = 1'800'000'000;
    Clock::setNowForTest([] { return g_now; });
    MsgBox::setPresenter([](const MsgBox::Message& m) {
        MsgBox::recorded().append(m);
        g_now += 35;
        return int(MsgBox::IdOk);
    });
    const auto unpresent = qScopeGuard([] { MsgBox::setPresenter({}); });
    QVERIFY(start(1, 1));
    CVideo* v = videos()[0];
    const qint64 opened = g_now;
    GUARDED_VERIFY(v->m_nPos >= 1);
    // Its end is heard in this thread alone: it comes after this.
    g_now += 4;
    GUARDED_VERIFY(!MsgBox::recorded().isEmpty());
    QCOMPARE(shownMessages(), QStringList{"文件v.1-1.avi播放完毕！"});
    QCOMPARE(v->m_nTimeUsed, 4);
    const QStringList rows = videoRows();
    QCOMPARE(rows.size(), 1);
    const QStringList row = rows[0].split(u'|');
    QCOMPARE(row[9], Clock::localText(opened));
    QCOMPARE(row[10], Clock::localText(opened + 4));
    Globals::saveVideoStatus();
    QCOMPARE(m_fixture->rows("select f_filename,f_timeused from tb_st_video"),
             QStringList{"v.1-1.avi|4"});
}

void TestVideoPlayer::pageChosenAsTheBoxCloses_data()
{
    QTest::addColumn<QString>("road");       // what stands in section 2's place, or what fails
    QTest::addColumn<int>("chapter");        // of the list started
    QTest::addColumn<QStringList>("shown");  // what the boxes say (a part of each), in order:
                                             // the page is chosen as the last one closes
    QTest::addColumn<bool>("late");  // the page answers the click only after the box has gone
    const QStringList missing{" 不存在，无法播放！"};
    const QStringList failed{"播放失败，请与技术支持人员联系"};
    const QStringList notKept{"学习进度无法保存"};
    QTest::newRow("a missing file") << "missing" << 0 << missing << false;
    QTest::newRow("a missing file, at its second box")
        << "missing" << 0 << missing + failed << false;
    // The page's answer comes only once the first box has gone: the second
    // box is not shown over, nor before, the page chosen.
    QTest::newRow("a missing file, the page late") << "missing" << 0 << missing << true;
    QTest::newRow("a folder in its place") << "folder" << 0 << failed << false;
    QTest::newRow("a folder in its place, the page late") << "folder" << 0 << failed << true;
    QTest::newRow("its progress not kept") << "not kept" << 0 << notKept << false;
    // The page's script hands the click over in its own time: the lesson has
    // opened and its player shown before the page it asks for comes.
    QTest::newRow("its progress not kept, the page late") << "not kept" << 0 << notKept << true;
    QTest::newRow("an empty list") << "" << 3 << QStringList{"播放列表为空，请重新选择！"} << false;
    QTest::newRow("an empty list, the page late")
        << "" << 3 << QStringList{"播放列表为空，请重新选择！"} << true;
    // No box to choose a page in: a number box of the player the learner
    // does not see says nothing as a lesson opens.
    QTest::newRow("the player's jump box holding no number")
        << "jump" << 0 << QStringList() << false;
}

void TestVideoPlayer::pageChosenAsTheBoxCloses()
{
    // A run started from the list: the area button clicked as one of the
    // opening's messages closes shows its page, and nothing of the lesson
    // left follows: no more messages, no player over the page, nothing plays
    // behind it.
    QFETCH(QString, road);
    QFETCH(int, chapter);
    QFETCH(QStringList, shown);
    QFETCH(bool, late);
    const auto unplace = placeSection2(road);
    std::optional<QScopeGuard<std::function<void()>>> saves;
    if (road == "not kept") {
        videos()[2]->m_bChanged = 1;
        saves.emplace(failVideoSaves());
    }
    if (road == "jump") player()->m_editJump->setText(QStringLiteral("abc"));
    HtmlView* home = m_main->View();
    QVERIFY(HtmlViewTester::waitForLoaded(home));
    QWidget* exercises = m_main->m_pExerDlg;
    bool once = false;
    MsgBox::setPresenter([&](const MsgBox::Message& m) {
        MsgBox::recorded().append(m);
        if (!once && MsgBox::recorded().size() == shown.size()) {
            once = true;
            if (HtmlViewTester::click(*home, "ButtonExer") && !late)
                TestGuard::Until([exercises] { return exercises->isVisible(); });
        }
        return int(MsgBox::IdOk);
    });
    const auto unpresent = qScopeGuard([] { MsgBox::setPresenter({}); });
    page()->BuildVideoListPage(chapter);
    page()->m_strSeq = QStringLiteral("2");
    page()->StartPlaylist();
    if (late) GUARDED_VERIFY(exercises->isVisible());
    QVERIFY(ordersCarriedOut());
    QCOMPARE(MsgBox::recorded().size(), shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i)
        QVERIFY2(MsgBox::recorded()[i].text.contains(shown[i]),
                 qPrintable(MsgBox::recorded()[i].text));
    if (shown.isEmpty()) {
        QVERIFY(player()->isVisible());
        QVERIFY(waitLoaded());
        QCOMPARE(player()->m_nCurSection, 2);
        QCOMPARE(player()->m_nGraphState, 2);
        return;
    }
    QVERIFY(once);
    QVERIFY(exercises->isVisible());
    QVERIFY(!player()->isVisible());
    QVERIFY(!player()->m_bPlaying);
    QVERIFY(!player()->IsTimerRunning(IDT_PLAY_POSITION));
    QCOMPARE(player()->m_nGraphState, 0);
    for (const CVideo* v : videos()) QCOMPARE(v->m_tStart, 0);
}

void TestVideoPlayer::previousAndNext()
{
    QVERIFY(start(0, 1));
    clickButton(player()->m_pBtnPrev);
    QCOMPARE(MsgBox::recorded().size(), 1);
    QCOMPARE(MsgBox::recorded()[0].text, "已到第一节!");
    QCOMPARE(MsgBox::recorded()[0].caption, "重要提示");
    QCOMPARE(MsgBox::recorded()[0].icon, MsgBox::Information);
    QCOMPARE(player()->m_nCurSection, 1);

    // Leaving a section that has played writes its stretch and counts it.
    QVERIFY(waitPlayed(0));
    clickButton(player()->m_pBtnNext);
    QCOMPARE(player()->m_nCurSection, 2);
    QVERIFY(waitLoaded());
    QCOMPARE(player()->m_editSection->text(), "2");
    QCOMPARE(videoRows().size(), 1);
    QVERIFY(videos()[0]->m_nTimeUsed >= 1);
    QCOMPARE(videos()[0]->m_nTimeUsed, rowSeconds(videos()[0]));
    QCOMPARE(videos()[0]->m_tStart, 0);
    QVERIFY(waitPlayed(1));
    clickButton(player()->m_pBtnNext);
    QCOMPARE(player()->m_nCurSection, 3);
    QVERIFY(waitLoaded());
    QVERIFY(waitPlayed(2));
    MsgBox::clear();
    clickButton(player()->m_pBtnNext);
    QCOMPARE(MsgBox::recorded().size(), 1);
    QCOMPARE(MsgBox::recorded()[0].text, "已到最后一节!");
    QCOMPARE(player()->m_nCurSection, 3);
    clickButton(player()->m_pBtnPrev);
    QCOMPARE(player()->m_nCurSection, 2);
    QCOMPARE(videoRows().size(), 3);
    for (const CVideo* v : videos()) {
        QVERIFY(v->m_nTimeUsed >= 1);
        QCOMPARE(v->m_nTimeUsed, rowSeconds(v));
    }
}

void TestVideoPlayer::jump_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("messages");
    QTest::newRow("third") << "3" << 3 << "";
    QTest::newRow("with blanks") << " 1 " << 1 << "";
    QTest::newRow("zero") << "0" << 2 << "";
    QTest::newRow("negative") << "-2" << 2 << "";
    QTest::newRow("beyond") << "4" << 2 << "";
    // Told once; the section playing goes on.
    QTest::newRow("not a number") << "3a" << 2 << "请输入一个整数。";
}

void TestVideoPlayer::jump()
{
    QFETCH(QString, typed);
    QFETCH(int, section);
    QFETCH(QString, messages);
    player()->m_nJumpSection = 1;
    player()->UpdateData(false);
    QVERIFY(start(0, 2));
    QLineEdit* box = player()->m_editJump;
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, typed);
    clickButton(player()->m_pBtnJump);
    QCOMPARE(player()->m_nCurSection, section);
    QCOMPARE(player()->m_pCurVideo, videos()[section - 1]);
    QCOMPARE(player()->m_editSection->text(), QString::number(section));
    QCOMPARE(shownMessages().join(u';'), messages);
}

void TestVideoPlayer::pausePlayStop()
{
    g_now = 1'800'000'000;
    Clock::setNowForTest([] { return g_now; });
    QVERIFY(start(1, 1));
    CVideo* v = videos()[0];
    QCOMPARE(v->m_tStart, g_now);
    GUARDED_VERIFY(position() > kSecond / 2);

    g_now += 10;
    clickButton(player()->m_pBtnPause);
    QCOMPARE(player()->m_nGraphState, 1);
    QVERIFY(!player()->m_bPlaying);
    QCOMPARE(v->m_tEnd, g_now);
    QVERIFY(ordersCarriedOut());
    const qint64 paused = position();
    QTest::qWait(1000);
    QVERIFY(qAbs(position() - paused) < kSecond / 5);

    // Play starts a new stretch: the paused one is never written.
    g_now += 20;
    const qint64 playedFrom = g_now;
    clickButton(player()->m_pBtnPlay);
    QCOMPARE(player()->m_nGraphState, 2);
    QVERIFY(player()->m_bPlaying);
    QCOMPARE(v->m_tStart, playedFrom);
    GUARDED_VERIFY(position() > paused + kSecond / 2);

    g_now += 30;
    clickButton(player()->m_pBtnStop);
    QCOMPARE(player()->m_nGraphState, 0);
    QVERIFY(!player()->m_bPlaying);
    QVERIFY(!player()->IsTimerRunning(IDT_PLAY_POSITION));
    QCOMPARE(v->m_nTimeUsed, 30);
    const QStringList rows = videoRows();
    QCOMPARE(rows.size(), 1);
    const QStringList row = rows[0].split('|');
    QCOMPARE(row[0], "default");
    QCOMPARE(row[1], "qvm20260101-080000");
    QCOMPARE(row[2], "video" + Clock::localText(playedFrom));
    QCOMPARE(row[9], Clock::localText(playedFrom));
    QCOMPARE(row[10], Clock::localText(g_now));
    GUARDED_VERIFY(position() == 0);

    // A second stop finds no stretch: no row, no time.
    g_now += 5;
    clickButton(player()->m_pBtnStop);
    QCOMPARE(videoRows().size(), 1);
    QCOMPARE(v->m_nTimeUsed, 30);
    // Progress goes to the database at the next section change.
    clickButton(player()->m_pBtnNext);
    QCOMPARE(m_fixture->rows("select f_userid,f_kmid,f_zjid,f_filename,f_timeused from "
                             "tb_st_video"),
             QStringList{"default|1|1|v.1-1.avi|30"});
}

void TestVideoPlayer::seek_data()
{
    QTest::addColumn<int>("before");  // graph state
    QTest::addColumn<bool>("drag");
    // As soon as the lesson shows as loaded, while its media's thread is held
    // right after the medium loaded.
    QTest::addColumn<bool>("asItLoads");
    for (const bool drag : {true, false}) {
        const char* how = drag ? "drag" : "page click";
        QTest::addRow("running, %s", how) << 2 << drag << false;
        QTest::addRow("paused, %s", how) << 1 << drag << false;
        QTest::addRow("stopped, %s", how) << 0 << drag << false;
        QTest::addRow("as it shows loaded, %s", how) << 2 << drag << true;
    }
}

void TestVideoPlayer::seek()
{
    QFETCH(int, before);
    QFETCH(bool, drag);
    QFETCH(bool, asItLoads);
    TrackBar* slider = player()->m_sliderPosition;
    std::optional<HeldSeekingQuery> held;
    if (asItLoads) {
        HeldSeekingQuery::FollowSinks();
        held.emplace();
        page()->BuildVideoListPage(0);
        page()->m_strSeq = QStringLiteral("3");
        QCOMPARE(page()->StartPlaylist(), 0);
        QVERIFY(TestGuard::Until([&held] { return held->IsHeld(); }));
        // What its media said before the hold reaches the graph, and the
        // graph's message the player.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        if (!player()->m_bGraphBuilt) {
            held->Release();
            QVERIFY(waitLoaded());
        }
    } else {
        QVERIFY(start(0, 3));  // the section with sound
        if (before == 1) player()->Pause();
        if (before == 0) player()->Stop();
        // From the start, with the thumb there too (setting it seeks nothing).
        QVERIFY(player()->m_pGraph->SetPositions(0));
        slider->SetPos(0);
        GUARDED_VERIFY(position() < kSecond);
    }
    QCOMPARE(player()->m_pGraph->GetState(), MediaGraph::State(before));

    if (drag)
        dragThumb(slider, slider->width() / 2);
    else
        QTest::mouseClick(slider, Qt::LeftButton, {},
                          QPoint(slider->width() - 3, slider->height() / 2));
    const int percent = slider->GetPos();
    QVERIFY(percent >= (drag ? 25 : 20));
    if (!drag) QCOMPARE(percent, 20);
    const qint64 target = player()->m_llDuration * percent / 100;
    QCOMPARE(player()->m_pGraph->GetState(), MediaGraph::State(before));
    QCOMPARE(player()->m_nGraphState, before);
    if (held) {
        // Taken at once, not refused for an answer its media had not given.
        QVERIFY2(qAbs(position() - target) < kSecond / 2, qPrintable(QString::number(position())));
        held->Release();
    }
    GUARDED_VERIFY(qAbs(position() - target) < kSecond / 2);
    const int shownSeconds = int(target / kSecond);
    QVERIFY(player()->m_staticPlayTime->text().startsWith(
        QString::asprintf("正在播放 00:%02d/", shownSeconds)));
    if (before == 2) {
        GUARDED_VERIFY(position() > target + kSecond / 2);
    } else {
        // It stays where it was put.
        QTest::qWait(800);
        QVERIFY(qAbs(position() - target) < kSecond / 2);
    }
}

void TestVideoPlayer::seekAgainstTheStart()
{
    QVERIFY(start(0, 3));
    player()->Pause();
    QVERIFY(player()->m_pGraph->SetPositions(0));
    TrackBar* slider = player()->m_sliderPosition;
    slider->SetPos(0);
    // Home where the thumb already is: nothing moves, and the scroll ends.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Home);
    QCOMPARE(player()->m_pGraph->GetState(), MediaGraph::Paused);
    // So the next drag reads the state afresh and resumes the running section.
    clickButton(player()->m_pBtnPlay);
    dragThumb(slider, slider->width() / 4);
    QCOMPARE(player()->m_pGraph->GetState(), MediaGraph::Running);
    QCOMPARE(player()->m_nGraphState, 2);
}

void TestVideoPlayer::seekInItsLastSecond()
{
    // The thumb put back as the lesson ends: its end, told before the seek was
    // carried out, does not end it; it plays on from where it was put, to its
    // end.
    QString label;
    const auto unpresent = recordMessagesWithTheLabel(&label);
    QVERIFY(start(0, 2));
    CVideo* v = videos()[1];
    GUARDED_VERIFY(position() >= 3 * kSecond);
    // Its end comes while this thread is held up: told, not yet heard.
    QThread::msleep(3000);
    TrackBar* slider = player()->m_sliderPosition;
    dragThumb(slider, -slider->width() / 2);
    QVERIFY(slider->GetPos() <= 50);
    GUARDED_VERIFY(!MsgBox::recorded().isEmpty());
    QCOMPARE(shownMessages(), QStringList{"文件v.1-2.avi播放完毕！"});
    QCOMPARE(label, "正在播放 00:04/00:04");
    QCOMPARE(v->m_nPos, 4);
    QCOMPARE(v->m_nStatus, 1);
    QVERIFY2(!traced("cannot be played") && !traced(kRebuilt), qPrintable(traceTail()));
}

void TestVideoPlayer::volume()
{
    QVERIFY(start(0, 3));
    TrackBar* slider = player()->m_sliderVolume;
    QCOMPARE(slider->GetPos(), 99);
    int volume = 1;
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Home);
    QVERIFY(player()->m_pGraph->GetVolume(&volume));
    QCOMPARE(volume, -10000);
    // A click beside the thumb: a page of 20 steps.
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(slider->width() - 3, slider->height() / 2));
    QCOMPARE(slider->GetPos(), 20);
    QVERIFY(player()->m_pGraph->GetVolume(&volume));
    QVERIFY2(qAbs(volume - CVideoPlayDlg::kVolumeTable[20]) <= 1,
             qPrintable(QString::number(volume)));
    // The last step uses the one before it.
    QTest::keyClick(slider, Qt::Key_End);
    QCOMPARE(slider->GetPos(), 100);
    QVERIFY(player()->m_pGraph->GetVolume(&volume));
    QCOMPARE(volume, 0);
    QTest::keyClick(slider, Qt::Key_Left);
    QVERIFY(player()->m_pGraph->GetVolume(&volume));
    QCOMPARE(volume, 0);
    QTest::keyClick(slider, Qt::Key_Left);
    QVERIFY(player()->m_pGraph->GetVolume(&volume));
    QCOMPARE(volume, -10);
    // A new section's graph starts at full volume again.
    clickButton(player()->m_pBtnPrev);
    QVERIFY(waitLoaded());
    QCOMPARE(slider->GetPos(), 99);
}

void TestVideoPlayer::seekToItsEnd()
{
    // The thumb dragged to the end while the lesson plays: the lesson ends
    // there, on its own player, told and booked as listened to the end.
    QVERIFY2(!g_toneLesson.isEmpty(), "gst-launch-1.0 did not make the tone lesson");
    const auto restore = putLesson(g_toneLesson);
    CVideo* v = sittingLeft();
    const int rebuilt = tracedTimes(kRebuilt);
    QVERIFY(startRunAtSection2());
    QVERIFY(waitLoaded());
    GUARDED_VERIFY(position() >= 2 * kSecond);
    dragThumbTo(player()->m_sliderPosition, 100);
    QCOMPARE(player()->m_sliderPosition->GetPos(), 100);
    GUARDED_VERIFY(!MsgBox::recorded().isEmpty());
    QCOMPARE(shownMessages(), QStringList{"文件v.1-2.avi播放完毕！"});
    QVERIFY2(tracedTimes(kRebuilt) == rebuilt, qPrintable(traceTail()));
    QCOMPARE(v->m_nPos, kToneSeconds);
    QCOMPARE(v->m_nStatus, 1);
    const QStringList rows = videoRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].split(u'|').mid(6, 3),
             (QStringList{"v.1-2.avi", "0", QString::number(kToneSeconds)}));
}

void TestVideoPlayer::endsShortOfItsLength_data()
{
    QTest::addColumn<QByteArray>("content");  // of section 2
    // Both claim 12 s in their headers and hold about 6.
    const QByteArray avi = ToneLesson::Avi(kToneSeconds);
    const QByteArray mkv = ToneLesson::Mkv(kToneSeconds);
    QTest::newRow("AVI cut in half") << avi.left(avi.size() / 2);
    QTest::newRow("Matroska cut in half") << mkv.left(mkv.size() / 2);
}

void TestVideoPlayer::endsShortOfItsLength()
{
    // A lesson whose media end before the length they claimed: its length is
    // where they ended, and that is what is shown and booked.
    QFETCH(QByteArray, content);
    QVERIFY2(g_sound, qPrintable(g_soundError));
    QVERIFY2(content.size() > 1000, "gst-launch-1.0 did not make the tone lesson");
    const auto restore = putLesson(content);
    CVideo* v = sittingLeft();
    QString label;
    const auto unpresent = recordMessagesWithTheLabel(&label);
    const qint64 mark = g_sound->Mark();
    QVERIFY(startRunAtSection2());
    GUARDED_VERIFY(!MsgBox::recorded().isEmpty());
    QVERIFY2(shownMessages() == QStringList{"文件v.1-2.avi播放完毕！"},
             qPrintable(shownMessages().join(u'\n') + u'\n' + traceTail()));
    const QList<int> heard = heardSince(mark, kToneSeconds);
    const int last = *std::max_element(heard.begin(), heard.end());
    const int reached = v->m_nPos;
    // What played ends within the second after the last one heard.
    QVERIFY2(reached >= last && reached <= last + 2 && reached < kToneSeconds - 2,
             qPrintable(QStringLiteral("%1 booked, %2 heard last").arg(reached).arg(last)));
    QCOMPARE(v->m_nLength, reached);
    QCOMPARE(v->m_nStatus, 1);
    const QString reachedText = QString::asprintf("%02d:%02d", reached / 60, reached % 60);
    QCOMPARE(label, "正在播放 " + reachedText + "/" + reachedText);
    const QStringList rows = videoRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].split(u'|').mid(6, 3),
             (QStringList{"v.1-2.avi", "0", QString::number(reached)}));
}

void TestVideoPlayer::noDeadEnd_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<QString>("area");  // the area button clicked after the return
    QTest::addColumn<QString>("page");  // the page it shows, hidden until the click is taken

    QTest::newRow("played, then exercises") << true << "ButtonExer"
                                            << "m_pExerDlg";
    QTest::newRow("played, then tests") << true << "ButtonTest"
                                        << "m_pExamDlg";
    QTest::newRow("played, then review") << true << "ButtonErrors"
                                         << "m_pErrorDlg";
    QTest::newRow("missing file, then analysis") << false << "ButtonKSDG"
                                                 << "m_pRightHtmlDlg";
    QTest::newRow("missing file, then help") << false << "ButtonHelp"
                                             << "m_pRightHtmlDlg";
    QTest::newRow("missing file, then exercises") << false << "ButtonExer"
                                                  << "m_pExerDlg";
}

void TestVideoPlayer::noDeadEnd()
{
    QFETCH(bool, fileThere);
    QFETCH(QString, area);
    QFETCH(QString, page);

    // What the learner does: the list of all chapters, section 2, the start
    // button of the page.
    HtmlView* list = this->page()->View();
    this->page()->BuildVideoListPage(0);
    QVERIFY(HtmlViewTester::waitForLoaded(list));
    const QString file = m_fixture->file("dat/video/v.1-2.avi");
    if (!fileThere) QVERIFY(QFile::rename(file, m_fixture->file("moved.avi")));
    const auto restore = qScopeGuard([&] {
        if (!fileThere) QFile::rename(m_fixture->file("moved.avi"), file);
    });
    QVERIFY(HtmlViewTester::type(*list, "seq", "2"));
    QVERIFY(Spin::until([&] { return list->value("seq") == "2"; }));
    QVERIFY(HtmlViewTester::click(*list, "btnStart"));
    QVERIFY(Spin::until([&] { return player()->isVisible(); }));
    QCOMPARE(player()->m_nCurSection, 2);
    if (fileThere) {
        QVERIFY(waitLoaded());
        QVERIFY(MsgBox::recorded().isEmpty());
    } else {
        // The learner is told, and the player shows with its way back.
        QVERIFY(!MsgBox::recorded().isEmpty());
        QVERIFY(MsgBox::recorded()[0].text.endsWith(" 不存在，无法播放！"));
    }
    // The player covers the area buttons while it shows: its return button is
    // the way back, and it is there.
    QVERIFY(player()->m_pBtnReturn->isVisible());
    const QRect bar = HtmlViewTester::elementRect(m_main->View(), area);
    QVERIFY(!bar.isEmpty());
    const QPoint onBar = HtmlViewTester::inputWidget(m_main->View())->mapTo(m_main, bar.center());
    QWidget* under = m_main->childAt(onBar);
    QVERIFY(under == player() || player()->isAncestorOf(under));

    clickButton(player()->m_pBtnReturn);
    QVERIFY(!player()->isVisible());
    QVERIFY(this->page()->isVisible());
    QCOMPARE(player()->m_nGraphState, 0);
    QVERIFY(!player()->IsTimerRunning(IDT_PLAY_POSITION));

    // Back on the list, every area button leads to its page.
    QVERIFY(HtmlViewTester::click(*m_main->View(), area));
    const QHash<QString, QWidget*> pages = {
        {"m_pExerDlg", m_main->m_pExerDlg},
        {"m_pExamDlg", m_main->m_pExamDlg},
        {"m_pErrorDlg", m_main->m_pErrorDlg},
        {"m_pRightHtmlDlg", m_main->m_pRightHtmlDlg},
    };
    QWidget* shown = pages.value(page);
    QVERIFY(shown);
    QVERIFY(Spin::until([&] { return shown->isVisible(); }));
    QVERIFY(!player()->isVisible());
    QVERIFY(!this->page()->isVisible());
}

void TestVideoPlayer::enterAndEscapeKeepThePage()
{
    QVERIFY(start(0, 1));
    for (QWidget* w : {player()->m_pPlayer, static_cast<QWidget*>(player()),
                       static_cast<QWidget*>(player()->m_editJump)}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Escape);
        QTest::keyClick(w, Qt::Key_Return);
    }
    QVERIFY(player()->isVisible());
    QVERIFY(m_main->isVisible());
    QCOMPARE(player()->m_nCurSection, 1);
}

QUILLON_TEST_ENTRY(TestVideoPlayer, argc, argv)
{
    return runVideoPlayerTest<TestVideoPlayer>(argc, argv);
}

#include "tst_videoplayer.moc"
