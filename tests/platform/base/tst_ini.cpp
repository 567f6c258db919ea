/*
 * Checks IniFile's parsing and rewriting of settings text against exact values and exact bytes.
 * Some tests hand bytes straight to an IniFile or to IniFile::withValues; the others put a file in
 * a temporary folder of their own and go through the static calls that take a path. Those calls
 * share what was read last within the process, so several tests read a file, change it directly on
 * disk and read it again to show that stale content is not served. Rows come from the _data slot
 * named after a test. FaultFs::Prepare runs before the tests, some of which mount a file system or
 * plant a link.
 */
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "FaultFs.h"
#include "IniFixture.h"
#include "OpenCounter.h"
#include "TestMain.h"
#include "platform/base/Gbk.h"
#include "platform/base/IniFile.h"

using namespace Qt::StringLiterals;

namespace {

// The keys the program reads at its start, as "section/key=value".
QStringList startKeys(const QString& path)
{
    // The order of the result matters: a caller replaces entry 1, ExerPlay/AutoNext, by its index.
    QStringList keys;
    for (const char* key : {"Home/CustomerID", "ExerPlay/AutoNext", "ExerPlay/AutoHelp",
                            "ExerPlay/SlideInterval", "Test/NeedLogin", "Test/ShowHelp"}) {
        // The default of -1 makes an absent key visible in the list, as in "Test/NeedLogin=-1".
        const QString name = QString::fromLatin1(key);
        keys << name + u'=' +
                    QString::number(IniFile::readInt(path, name.section(u'/', 0, 0),
                                                     name.section(u'/', 1), -1));
    }
    // Only the length of the notice goes into the list, so a failed comparison does not print 20
    // MiB. The value is plain ASCII, which makes its count of characters equal to its count of
    // bytes.
    const QString notice =
        IniFile::readString(path, QStringLiteral("Home"), QStringLiteral("Notice"));
    keys << QStringLiteral("Home/Notice=%1 bytes").arg(notice.size());
    return keys;
}

// A settings file whose [Home] holds a 20 MiB notice; the rest follows.
QByteArray largeHome()
{
    // The text stops without a line end, so whatever is appended must begin with "\r\n" or it
    // becomes part of the notice. 20 << 20 is 20971520, the size the tests expect.
    return "[Home]\r\nCustomerID=2\r\nNotice=" + QByteArray(20 << 20, 'n');
}

// A stamp this old cannot share a clock tick with a change made during the test.
constexpr qint64 kDaySecs = 24 * 3600;

}  // namespace

// The class has no fields: what carries over from one slot to the next is only what IniFile itself
// holds, and fresh temporary folders keep the paths apart.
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
    void largeFileIsReadOncePerChange();
    void changedTwiceWithinOneTick();
    void writeAfterAChangeBehindTheProgram_data();
    void writeAfterAChangeBehindTheProgram();
    void severalKeysInOneRewrite_data();
    void severalKeysInOneRewrite();
    void exitWritesALargeFileItHasRead();
    void severalKeysAsOneAfterTheOther();
    void writesPastTheBoundOfKeys_data();
    void writesPastTheBoundOfKeys();
};

