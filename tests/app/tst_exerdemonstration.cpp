#include <QAbstractEventDispatcher>
#include <QtTest>
#include <limits>

#include "ExerPlayerWindow.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TimerTicks.h"
#include "app/CQuillonApp.h"
#include "engine/CFrame.h"
#include "engine/CHelpDlg.h"
#include "platform/base/Spin.h"

// The exercise player's demonstration: what it shows, stopped, its end and
// its closing message, a question only its demonstration does, its pace.
class TestExerDemonstration : public ExerPlayerWindow {
    Q_OBJECT
private slots:
    void initTestCase() { startCase(); }
    void init() { startRow(); }
    void cleanup() { endRow(); }
    void cleanupTestCase() { endCase(); }

    void demonstration_data();
    void demonstration();
    void stopDuringDemonstration();
    void demonstrationEndsWithItsQuestion_data();
    void demonstrationEndsWithItsQuestion();
    void clickedAsTheDemonstrationsMessageCloses();
    void frameOnlyDoneByItsDemonstration_data();
    void frameOnlyDoneByItsDemonstration();
    void demonstrationPeriod_data();
    void demonstrationPeriod();
};

void TestExerDemonstration::demonstration_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("autoNext");
    QTest::addColumn<QList<int>>("list");
    QTest::addColumn<QStringList>("shown");  // number.frame shown, "h": its hint window too

    QTest::newRow("one second") << 1 << false << QList<int>{1001, 1002}
                                << QStringList{"1001.1h", "1001.2h", "1001.3", "1001.1"};
    // The next question has more frames than the demonstration went through:
    // it is loaded and left on frame 1, never stepped on to its end.
    QTest::newRow("one second, automatic advance")
        << 1 << true << QList<int>{1001, kFrameOnly, 1002}
        << QStringList{"1001.1h", "1001.2h", "1001.3", "1086.1"};
    QTest::newRow("interval 0") << 0 << false << QList<int>{1001, 1002}
                                << QStringList{"1001.1h", "1001.2h", "1001.3", "1001.1"};
}

void TestExerDemonstration::demonstration()
{
    QFETCH(int, interval);
    QFETCH(bool, autoNext);
    QFETCH(QList<int>, list);
    QFETCH(QStringList, shown);

    player()->m_nSlideInterval = interval;
    player()->m_bAutoNext = autoNext;
    addFrameOnly();
    play(list, 1);
    stepTo(2);

    // Every frame and hint window that shows, and after how many ticks of
    // the demonstration's timer, until the closing message.
    struct Recorder : QObject {
        QStringList seen;
        QList<int> at;
        QList<QList<int>> periods;  // of the player's timers, at each frame
        const TimerTicks* ticks = nullptr;
        QObject* player = nullptr;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() != QEvent::Show) return false;
            if (auto* frame = qobject_cast<CFrame*>(o)) {
                seen << u"%1.%2"_s.arg(frame->m_pFrameMgr->m_nNumber)
                            .arg(frame->m_pFrameInfo->m_nIndex);
                at << ticks->ticks;
                QList<int> running;
                for (const auto& timer :
                     QAbstractEventDispatcher::instance()->registeredTimers(player))
                    running << timer.interval;
                periods << running;
            } else if (qobject_cast<CHelpDlg*>(o) && !seen.isEmpty()) {
                seen.last() += u'h';
            }
            return false;
        }
    } recorder;
    const int period = qMax(interval * 1000, 10);
    const TimerTicks ticks(player(), period);
    recorder.player = player();
    recorder.ticks = &ticks;
    qApp->installEventFilter(&recorder);
    QVERIFY(clickPlayer(u"ButtonSlide"_s));
    if (autoNext) {
        // The demonstration ends with the question it was started on; the
        // next one stays as loaded while the ticks of two more steps go by.
        QVERIFY(TestGuard::Until([&] { return currentNumber() == list[1]; }));
        Spin::until([] { return false; }, 2 * period + 200);
    } else {
        QVERIFY(TestGuard::Until([] { return !MsgBox::recorded().isEmpty(); }));
    }
    const int ended = ticks.ticks;
    Spin::until([] { return false; }, 100);
    qApp->removeEventFilter(&recorder);
    const QList<int>& at = recorder.at;
    QCOMPARE(recorder.seen, shown);
    QCOMPARE(messages(), autoNext ? QString() : kDemoOver);
    QVERIFY(!player()->IsTimerRunning(IDT_SLIDE_DEMO));
    if (autoNext) {
        QCOMPARE(currentNumber(), list[1]);
        QCOMPARE(currentFrame(), 1);
        const int state = record(list[1])->m_nStatus;
        QVERIFY2(state != 1 && state != 2, qPrintable(QString::number(state)));
    } else {
        // Frame 1 after the demonstration of a question with steps starts a
        // new attempt.
        QCOMPARE(record(list[0])->m_nStatus, -1);
    }
    // Each step was a tick of the interval asked for (0: the shortest timer,
    // 10 ms). What the program scheduled is checked, not how long a loaded
    // machine took to get there.
    for (int k = 0; k < 3; ++k) {
        QStringList running;
        for (int ms : recorder.periods[k]) running << QString::number(ms);
        QVERIFY2(recorder.periods[k].contains(period), qPrintable(running.join(u',')));
    }
    // Each later step came with its own tick; the message with the tick
    // after the last frame, or the next question as the last frame finished
    // the one demonstrated, its tick the last.
    const int last = autoNext ? 2 : 3;
    QCOMPARE(at, (QList<int>{0, 1, 2, last}));
    QCOMPARE(ended, last);
    // Practice goes on without hint windows from frame 1.
    QVERIFY(!Globals::m_pCurrentFrame->m_pHintDlg ||
            !Globals::m_pCurrentFrame->m_pHintDlg->isVisible());
    QCOMPARE(Globals::m_pCurrentFrameMgr->m_bAutoHelp, 0);
}

