/*
 * Checks an INI reader and writer byte for byte: lookup and its default, integer parsing, and
 * changes to one key that leave the other lines alone. The reading tests parse content held in
 * memory, while the writing tests go through files in a temporary folder that is removed
 * afterwards. Text is GBK in the file and Unicode at the interface, so the rows encode what they
 * store and compare decoded strings. Sections and keys match without regard to case, and the first
 * match wins for reader and writer alike.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "TestMain.h"
#include "platform/base/Gbk.h"
#include "platform/base/IniFile.h"

// Qt Test runs each slot once for every row that the slot of the same name ending in _data has
// added.
class TestIni : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void readInt_data();
    void readInt();
    void writeKeepsOtherLines_data();
    void writeKeepsOtherLines();
    void writeCreatesFile();
};

void TestIni::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray base = "[Home]\r\nCustomerID=3\r\nName = a value \r\n";
    QTest::newRow("exact") << base << "Home"
                           << "CustomerID"
                           << "3";
    QTest::newRow("section case") << base << "HOME"
                                  << "CustomerID"
                                  << "3";
    QTest::newRow("key case") << base << "home"
                              << "customerid"
                              << "3";
    QTest::newRow("trimmed") << base << "Home"
                             << "Name"
                             << "a value";
    QTest::newRow("missing key") << base << "Home"
                                 << "Nope"
                                 << "dflt";
    QTest::newRow("missing section") << base << "Test"
                                     << "CustomerID"
                                     << "dflt";
    QTest::newRow("first key wins") << QByteArray("[s]\nk=1\nk=2\n") << "s"
                                    << "k"
                                    << "1";
    // The search goes on past the first [s], which has no k, ignores the 9 under [t] and finds 2
    // under [S], which counts as the same section.
    QTest::newRow("first key across repeated sections")
        << QByteArray("[s]\na=1\n[t]\nk=9\n[S]\nk=2\n") << "s"
        << "k"
        << "2";
    // Blanks are trimmed before the quotes come off, so quoting is the way to keep blanks at the
    // ends of a value.
    QTest::newRow("quotes removed") << QByteArray("[s]\nk=\" spaced \"\n") << "s"
                                    << "k"
                                    << " spaced ";
    QTest::newRow("one pair of quotes only") << QByteArray("[s]\nk=\"\"x\"\"\n") << "s"
                                             << "k"
                                             << "\"x\"";
    // Quotes are removed only as a pair; a single one is part of the value.
    QTest::newRow("lone quote kept") << QByteArray("[s]\nk=\"x\n") << "s"
                                     << "k"
                                     << "\"x";
    // Surplus carriage returns have to go from the header as well as from the value, or the
    // section itself would not be found.
    QTest::newRow("stray CR") << QByteArray("[s]\r\r\nk=v\r\r\n") << "s"
                              << "k"
                              << "v";
    QTest::newRow("commas kept") << QByteArray("[s]\nk=a,b,c\n") << "s"
                                 << "k"
                                 << "a,b,c";
    // Only the first equals sign separates key from value.
    QTest::newRow("equals in value") << QByteArray("[s]\nk=a=b\n") << "s"
                                     << "k"
                                     << "a=b";
    // A key above the first header belongs to no section, so it must not be found under the one
    // that follows.
    QTest::newRow("key before any section") << QByteArray("k=v\n[s]\n") << "s"
                                            << "k"
                                            << "dflt";
    // The second byte of a GBK character can be an ASCII value: that of 乗 is 0x5C, a backslash.
    // The bytes have to be decoded as pairs, not treated as ASCII one at a time.
    QTest::newRow("gbk value") << QByteArray("[s]\nk=") + Gbk::encode(u"乗丅宋体") + "\n"
                               << "s"
                               << "k" << QString::fromUtf8("乗丅宋体");
    QTest::newRow("gbk section and key") << Gbk::encode(u"[课]\n乗=1\n") << QString::fromUtf8("课")
                                         << QString::fromUtf8("乗") << "1";
    // A key that is there with nothing after the equals sign gives an empty string, not the
    // default.
    QTest::newRow("empty value") << QByteArray("[s]\nk=\n") << "s"
                                 << "k"
                                 << "";
}

void TestIni::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(IniFile(content).value(section, key, QStringLiteral("dflt")), expected);
}

void TestIni::readInt_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << QByteArray("12") << 12;
    QTest::newRow("trailing text") << QByteArray("5 seconds") << 5;
    QTest::newRow("negative") << QByteArray("-3") << -3;
    QTest::newRow("plus") << QByteArray("+8") << 8;
    // Text without leading digits gives 0, as an empty value does. The default of 99 is for a
    // missing key only.
    QTest::newRow("not a number") << QByteArray("abc") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("quoted") << QByteArray("\"7\"") << 7;
    // The value does not fit an int and is held at 2147483647 instead of wrapping round.
    QTest::newRow("huge saturates") << QByteArray("99999999999999") << INT_MAX;
}

void TestIni::readInt()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    const IniFile ini("[ExerPlay]\r\nSlideInterval=" + value + "\r\n");
    QCOMPARE(ini.intValue("ExerPlay", "SlideInterval", 99), expected);
    QCOMPARE(ini.intValue("ExerPlay", "Missing", 99), 99);
}

void TestIni::writeKeepsOtherLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");

    const QByteArray cfg =
        "; settings\r\n[Home]\r\nCustomerID=0\r\nMini=1\r\n\r\n"
        "[ExerPlay]\r\nAutoNext=0\r\nSlideInterval=5\r\n";
    // The whole line is rewritten with the key as the caller spells it, so AutoNext becomes
    // autonext, while its place among the other lines stays.
    QTest::newRow("replace in place") << cfg << "ExerPlay"
                                      << "autonext"
                                      << QByteArray(
                                             "; settings\r\n[Home]\r\nCustomerID=0\r\n"
                                             "Mini=1\r\n\r\n[ExerPlay]\r\nautonext=7\r\n"
                                             "SlideInterval=5\r\n");
    // The new line goes after Mini=1 and before the blank line, so the gap between the sections is
    // kept. The header keeps its own spelling although the caller asked for home.
    QTest::newRow("new key after the section's last line")
        << cfg << "home"
        << "Extra"
        << QByteArray(
               "; settings\r\n[Home]\r\nCustomerID=0\r\nMini=1\r\nExtra=7\r\n\r\n"
               "[ExerPlay]\r\nAutoNext=0\r\nSlideInterval=5\r\n");
    QTest::newRow("new section appended") << cfg << "Test"
                                          << "NeedLogin" << cfg + "[Test]\r\nNeedLogin=7\r\n";
    // The last line first gets its missing line end, or the new key would run into Mini=1. Added
    // line ends are CRLF, while the existing LF after the header stays.
    QTest::newRow("file without final newline")
        << QByteArray("[Home]\nMini=1") << "Home"
        << "AutoHelp" << QByteArray("[Home]\nMini=1\r\nAutoHelp=7\r\n");
    // The reader takes the first duplicate, so replacing that one is enough for the new value to
    // be seen.
    QTest::newRow("only the first duplicate replaced") << QByteArray("[s]\nk=1\nk=2\n") << "s"
                                                       << "k" << QByteArray("[s]\nk=7\nk=2\n");
}

void TestIni::writeKeepsOtherLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    const QString path = dir.filePath("cfg.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(before);
    // Closing flushes the content to disk before the writer reads the file; the same object is
    // opened again later to see the result.
    f.close();

    QVERIFY(IniFile::write(path, section, key, QStringLiteral("7")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), after);
    // The default of -1 differs from the 7 just written, so a key that was written but cannot be
    // found again fails here.
    QCOMPARE(IniFile::readInt(path, section, key, -1), 7);
}

void TestIni::writeCreatesFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.ini");
    // A file that does not exist is no error: it is created with just the header and the key, both
    // lines ending in CRLF and the value in GBK.
    QVERIFY(IniFile::write(path, "Course", "TISHI_1", QString::fromUtf8("单击乗")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[Course]\r\nTISHI_1=") + Gbk::encode(u"单击乗") + "\r\n");
}

QUILLON_TEST_APPLESS_MAIN(TestIni)
#include "tst_ini.moc"
