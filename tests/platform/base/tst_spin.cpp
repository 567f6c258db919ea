#include <QtTest>
#include <optional>

#include "TestGuard.h"
#include "TestMain.h"
#include "platform/base/Spin.h"

// The wait that keeps the interface turning, begun where the program's
// handlers run: inside the delivery of a posted call (a page's click is
// handled so).
class TestSpin : public QObject {
    Q_OBJECT
private slots:
    void takesWhatWasPostedBeforeIt_data();
    void takesWhatWasPostedBeforeIt();
};

void TestSpin::takesWhatWasPostedBeforeIt_data()
{
    QTest::addColumn<int>("waiting");  // calls posted after the one that waits
    QTest::newRow("the one it waits for next") << 1;
    QTest::newRow("the one it waits for behind others") << 3;
}

void TestSpin::takesWhatWasPostedBeforeIt()
{
    // What was posted after the call that waits, and before it began (the web
    // engine's scheduled work, say), is taken while it waits, though nothing
    // is posted meanwhile.
    QFETCH(int, waiting);
    bool later = false;
    int taken = 0;
    std::optional<bool> waited;
    QMetaObject::invokeMethod(
        qApp, [&] { waited = Spin::until([&] { return later; }, TestGuard::StepLeft()); },
        Qt::QueuedConnection);
    for (int i = 1; i < waiting; ++i)
        QMetaObject::invokeMethod(
            qApp, [&] { ++taken; }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        qApp, [&] { later = true; }, Qt::QueuedConnection);
    QVERIFY(TestGuard::Until([&] { return waited.has_value(); }));
    QVERIFY(*waited);
    QCOMPARE(taken, waiting - 1);
}

QUILLON_TEST_MAIN(TestSpin)
#include "tst_spin.moc"