// The test passes "dflt" as the default, so a row that expects "dflt" says the key must not be
// found.
void TestIni::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Blanks stand on both sides of the equals sign and at the end of the Name line, for the row
    // that expects them trimmed.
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
    // Sections of the same name count as one for reading: the first [s] has no k, the k=9 belongs
    // to [t], and the search goes on into [S], which gives 2.
    QTest::newRow("first key across repeated sections")
        << QByteArray("[s]\na=1\n[t]\nk=9\n[S]\nk=2\n") << "s"
        << "k"
        << "2";
    // Blanks inside quotes survive, since trimming ends at the quotes and only then are they taken
    // off.
    QTest::newRow("quotes removed") << QByteArray("[s]\nk=\" spaced \"\n") << "s"
                                    << "k"
                                    << " spaced ";
    // Of ""x"" the outer pair goes and the inner pair stays, which leaves "x" with its quotes.
    QTest::newRow("one pair of quotes only") << QByteArray("[s]\nk=\"\"x\"\"\n") << "s"
                                             << "k"
                                             << "\"x\"";
    // A quote is removed only together with its partner at the other end.
    QTest::newRow("lone quote kept") << QByteArray("[s]\nk=\"x\n") << "s"
                                     << "k"
                                     << "\"x";
    // Two carriage returns before the line feed must spoil neither the section name nor the value.
    QTest::newRow("stray CR") << QByteArray("[s]\r\r\nk=v\r\r\n") << "s"
                              << "k"
                              << "v";
    QTest::newRow("commas kept") << QByteArray("[s]\nk=a,b,c\n") << "s"
                                 << "k"
                                 << "a,b,c";
    QTest::newRow("equals in value") << QByteArray("[s]\nk=a=b\n") << "s"
                                     << "k"
                                     << "a=b";
    // A key above the first section line belongs to no section, so asking for it in [s] yields the
    // default.
    QTest::newRow("key before any section") << QByteArray("k=v\n[s]\n") << "s"
                                            << "k"
                                            << "dflt";
    QTest::newRow("gbk value") << QByteArray("[s]\nk=") + Gbk::encode(u"乗丅宋体") + "\n"
                               << "s"
                               << "k" << QString::fromUtf8("乗丅宋体");
    QTest::newRow("gbk section and key") << Gbk::encode(u"[课]\n乗=1\n") << QString::fromUtf8("课")
                                         << QString::fromUtf8("乗") << "1";
    QTest::newRow("empty value") << QByteArray("[s]\nk=\n") << "s"
                                 << "k"
                                 << "";
    // A file of a key a line is kept no further than the bound of keys.
    QByteArray keys = "[s]\nk=first\nk=again\n";
    // Here k stands twice but takes up one place: k and k1 to k(kMaxKeys - 1) make exactly
    // kMaxKeys different keys. If the duplicate counted too, the last of them would fall out.
    for (qsizetype i = 1; i < IniFile::kMaxKeys; ++i) keys += "k" + QByteArray::number(i) + "=v\n";
    QTest::newRow("the last key of the bound")
        << keys << "s"
        << "k" + QString::number(IniFile::kMaxKeys - 1) << "v";
    // One key more than the bound: the line is in the content, yet a read answers as if it were
    // absent.
    QTest::newRow("a key past the bound") << keys + "past=1\n"
                                          << "s"
                                          << "past"
                                          << "dflt";
}

void TestIni::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The bytes are parsed directly, with no file involved, so these rows say nothing about what
    // is kept between reads.
    QCOMPARE(IniFile(content).value(section, key, QStringLiteral("dflt")), expected);
}

// A number is taken from the front of the value and the rest is ignored. The default plays no part
// in these rows, because the key is present in each of them.
void TestIni::readInt_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << QByteArray("12") << 12;
    QTest::newRow("trailing text") << QByteArray("5 seconds") << 5;
    QTest::newRow("negative") << QByteArray("-3") << -3;
    QTest::newRow("plus") << QByteArray("+8") << 8;
    // A key that is present without a number gives 0, not the default of 99.
    QTest::newRow("not a number") << QByteArray("abc") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("quoted") << QByteArray("\"7\"") << 7;
    // A number too large for an int stops at INT_MAX instead of wrapping round.
    QTest::newRow("huge saturates") << QByteArray("99999999999999") << INT_MAX;
}

void TestIni::readInt()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    const IniFile ini("[ExerPlay]\r\nSlideInterval=" + value + "\r\n");
    QCOMPARE(ini.intValue("ExerPlay", "SlideInterval", 99), expected);
    // The default is for a missing key alone, which sets it apart from the 0 of an unreadable
    // number.
    QCOMPARE(ini.intValue("ExerPlay", "Missing", 99), 99);
}

