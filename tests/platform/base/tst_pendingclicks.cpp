#include <QtTest>

#include "TestGuard.h"
#include "TestMain.h"
#include "platform/base/PendingClicks.h"

// The wait a message box makes, as it closes, for the clicks a page has not
// answered yet: begun where the program's handlers run, inside the delivery
// of a posted call (a page's click is handled so).
class TestPendingClicks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void settles_data();
    void settles();
};

void TestPendingClicks::init()
{
    PendingClicks::answered(PendingClicks::count());
}

void TestPendingClicks::settles_data()
{
    QTest::addColumn<bool>("answered");  // the page answers the click
    QTest::newRow("the answer posted before the wait began") << true;
    // A page whose process went away: the next box must not wait again.
    QTest::newRow("a click never answered") << false;
}

void TestPendingClicks::settles()
{
    QFETCH(bool, answered);
    bool settled = false;
    PendingClicks::sent();
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            PendingClicks::settle();
            settled = true;
        },
        Qt::QueuedConnection);
    if (answered)
        QMetaObject::invokeMethod(
            qApp, [] { PendingClicks::answered(); }, Qt::QueuedConnection);
    QVERIFY(TestGuard::Until([&] { return settled; }));
    QCOMPARE(PendingClicks::count(), 0);
}

QUILLON_TEST_MAIN(TestPendingClicks)
#include "tst_pendingclicks.moc"
