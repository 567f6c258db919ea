#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

#include "PlantedFile.h"
#include "TestMain.h"
#include "platform/base/IniFile.h"
#include "platform/base/RegularFile.h"
#include "platform/base/TextFile.h"

namespace {

// The bound of the reads below, small enough to reach quickly.
constexpr qint64 kBound = 64 * 1024;

}  // namespace

// What a learner can plant in place of a settings or text file of the app
// folder: every reader and writer of the platform layer returns at once,
// takes it as a file that cannot be read, and leaves it as it is.
class TestPlantedFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readersAndWritersReturn_data();
    void readersAndWritersReturn();
    void readsTakeTheSizeAtTheOpen_data();
    void readsTakeTheSizeAtTheOpen();
};

void TestPlantedFiles::initTestCase()
{
    // A read of a device that never ends fails at once.
    PlantedFile::LimitMemory();
}

void TestPlantedFiles::readersAndWritersReturn_data()
{
    QTest::addColumn<PlantedFile::Kind>("kind");
    QTest::addColumn<QString>("reason");
    const QString notRegular = QString::fromUtf8("不是普通文件（而是管道、设备或套接字）");
    QTest::newRow("FIFO") << PlantedFile::Fifo << notRegular;
    QTest::newRow("link to /dev/zero") << PlantedFile::EndlessDevice << notRegular;
    QTest::newRow("socket") << PlantedFile::Socket << notRegular;
    QTest::newRow("folder") << PlantedFile::Folder << QString::fromUtf8("同名的文件夹已存在");
    // Far beyond any real settings or progress file (RegularFile::kMaxBytes).
    QTest::newRow("100 MiB") << PlantedFile::Huge << QString::fromUtf8("文件过大");
}

void TestPlantedFiles::readersAndWritersReturn()
{
    QFETCH(PlantedFile::Kind, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("cfg.ini");
    QVERIFY(PlantedFile::Make(kind, path));
    struct stat before;
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &before) == 0);

    bool read = true, written = true, appended = true;
    int value = 0;
    QString why;
    QVERIFY2(PlantedFile::ReturnsWithin(
                 [&] {
                     read = TextFile::readLines(path, [](QByteArrayView) {});
                     value = IniFile::readInt(path, "Home", "CustomerID", 5);
                     written = IniFile::write(path, "ExerPlay", "AutoNext", "1", &why);
                     // A huge regular file takes an append as any file does.
                     if (kind != PlantedFile::Huge) appended = TextFile::append(path, "x\r\n");
                 },
                 {path}),
             "a reader or writer waited on the file");
    QVERIFY(!read);
    QCOMPARE(value, 5);
    QVERIFY(!written);
    QCOMPARE(why, reason);
    QCOMPARE(appended, kind == PlantedFile::Huge);

    struct stat after;
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
}

void TestPlantedFiles::readsTakeTheSizeAtTheOpen_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("size");  // of what is read
    // A regular file whose size says 0 and whose reads never end.
    QTest::newRow("link to /proc/self/pagemap") << "pagemap" << int(RegularFile::Ok) << qint64(0);
    QTest::newRow("exactly the bound") << "bound" << int(RegularFile::Ok) << kBound;
    QTest::newRow("a byte above the bound") << "above" << int(RegularFile::TooLarge) << qint64(0);
    // Another process writes on while it is read: what it had at the open.
    QTest::newRow("growing while read") << "growing" << int(RegularFile::Ok) << kBound;
}

// A read is bounded by the file's size when it was opened, and that by the
// read's bound: a file that grows meanwhile, or one whose size says nothing,
// is never read on beyond it.
void TestPlantedFiles::readsTakeTheSizeAtTheOpen()
{
    QFETCH(QString, file);
    QFETCH(int, status);
    QFETCH(qint64, size);
    QTemporaryDir dir;
    const QString path = dir.filePath("cfg.ini");
    const auto put = [&](qint64 bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               f.write(QByteArray(bytes, 'x')) == bytes && f.flush();
    };
    if (file == "pagemap") {
        QVERIFY(QFile::link("/proc/self/pagemap", path));
    } else if (file == "bound") {
        QVERIFY(put(kBound));
    } else if (file == "above") {
        QVERIFY(put(kBound + 1));
    } else {
        // Cut back below the bound and grown past it, again and again, by
        // another thread's writes.
        std::atomic<bool> stop{false};
        QVERIFY(put(0));
        std::thread writer([&] {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
            const QByteArray piece(512, 'y');
            while (!stop) {
                if (::ftruncate(fd, kBound / 2) != 0) break;
                ::lseek(fd, 0, SEEK_END);
                for (int i = 0; i < 128 && !stop; ++i)
                    if (::write(fd, piece.constData(), piece.size()) != piece.size()) break;
            }
            ::close(fd);
        });
        qint64 largest = 0;
        for (int i = 0; i < 5000; ++i) {
            QByteArray bytes;
            if (RegularFile::read(path, bytes, kBound) == RegularFile::Ok)
                largest = qMax(largest, qint64(bytes.size()));
        }
        stop = true;
        writer.join();
        QVERIFY2(largest <= size, qPrintable(QString::number(largest)));
        return;
    }

    QByteArray bytes = "unread";
    RegularFile::Status read = RegularFile::Failed;
    QList<QByteArray> lines;
    bool linesRead = false;
    int value = 0;
    QVERIFY2(PlantedFile::ReturnsWithin(
                 [&] {
                     read = RegularFile::read(path, bytes, kBound);
                     linesRead = TextFile::readLines(
                         path, [&](QByteArrayView line) { lines.append(line.toByteArray()); });
                     value = IniFile::readInt(path, "Home", "CustomerID", 5);
                 },
                 {}),
             "a read did not end");
    QCOMPARE(int(read), status);
    QCOMPARE(bytes.size(), size);
    if (file == "pagemap") QVERIFY(linesRead && lines.isEmpty());
    QCOMPARE(value, 5);
}

QUILLON_TEST_APPLESS_MAIN(TestPlantedFiles)
#include "tst_plantedfiles.moc"