// The value written is 7 in every row; the columns tell where it goes and what the whole file must
// look like afterwards.
void TestIni::writeKeepsOtherLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");

    const QByteArray cfg =
        "; settings\r\n[Home]\r\nCustomerID=0\r\nMini=1\r\n\r\n"
        "[ExerPlay]\r\nAutoNext=0\r\nSlideInterval=5\r\n";
    // The section and key are found whatever their case, but the line is written with the caller's
    // spelling, so AutoNext becomes autonext.
    QTest::newRow("replace in place") << cfg << "ExerPlay"
                                      << "autonext"
                                      << QByteArray(
                                             "; settings\r\n[Home]\r\nCustomerID=0\r\n"
                                             "Mini=1\r\n\r\n[ExerPlay]\r\nautonext=7\r\n"
                                             "SlideInterval=5\r\n");
    // The new line goes after Mini=1 and before the blank line, which keeps the gap between the
    // two sections where it was.
    QTest::newRow("new key after the section's last line")
        << cfg << "home"
        << "Extra"
        << QByteArray(
               "; settings\r\n[Home]\r\nCustomerID=0\r\nMini=1\r\nExtra=7\r\n\r\n"
               "[ExerPlay]\r\nAutoNext=0\r\nSlideInterval=5\r\n");
    QTest::newRow("new section appended") << cfg << "Test"
                                          << "NeedLogin" << cfg + "[Test]\r\nNeedLogin=7\r\n";
    // The unfinished last line must get a line end first, or the new key would be glued to it as
    // "Mini=1AutoHelp=7". Added line ends are "\r\n" even where the file uses "\n".
    QTest::newRow("file without final newline")
        << QByteArray("[Home]\nMini=1") << "Home"
        << "AutoHelp" << QByteArray("[Home]\nMini=1\r\nAutoHelp=7\r\n");
    // A read takes the first k, so replacing that one is enough. The replaced line keeps its own
    // "\n".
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
    // Closing flushes the bytes to disk before IniFile reads them, and frees the object to be
    // opened again below.
    f.close();

    QVERIFY(IniFile::write(path, section, key, QStringLiteral("7")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), after);
    // Reading by path after the write also shows that what IniFile holds for this path is not the
    // text from before it.
    QCOMPARE(IniFile::readInt(path, section, key, -1), 7);
}

// With no file there, a write starts one with its section line. The text is stored as GBK with
// "\r\n" line ends.
void TestIni::writeCreatesFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.ini");
    QVERIFY(IniFile::write(path, "Course", "TISHI_1", QString::fromUtf8("单击乗")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[Course]\r\nTISHI_1=") + Gbk::encode(u"单击乗") + "\r\n");
}

// A settings file with a 20 MiB value, from an earlier day: the keys the start
// reads come from one read of it. Once it changed, in place and at the same
// size even, the next key read sees the change.
void TestIni::largeFileIsReadOncePerChange()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cfg.ini");
    const QByteArray before = largeHome() +
                              "\r\n[ExerPlay]\r\nAutoNext=1\r\nSlideInterval=7\r\n"
                              "[Test]\r\nShowHelp=1\r\n";
    QVERIFY(putDatedBack(path, before, kDaySecs));
    // AutoHelp and NeedLogin are absent from the file and so appear as -1.
    const QStringList expected = {"Home/CustomerID=2",         "ExerPlay/AutoNext=1",
                                  "ExerPlay/AutoHelp=-1",      "ExerPlay/SlideInterval=7",
                                  "Test/NeedLogin=-1",         "Test/ShowHelp=1",
                                  "Home/Notice=20971520 bytes"};

    // The counter starts after the file was put in place, so that opening is not among those
    // counted.
    OpenCounter opens(path);
    QVERIFY(opens.ok());
    QCOMPARE(startKeys(path), expected);
    // Seven lookups, six numbers and one string, share a single opening of the file.
    QCOMPARE(opens.take(), 1);
    QCOMPARE(startKeys(path), expected);
    // The second round of lookups is answered without opening the file at all.
    QCOMPARE(opens.take(), 0);

    // Changed in place at the same size, twice within a moment.
    QStringList changed = expected;
    // Both texts are made from the first one. The second round replaces AutoNext=1 with itself, so
    // the file is back to its original bytes, and the reader must drop the AutoNext=0 it saw in
    // between.
    for (const char* autoNext : {"AutoNext=0", "AutoNext=1"}) {
        QByteArray after = before;
        after.replace("AutoNext=1", autoNext);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(after) == after.size());
        f.close();
        changed[1] = QStringLiteral("ExerPlay/") + QLatin1String(autoNext);
        QCOMPARE(startKeys(path), changed);
    }
}