void TestExerDemonstration::stopDuringDemonstration()
{
    player()->m_nSlideInterval = 1;
    play({1001}, 1);
    player()->OnButtonSlide();
    player()->OnButtonStop();
    QVERIFY(!Globals::m_pCurrentFrameMgr);
    QVERIFY(player()->IsTimerRunning(IDT_SLIDE_DEMO));
    // Its next tick finds no question and stops it, without a message.
    QVERIFY(TestGuard::Until([&] { return !player()->IsTimerRunning(IDT_SLIDE_DEMO); }));
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestExerDemonstration::demonstrationEndsWithItsQuestion_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("action");  // a page button, "goto:n" or "finished:n"
    QTest::addColumn<int>("number");      // the question then shown

    QTest::newRow("下一题") << 1 << "ButtonNext" << kFrameOnly;
    QTest::newRow("上一题") << 2 << "ButtonPrev" << 1001;
    QTest::newRow("转到") << 1 << "goto:2" << kFrameOnly;
    QTest::newRow("重做本题") << 2 << "ButtonRedo" << kFrameOnly;
    QTest::newRow("a position from the result page") << 1 << "finished:2" << kFrameOnly;
}

void TestExerDemonstration::demonstrationEndsWithItsQuestion()
{
    QFETCH(int, start);
    QFETCH(QString, action);
    QFETCH(int, number);

    // Steps an hour apart: the demonstration is under way whatever the
    // learner's action takes on a loaded machine.
    player()->m_nSlideInterval = 3600;
    addFrameOnly();
    play({1001, kFrameOnly}, start);
    QVERIFY(clickPlayer(u"ButtonSlide"_s));
    QVERIFY(TestGuard::Until([&] { return player()->IsTimerRunning(IDT_SLIDE_DEMO); }));
    if (action.startsWith(u"finished:"_s)) {
        Window::PostMessage(player(), WM_QUESTION_FINISHED, action.mid(9).toInt(), 0);
    } else {
        QString button = action;
        if (action.startsWith(u"goto:"_s)) {
            QVERIFY(HtmlViewTester::type(*player()->View(), u"tmgoto"_s, action.mid(5)));
            button = u"ButtonGoto"_s;
        }
        QVERIFY(clickPlayer(button));
    }
    // The question left took its demonstration with it: the one shown now
    // waits on frame 1, no step to come. The question left is recorded
    // first, on every road.
    QVERIFY(TestGuard::Until([] { return !attemptRows().isEmpty(); }));
    QVERIFY(!player()->IsTimerRunning(IDT_SLIDE_DEMO));
    QCOMPARE(currentNumber(), number);
    QCOMPARE(currentFrame(), 1);
    QCOMPARE(record(number)->m_nStatus, -1);
    QCOMPARE(messages(), QString());
}

