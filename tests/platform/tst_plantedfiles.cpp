#include <sys/stat.h>
#include <QTemporaryDir>
#include <QtTest>

#include "PlantedFile.h"
#include "TestMain.h"
#include "platform/base/IniFile.h"
#include "platform/base/TextFile.h"

Q_DECLARE_METATYPE(PlantedFile::Kind)

// What a learner can plant in place of a settings or text file of the app
// folder: every reader and writer of the platform layer returns at once,
// takes it as a file that cannot be read, and leaves it as it is.
class TestPlantedFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readersAndWritersReturn_data();
    void readersAndWritersReturn();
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

    QList<QByteArray> lines;
    bool read = true, written = true, appended = true;
    int value = 0;
    QString why;
    QVERIFY2(PlantedFile::ReturnsWithin(
                 [&] {
                     read = TextFile::readLines(path, lines);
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

QUILLON_TEST_APPLESS_MAIN(TestPlantedFiles)
#include "tst_plantedfiles.moc"