// A file's times tick coarsely: one changed in place at the same size twice
// within one tick of its clock has the same stamp after both changes, and the
// second change is still seen. Where the kernel gives a file asked for its
// times finer ones at its next change, a ramfs still has coarse ones.
void TestIni::changedTwiceWithinOneTick()
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    // Without the right to mount, the test runs on the file system of the temporary folder, where
    // it may end up skipped.
    const bool mounted =
        FaultFs::CanMount() && ::mount("none", folder.constData(), "ramfs", 0, nullptr) == 0;
    // Declared after the folder object, the guard runs before it, so the mount is gone when the
    // folder is removed. MNT_DETACH lets the unmount succeed even if something is still in use
    // there.
    const auto unmount = qScopeGuard([&] {
        if (mounted) ::umount2(folder.constData(), MNT_DETACH);
    });
    const QString path = dir.filePath("cfg.ini");
    const QByteArray name = QFile::encodeName(path);
    // The flush hands the bytes to the kernel before stat asks for the times; otherwise the stamp
    // could be that of the emptied file. Both texts used below have the same length, so size
    // cannot tell them apart.
    const auto put = [&](const char* autoNext, struct stat& st) {
        QFile f(path);
        const QByteArray text = QByteArray("[ExerPlay]\r\n") + autoNext + "\r\n";
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.flush() &&
               ::stat(name.constData(), &st) == 0;
    };
    bool oneTick = false;
    // Two changes fall into one tick only by luck, so the pair is repeated up to 200 times until
    // they do. The values are checked in every try, whether the stamps agree or not.
    for (int tries = 0; tries < 200 && !oneTick; ++tries) {
        struct stat first, second;
        QVERIFY(put("AutoNext=1", first));
        // This read between the two changes is what gives IniFile a first content that could go
        // stale.
        QCOMPARE(IniFile::readInt(path, "ExerPlay", "AutoNext", -1), 1);
        QVERIFY(put("AutoNext=0", second));
        // The inode is compared as well, so equal stamps count only when both belong to the same
        // file.
        oneTick = first.st_mtim.tv_sec == second.st_mtim.tv_sec &&
                  first.st_mtim.tv_nsec == second.st_mtim.tv_nsec &&
                  first.st_ctim.tv_nsec == second.st_ctim.tv_nsec && first.st_ino == second.st_ino;
        QCOMPARE(IniFile::readInt(path, "ExerPlay", "AutoNext", -1), 0);
    }
    // The checks above held, but the case this test is for never came up, so it reports a skip and
    // not a pass.
    if (!oneTick) QSKIP("no two changes within one tick of the file times here");
}

void TestIni::writeAfterAChangeBehindTheProgram_data()
{
    QTest::addColumn<bool>("otherFileFirst");  // the file read last is another one
    QTest::addColumn<QString>("showHelp");     // the value written
    QTest::addColumn<bool>("plantedLink");     // cfg.ini is another user's link: no write
    QTest::addColumn<int>("expectedShowHelp");

    QTest::newRow("another value written") << false << "0" << false << 0;
    // ShowHelp is already 1 on disk, so the write has nothing to alter, yet the changed AutoNext
    // must still be seen.
    QTest::newRow("the value the file holds") << false << "1" << false << 1;
    // Reading the other file in between means that the last content read is not that of the file
    // about to be written.
    QTest::newRow("the value the file holds, another file read last") << true << "1" << false << 1;
    // The refused write leaves ShowHelp at the 1 the file held, not at the 0 that was asked for.
    QTest::newRow("a write refused") << false << "0" << true << 1;
}

