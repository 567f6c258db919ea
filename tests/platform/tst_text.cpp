/*
 * Checks GBK conversion and lower-casing, line splitting, line-end conversion, atomic file
 * replacement and case-blind path lookup against fixed expected results. The two table-driven
 * tests take their rows from the _data slot of the same name, which Qt Test runs first. Tests that
 * touch the disk work in a temporary directory of their own, so no file carries over from one to
 * the next.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "platform/base/AppPaths.h"
#include "platform/base/Gbk.h"
#include "platform/base/TextFile.h"

// GBK text, the line reader and writer, and finding data files.
class TestText : public QObject {
    Q_OBJECT
private slots:
    void gbkNamesSurviveCaseFolding_data();
    void gbkNamesSurviveCaseFolding();
    void splitLines_data();
    void splitLines();
    void crLf();
    void atomicWriteReplaces();
    void failedAtomicWriteKeepsOldFile();
    void findIgnoresCase();
};

void TestText::gbkNamesSurviveCaseFolding_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("lower");
    // 乗 is 81 5C (a backslash as trail byte), 丅 is 81 42 (a 'B').
    QTest::newRow("backslash trail")
        << QString::fromUtf8("Common\\乗.JPG") << QString::fromUtf8("common\\乗.jpg");
    QTest::newRow("upper-case trail")
        << QString::fromUtf8("BTN_丅.Jpg") << QString::fromUtf8("btn_丅.jpg");
}

void TestText::gbkNamesSurviveCaseFolding()
{
    QFETCH(QString, name);
    QFETCH(QString, lower);
    const QByteArray bytes = Gbk::encode(name);
    // Guards the rows: without one of these trail bytes in the encoded name, the checks below
    // would pass without meeting the hard case.
    QVERIFY(bytes.contains("\x81\x5c") || bytes.contains("\x81\x42"));
    QCOMPARE(Gbk::decode(bytes), name);
    // Lower-casing byte by byte would turn 81 42 into 81 62, a different character.
    QCOMPARE(Gbk::toLower(bytes), Gbk::encode(lower));
    // In "Common\乗.JPG" the last backslash is at index 6; the trail byte 5C must not count as a
    // later one. The other row gives -1 on both sides.
    QCOMPARE(Gbk::decode(bytes).lastIndexOf(u'\\'), name.lastIndexOf(u'\\'));
}

void TestText::splitLines_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("lf") << QByteArray("a\nb\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("no final newline") << QByteArray("a\nb") << QList<QByteArray>{"a", "b"};
    QTest::newRow("empty lines") << QByteArray("\r\n\nx") << QList<QByteArray>{"", "", "x"};
    // Just the one CR directly before the LF belongs to the line end.
    QTest::newRow("doubled cr keeps one") << QByteArray("a\r\r\n") << QList<QByteArray>{"a\r"};
    // Empty input gives no lines at all, not one empty line.
    QTest::newRow("empty") << QByteArray() << QList<QByteArray>{};
    const QByteArray longLine(5000, 'x');
    QTest::newRow("long line whole") << longLine + "\r\nend" << QList<QByteArray>{longLine, "end"};
}

void TestText::splitLines()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<QByteArray>, lines);
    QCOMPARE(TextFile::splitLines(data), lines);
}

void TestText::crLf()
{
    // The CR LF after b must stay as it is, not grow into CR CR LF.
    QCOMPARE(TextFile::toCrLf("a\nb\r\nc\n"), QByteArray("a\r\nb\r\nc\r\n"));
    QCOMPARE(TextFile::toCrLf("\n"), QByteArray("\r\n"));
}

void TestText::atomicWriteReplaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(".tm.st");
    QVERIFY(TextFile::writeAtomic(path, "old\r\n"));
    QVERIFY(TextFile::writeAtomic(path, "new\r\n"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("new\r\n"));
    // The name starts with a dot, so hidden files must be counted; a total of 1 shows no helper
    // file stayed behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestText::failedAtomicWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(".tm.st");
    QVERIFY(TextFile::writeAtomic(path, "previous progress\r\n"));

    // Arm this after the first write, since it makes the next atomic write fail.
    TextFile::failNextAtomicWriteAfter(3);
    QVERIFY(!TextFile::writeAtomic(path, "replacement that never lands\r\n"));

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("previous progress\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // The hook is spent: the next write goes through.
    QVERIFY(TextFile::writeAtomic(path, "next\r\n"));
}

void TestText::findIgnoresCase()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("dat/tmdb");
    QFile f(dir.filePath("dat/tmdb/0000.dat"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    QCOMPARE(AppPaths::find(dir.path(), "dat\\tmdb\\0000.dat"), dir.filePath("dat/tmdb/0000.dat"));
    QCOMPARE(AppPaths::find(dir.path(), "DAT/TmDb/0000.DAT"), dir.filePath("dat/tmdb/0000.dat"));
    // With no such file, the part that exists still takes its case from disk (Dat becomes dat) and
    // the rest stays as asked.
    QCOMPARE(AppPaths::find(dir.path(), "Dat/missing/x.dat"), dir.filePath("dat/missing/x.dat"));
}

QTEST_APPLESS_MAIN(TestText)
#include "tst_text.moc"