void TestExerDemonstration::clickedAsTheDemonstrationsMessageCloses()
{
    // The demonstration started again with a click that the closing
    // message's own event loop takes as the box closes (its steps an hour
    // apart): the new one stands on its first step, its hint window shown,
    // and is not ended by what followed the first one's message.
    player()->m_nSlideInterval = 0;
    play({1001}, 1);
    bool clicked = false;
    MsgBox::setPresenter([&](const MsgBox::Message& m) {
        MsgBox::recorded().append(m);
        if (!clicked) {
            clicked = true;
            player()->m_nSlideInterval = 3600;
            // Taken while the box's loop still turns.
            if (clickPlayer(u"ButtonSlide"_s))
                TestGuard::Until([&] { return player()->IsTimerRunning(IDT_SLIDE_DEMO); });
        }
        return int(MsgBox::IdOk);
    });
    const auto unpresent = qScopeGuard([] { MsgBox::setPresenter({}); });
    QVERIFY(clickPlayer(u"ButtonSlide"_s));
    QVERIFY(TestGuard::Until([&] { return clicked; }));
    QCOMPARE(messages(), kDemoOver);
    QVERIFY(player()->IsTimerRunning(IDT_SLIDE_DEMO));
    QCOMPARE(currentNumber(), 1001);
    QCOMPARE(currentFrame(), 1);
    QCOMPARE(Globals::m_pCurrentFrameMgr->m_bAutoHelp, 1);
    QVERIFY(Globals::m_pCurrentFrame->m_pHintDlg &&
            Globals::m_pCurrentFrame->m_pHintDlg->isVisible());
}

void TestExerDemonstration::frameOnlyDoneByItsDemonstration_data()
{
    QTest::addColumn<bool>("autoNext");
    QTest::addColumn<QString>("message");

    QTest::newRow("automatic advance off") << false << kDemoOver;
    QTest::newRow("automatic advance on") << true << QString();
}

void TestExerDemonstration::frameOnlyDoneByItsDemonstration()
{
    QFETCH(bool, autoNext);
    QFETCH(QString, message);

    player()->m_nSlideInterval = 0;
    player()->m_bAutoNext = autoNext;
    addFrameOnly();
    play({kFrameOnly, 1001}, 1);
    QCOMPARE(record(kFrameOnly)->m_nStatus, -1);
    QVERIFY(clickPlayer(u"ButtonSlide"_s));
    if (autoNext) {
        QVERIFY(TestGuard::Until([] { return currentNumber() == 1001; }));
    } else {
        // Back on frame 1 after the closing message, the learner goes on.
        QVERIFY(TestGuard::Until([] { return !MsgBox::recorded().isEmpty(); }));
        QCOMPARE(currentFrame(), 1);
        QVERIFY(clickPlayer(u"ButtonNext"_s));
        QVERIFY(TestGuard::Until([] { return currentNumber() == 1001; }));
    }
    Spin::until([] { return false; }, 100);
    QCOMPARE(messages(), message);
    // No hint line to use on any frame: the demonstration masters it, and that
    // is what is kept.
    QCOMPARE(record(kFrameOnly)->m_nStatus, 2);
    QCOMPARE(m_fixture->rows(u"select f_status from tb_st_tm where f_id = 1086"_s),
             QStringList{u"2"_s});
    QCOMPARE(attemptRows(), QStringList{u"1086|0|2"_s});
}

void TestExerDemonstration::demonstrationPeriod_data()
{
    QTest::addColumn<int>("interval");  // seconds, as cfg.ini gives them
    QTest::addColumn<int>("period");    // milliseconds of the timer started

    constexpr int kLongest = std::numeric_limits<int>::max() / 1000 * 1000;
    QTest::newRow("1") << 1 << 1000;
    QTest::newRow("0: the shortest") << 0 << 10;
    QTest::newRow("-1: the shortest") << -1 << 10;
    QTest::newRow("-3,000,000: the shortest") << -3000000 << 10;
    QTest::newRow("INT_MIN: the shortest") << std::numeric_limits<int>::min() << 10;
    QTest::newRow("2,147,483: the longest") << 2147483 << kLongest;
    QTest::newRow("2,147,484") << 2147484 << kLongest;
    QTest::newRow("3,000,000") << 3000000 << kLongest;
    QTest::newRow("INT_MAX") << std::numeric_limits<int>::max() << kLongest;
}

void TestExerDemonstration::demonstrationPeriod()
{
    QFETCH(int, interval);
    QFETCH(int, period);

    player()->m_nSlideInterval = interval;
    play({1001}, 1);
    player()->OnButtonSlide();
    QStringList running;
    for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(player()))
        running << QString::number(timer.interval);
    QVERIFY2(running.contains(QString::number(period)), qPrintable(running.join(u',')));
}

QUILLON_TEST_ENTRY(TestExerDemonstration, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestExerDemonstration test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exerdemonstration.moc"