// The file is read, then changed behind the program's back, then a key is
// written: the next read sees the change, whether the write rewrote the file,
// found it already saying so, or was refused.
void TestIni::writeAfterAChangeBehindTheProgram()
{
    QFETCH(bool, otherFileFirst);
    QFETCH(QString, showHelp);
    QFETCH(bool, plantedLink);
    QFETCH(int, expectedShowHelp);

    QTemporaryDir dir;
    const QString path = dir.filePath("cfg.ini");
    const QString other = dir.filePath("other.ini");
    // With a planted link, the bytes are put into the target and path is the link to it: reads go
    // through the link, while the write must be refused.
    const QString target = plantedLink ? dir.filePath("target.ini") : path;
    // Both times an hour ago, so that nothing but the stamp tells the change.
    const auto put = [](const QString& file, const QByteArray& bytes) {
        return putDatedBack(file, bytes, 3600);
    };
    QVERIFY(put(target, "[ExerPlay]\r\nAutoNext=1\r\n[Test]\r\nShowHelp=1\r\n"));
    QVERIFY(put(other, "[ExerPlay]\r\nAutoNext=5\r\n[Test]\r\nShowHelp=5\r\n"));
    if (QString why; plantedLink && !FaultFs::PlantLink(target, path, &why)) QSKIP(qPrintable(why));

    // Both first reads are needed for the case: they make IniFile hold content from before the
    // change.
    QCOMPARE(IniFile::readInt(path, "ExerPlay", "AutoNext", -1), 1);
    if (otherFileFirst) QCOMPARE(IniFile::readInt(other, "ExerPlay", "AutoNext", -1), 5);
    // Only one digit of AutoNext differs from the first text, so the length is the same and the
    // size gives no hint.
    QVERIFY(put(target, "[ExerPlay]\r\nAutoNext=0\r\n[Test]\r\nShowHelp=1\r\n"));
    QCOMPARE(IniFile::write(path, "Test", "ShowHelp", showHelp), !plantedLink);

    // A single load supplies both values, so they are checked against the same state of the file.
    const IniFile ini = IniFile::load(path);
    QCOMPARE(ini.intValue("ExerPlay", "AutoNext", -1), 0);
    QCOMPARE(ini.intValue("Test", "ShowHelp", -1), expectedShowHelp);
}

