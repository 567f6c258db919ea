#include <fcntl.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "FaultFs.h"
#include "ProcessThreads.h"
#include "SlowDisk.h"
#include "TestMain.h"
#include "platform/base/IdleClock.h"

namespace {

enum class Work { Asleep, Running, ReadingASlowDisk };

// A thread of the program doing some work until it is told to stop.
class Worker {
public:
    Worker(Work work, const QString& file) : m_work(work), m_file(QFile::encodeName(file))
    {
        m_thread = std::thread([this] { Run(); });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_started; });
    }
    qint64 Thread() const { return m_nThread; }
    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

private:
    void Run()
    {
        const int fd = m_work == Work::ReadingASlowDisk ? open(m_file.constData(), O_RDONLY) : -1;
        {
            std::lock_guard lock(m_mutex);
            m_nThread = IdleClock::ThisThread();
            m_started = true;
        }
        m_changed.notify_all();
        switch (m_work) {
        case Work::Asleep: {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop; });
            break;
        }
        case Work::Running:
            while (!Stopped()) {
            }
            break;
        case Work::ReadingASlowDisk: {
            QByteArray buffer(1 << 20, '\0');
            while (fd >= 0 && !Stopped() && read(fd, buffer.data(), buffer.size()) > 0) {
            }
            break;
        }
        }
        if (fd >= 0) close(fd);
    }
    bool Stopped()
    {
        std::lock_guard lock(m_mutex);
        return m_stop;
    }

    Work m_work;
    QByteArray m_file;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    qint64 m_nThread = 0;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace

// The clock that runs only while work stands still of its own accord: while a
// thread doing it runs, waits for a processor or waits for the disk, it
// stands.
class TestIdleClock : public QObject {
    Q_OBJECT
private slots:
    void looks_data();
    void looks();
    void goneThread();
    void heldLooker();
};

void TestIdleClock::looks_data()
{
    QTest::addColumn<Work>("work");
    QTest::addColumn<bool>("runs");
    QTest::newRow("a thread asleep") << Work::Asleep << true;
    QTest::newRow("a thread running") << Work::Running << false;
    QTest::newRow("a thread reading a slow disk") << Work::ReadingASlowDisk << false;
}

void TestIdleClock::looks()
{
    QFETCH(Work, work);
    QFETCH(bool, runs);
    // A file of 4 MiB on a disk that gives 8 KiB a second: a read of it
    // waits for the disk far longer than the looks take.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("lesson")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4 << 20, 'x')) == 4 << 20);
    file.close();
    std::unique_ptr<SlowDisk> disk;
    if (work == Work::ReadingASlowDisk) {
        disk = std::make_unique<SlowDisk>(dir.path());
        if (!disk->ok()) QSKIP(qPrintable(disk->error()));
        QVERIFY(disk->Forget(file.fileName()));
        if (!disk->LimitReads(8 * 1024)) QSKIP(qPrintable(disk->error()));
    }
    // One clock on the worker's thread, one on every thread but this one.
    IdleClock worker;
    IdleClock all;
    {
        Worker thread(work, file.fileName());
        worker.Restart();
        all.Restart();
        for (int look = 0; look < 10; ++look) {
            QThread::msleep(100);
            worker.Look(IdleClock::Busy({thread.Thread()}));
            all.Look(ProcessThreads::OthersBusy());
        }
        // The disk lets the read end.
        if (disk) QVERIFY(disk->LimitReads(qint64(1) << 30));
    }
    QVERIFY(worker.ElapsedMs() <= 10 * IdleClock::kStepMs);
    if (runs) {
        // Each look a tenth of a second after the last.
        QVERIFY(worker.ElapsedMs() >= 1000);
    } else {
        QCOMPARE(worker.ElapsedMs(), 0);
        QCOMPARE(all.ElapsedMs(), 0);
    }
}

void TestIdleClock::goneThread()
{
    qint64 gone = 0;
    std::thread([&gone] { gone = IdleClock::ThisThread(); }).join();
    QVERIFY(gone > 0);
    QVERIFY(!IdleClock::Busy({gone}));
    QVERIFY(IdleClock::Busy({gone, IdleClock::ThisThread()}));
}

void TestIdleClock::heldLooker()
{
    // The one that looks held up a second, the other threads asleep: that
    // second counts as a step at most.
    IdleClock clock;
    clock.Restart();
    QThread::msleep(1000);
    clock.Look(false);
    QCOMPARE(clock.ElapsedMs(), IdleClock::kStepMs);
}

QUILLON_TEST_ENTRY(TestIdleClock, argc, argv)
{
    FaultFs::Prepare();
    QCoreApplication app(argc, argv);
    TestIdleClock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_idleclock.moc"