void TestIni::severalKeysInOneRewrite_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("settings");  // "section/key=value", set in this order
    QTest::addColumn<QByteArray>("after");

    const QByteArray cfg =
        "[Home]\r\nCustomerID=0\r\n\r\n[ExerPlay]\r\nAutoNext=0\r\nSlideInterval=5\r\n";
    // The keys appear in the order in which they are set; keys added to the same section keep that
    // order.
    const QStringList exit = {"ExerPlay/AutoNext=1", "ExerPlay/AutoHelp=1", "Test/NeedLogin=1",
                              "Test/ShowHelp=0"};
    QTest::newRow("the four keys of the exit")
        << cfg << exit
        << QByteArray(
               "[Home]\r\nCustomerID=0\r\n\r\n[ExerPlay]\r\nAutoNext=1\r\n"
               "SlideInterval=5\r\nAutoHelp=1\r\n[Test]\r\nNeedLogin=1\r\nShowHelp=0\r\n");
    // A null array tells the test to create no file, so the write has to start one.
    QTest::newRow("no file") << QByteArray() << exit
                             << QByteArray(
                                    "[ExerPlay]\r\nAutoNext=1\r\nAutoHelp=1\r\n"
                                    "[Test]\r\nNeedLogin=1\r\nShowHelp=0\r\n");
    // One line remains, in the place of the old AutoNext, with the spelling and the value of the
    // later setting.
    QTest::newRow("a key twice, in two spellings: the last one")
        << cfg << QStringList{"exerplay/autonext=2", "ExerPlay/AUTONEXT=3"}
        << QByteArray(
               "[Home]\r\nCustomerID=0\r\n\r\n[ExerPlay]\r\nAUTONEXT=3\r\n"
               "SlideInterval=5\r\n");
    // The second setting finds the line the first one added: Mini=1 turns into MINI=2 and no
    // second line appears.
    QTest::newRow("a new key twice, in two spellings")
        << cfg << QStringList{"Home/Mini=1", "Test/X=1", "home/MINI=2"}
        << QByteArray(
               "[Home]\r\nCustomerID=0\r\nMINI=2\r\n\r\n[ExerPlay]\r\nAutoNext=0\r\n"
               "SlideInterval=5\r\n[Test]\r\nX=1\r\n");
    // TEST/C joins the [Test] that Test/A opened, ahead of [Other], although it is set after
    // Other/B.
    QTest::newRow("a new section named twice: its first spelling")
        << cfg << QStringList{"Test/A=1", "Other/B=2", "TEST/C=3"}
        << cfg + "[Test]\r\nA=1\r\nC=3\r\n[Other]\r\nB=2\r\n";
    QTest::newRow("last line replaced, then one added after it")
        << QByteArray("[s]\nk=1") << QStringList{"s/k=2", "s/n=3"}
        << QByteArray("[s]\nk=2\r\nn=3\r\n");
    QTest::newRow("last line without end, then a new section")
        << QByteArray("[s]\nk=1") << QStringList{"s/k=2", "t/n=3"}
        << QByteArray("[s]\nk=2\r\n[t]\r\nn=3\r\n");
    // Writing stays within the first section of a name. The first [s] has no k, so k=5 is added
    // there even though [S] further down holds k=2, and a read then meets 5 first. The added line
    // ends in "\r\n", the replaced ones keep their "\n".
    QTest::newRow("only the first of repeated sections, first key in it")
        << QByteArray("[s]\na=1\n[t]\nk=9\n[S]\nk=2\n") << QStringList{"s/k=5", "t/k=6", "S/a=7"}
        << QByteArray("[s]\na=7\nk=5\r\n[t]\nk=6\n[S]\nk=2\n");
    // The new key goes after k=1, the last line with content, and the blank lines stay in front of
    // [t].
    QTest::newRow("blank lines and comments before the next section")
        << QByteArray("[s]\r\n; note\r\nk=1\r\n   \r\n\r\n[t]\r\n")
        << QStringList{"s/new=1", "t/k=2"}
        << QByteArray("[s]\r\n; note\r\nk=1\r\nnew=1\r\n   \r\n\r\n[t]\r\nk=2\r\n");
    // The ideographic space counts as a blank around the key. A replaced line is written without
    // its old blanks, while the section line keeps its bytes.
    QTest::newRow("blanks around names, an ideographic space, GBK")
        << Gbk::encode(u"  [ 课 ] \r\n\u3000乗 = 1\r\n[x]\r\n")
        << QStringList{QString::fromUtf8("课/乗=2"), "x/y=3"}
        << Gbk::encode(u"  [ 课 ] \r\n乗=2\r\n[x]\r\ny=3\r\n");
    // The second byte of a GBK character can have the value of an ASCII sign such as ']', so the
    // end of a section name has to be sought by characters and not by single bytes.
    QTest::newRow("a section name cut by GBK bytes like ']'")
        << Gbk::encode(u"[乗]\r\na=1\r\n") << QStringList{QString::fromUtf8("乗/a=2")}
        << Gbk::encode(u"[乗]\r\na=2\r\n");
    // A read takes "[t\xc6" for section t, as its lone lead byte ends the line.
    QTest::newRow("a section line ending in a GBK lead byte, line ends after it")
        << QByteArray("[t\xc6\r\nb=1\r\n") << QStringList{"t/b=2", "u/a=3"}
        << QByteArray("[t\xc6\r\nb=2\r\n[u]\r\na=3\r\n");
    // The file ends right after the lead byte, so a line end must be added before b=2. Although u
    // is set first, b goes into the section already there and [u] follows it.
    QTest::newRow("a section line ending in a GBK lead byte, the file's last line")
        << QByteArray("[t\xc6") << QStringList{"u/a=3", "t/b=2"}
        << QByteArray("[t\xc6\r\nb=2\r\n[u]\r\na=3\r\n");
}

// Several keys set in one rewrite are set as they would be one after the
// other.
void TestIni::severalKeysInOneRewrite()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, settings);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    const QString path = dir.filePath("cfg.ini");
    // Null and empty differ here: only a null array leaves the file out.
    if (!before.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
    }
    // The value is everything after the first equals sign, so it may hold further ones.
    QList<IniFile::Setting> list;
    for (const QString& setting : std::as_const(settings))
        list.append({setting.section(u'/', 0, 0), setting.section(u'/', 1).section(u'=', 0, 0),
                     setting.section(u'=', 1)});
    QVERIFY(IniFile::write(path, list));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), after);
    // And a read finds each key at the value set last.
    for (const IniFile::Setting& setting : std::as_const(list)) {
        // The list is searched to its end so that the last setting of the same key wins, with
        // names compared regardless of case.
        QString last;
        for (const IniFile::Setting& other : std::as_const(list))
            if (other.section.compare(setting.section, Qt::CaseInsensitive) == 0 &&
                other.key.compare(setting.key, Qt::CaseInsensitive) == 0)
                last = other.value;
        QCOMPARE(IniFile::readString(path, setting.section, setting.key), last);
    }
}

// The exit writes its four keys into a settings file with a 20 MiB value that
// the start read: the file is not read again, and is rewritten once.
void TestIni::exitWritesALargeFileItHasRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cfg.ini");
    const QByteArray notice = largeHome();
    const QByteArray before =
        notice + "\r\n[ExerPlay]\r\nAutoNext=1\r\nSlideInterval=7\r\n[Test]\r\nShowHelp=1\r\n";
    QVERIFY(putDatedBack(path, before, kDaySecs));
    OpenCounter opens(path);
    QVERIFY(opens.ok());
    // The result is dropped; the call is here to make IniFile read the file before the write.
    startKeys(path);
    QCOMPARE(opens.take(), 1);

    QVERIFY(IniFile::write(path, {{"ExerPlay", "AutoNext", "0"},
                                  {"ExerPlay", "AutoHelp", "1"},
                                  {"Test", "NeedLogin", "1"},
                                  {"Test", "ShowHelp", "0"}}));
    // The count is taken before the test opens the file itself below.
    QCOMPARE(opens.take(), 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // AutoNext and ShowHelp change in place; AutoHelp and NeedLogin are new and go to the end of
    // their sections, so NeedLogin follows ShowHelp although it is set first.
    QCOMPARE(f.readAll(), notice +
                              "\r\n[ExerPlay]\r\nAutoNext=0\r\nSlideInterval=7\r\n"
                              "AutoHelp=1\r\n[Test]\r\nShowHelp=0\r\nNeedLogin=1\r\n");
}

// Files made of the lines that matter to a rewrite (sections in several
// spellings, keys, blanks, comments, a missing final line end, GBK), each
// given several keys: set in one pass they come out as set one at a time.
void TestIni::severalKeysAsOneAfterTheOther()
{
    // Among the odd ones are a bracket that is never closed, a line with no key before the equals
    // sign, a key without one, a section without a name, and "\xa1\xa1", the ideographic space in
    // GBK.
    const QList<QByteArray> lines = {
        "[a]", "[A]",  " [ b ] ", "[b",          "k=1",        "K = 2", "x=3",        "",
        "   ", ";c=4", "=v",      "\xa1\xa1k=5", "[\xc6\xf2]", "k",     "\xc6\xf2=6", "[]"};
    // The values differ from each other, so a wrong order or a lost setting shows in the bytes.
    // Section c stands in none of the lines, which makes its setting open a new section.
    const QList<IniFile::Setting> keys = {{"a", "k", "7"},
                                          {"A", "K", "8"},
                                          {"b", "x", "9"},
                                          {"c", "k", "10"},
                                          {QString::fromUtf8("乗"), QString::fromUtf8("乗"), "11"},
                                          {"a", "new", "12"}};
    // A fixed seed gives the same files in every run, so a failure can be repeated.
    QRandomGenerator random(20261215);
    for (int round = 0; round < 3000; ++round) {
        QByteArray content;
        // From 0 to 7 lines, so empty content is among the cases.
        const int count = int(random.bounded(8));
        for (int i = 0; i < count; ++i) {
            content += lines[random.bounded(int(lines.size()))];
            // Of four equally likely draws, one gives "\n", one "\r\r\n" and two "\r\n".
            const quint32 ending = random.bounded(4);
            content += ending == 0 ? "\n" : ending == 1 ? "\r\r\n" : "\r\n";
        }
        // Half of the files lose their last line end. After "\r\r\n" one "\r" is left behind, and
        // on empty content the chop does nothing.
        if (random.bounded(2)) content.chop(content.endsWith("\r\n") ? 2 : 1);
        QList<IniFile::Setting> settings;
        // Counting down to 0 from a draw of 0 to 4 gives 1 to 5 settings, never none; the same key
        // may be drawn again.
        for (int i = int(random.bounded(5)); i >= 0; --i)
            settings.append(keys[random.bounded(int(keys.size()))]);
        // The result of one setting is the input of the next, which gives the reference for the
        // single pass. Both work on bytes in memory, so 3000 rounds need no files.
        QByteArray oneByOne = content;
        for (const IniFile::Setting& setting : std::as_const(settings))
            oneByOne = IniFile::withValues(oneByOne, {setting});
        QCOMPARE(IniFile::withValues(content, settings), oneByOne);
    }
}

void TestIni::writesPastTheBoundOfKeys_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("settings");  // "section/key=value", set in this order
    QTest::addColumn<bool>("written");

    // As many keys as a read keeps: one in [a], the others in [s].
    QByteArray full = "[a]\r\nx=1\r\n[s]\r\n";
    // The x above and k1 to k(kMaxKeys - 1) add up to kMaxKeys, so there is no room for one more.
    for (qsizetype i = 1; i < IniFile::kMaxKeys; ++i)
        full += "k" + QByteArray::number(i) + "=v\r\n";
    // The last "k" of the text begins the last line, so the cut removes exactly that key and
    // leaves room for one.
    const QByteArray oneRoom = full.left(full.lastIndexOf("k"));
    const QString last = u"s/k%1=7"_s.arg(IniFile::kMaxKeys - 1);
    QTest::newRow("a new key") << full << QStringList{u"s/new=7"_s} << false;
    // The line is in the file, but a read never gets to it. Replacing its value would succeed on
    // disk and still not be readable, so the write is refused.
    QTest::newRow("a key whose line lies past the bound") << full + "past=0\r\n"
                                                          << QStringList{u"s/past=7"_s} << false;
    // The new key would itself be readable, as [a] comes first, but it would move the last key of
    // [s] beyond the bound.
    QTest::newRow("a new key that would push the last one out")
        << full << QStringList{u"a/new=7"_s} << false;
    // Replacing values adds no key, so even a full file accepts it, up to the very last key and in
    // another spelling.
    QTest::newRow("keys the read keeps") << full << QStringList{u"A/X=7"_s, last} << true;
    // Two spellings of one key need one place, so both settings fit.
    QTest::newRow("a new key set twice, into the last room")
        << oneRoom << QStringList{u"s/new=6"_s, u"S/NEW=7"_s} << true;
    // Either key would fit alone; together they exceed the bound by one, and neither is written.
    QTest::newRow("two new keys for the last room")
        << oneRoom << QStringList{u"s/new=7"_s, u"t/new=7"_s} << false;
}

// A key written is read back, and the keys read before still are: a write
// that cannot keep both changes nothing and says why.
void TestIni::writesPastTheBoundOfKeys()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, settings);
    QFETCH(bool, written);

    QTemporaryDir dir;
    const QString path = dir.filePath("cfg.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
    f.close();
    QList<IniFile::Setting> list;
    for (const QString& setting : std::as_const(settings))
        list.append({setting.section(u'/', 0, 0), setting.section(u'/', 1).section(u'=', 0, 0),
                     setting.section(u'=', 1)});

    QString reason;
    // The reason is filled in for a refusal, and its text is compared below.
    QCOMPARE(IniFile::write(path, list, &reason), written);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    if (!written) {
        QCOMPARE(reason, u"设置项超过 8192 个，多出的读不到"_s);
        // A refusal applies to the whole list: the file keeps its bytes, with no part of the
        // settings applied.
        QCOMPARE(after, before);
        return;
    }
    const IniFile was(before), now(after);
    // The rows that are written end with 7 for each of their keys; the earlier 6 for s/new must
    // have been overridden.
    for (const IniFile::Setting& setting : std::as_const(list))
        QCOMPARE(now.value(setting.section, setting.key), u"7"_s);
    // The very last key is missing from one of the written rows and replaced in the other, so the
    // one before it is the furthest key that should be untouched in both. A key that was lost
    // would read "none" in place of "v".
    const QString nextToLast = u"k%1"_s.arg(IniFile::kMaxKeys - 2);
    for (const QString& key : {u"k1"_s, nextToLast})
        QCOMPARE(now.value(u"s"_s, key, u"none"_s), was.value(u"s"_s, key, u"none"_s));
}

QUILLON_TEST_ENTRY(TestIni, argc, argv)
{
    // Prepare comes before the test object and qExec, since the tests then ask FaultFs whether
    // they can mount and let it plant links.
    FaultFs::Prepare();
    TestIni test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ini.moc"
