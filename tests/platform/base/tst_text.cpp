#include <sys/stat.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <QtTest>

#include "FaultFs.h"
#include "SwapLoop.h"
#include "TestMain.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Gbk.h"
#include "platform/base/IniFile.h"
#include "platform/base/TextFile.h"
#include "platform/base/WriteTarget.h"

// GBK text, the line reader and writer, and finding data files.
class TestText : public QObject {
    Q_OBJECT
private slots:
    void gbkNamesSurviveCaseFolding_data();
    void gbkNamesSurviveCaseFolding();
    void forEachLine_data();
    void forEachLine();
    void crLf();
    void atomicWriteReplaces_data();
    void atomicWriteReplaces();
    void failedAtomicWriteKeepsOldFile();
    void rewriteUnderRealFaults_data();
    void rewriteUnderRealFaults();
    void linksOfOtherUsers_data();
    void linksOfOtherUsers();
    void linksALearnerMayFollow();
    void hardLinks();
    void removeTakesTheNameOnly();
    void appendWaitsForNoReader();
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
    QVERIFY(bytes.contains("\x81\x5c") || bytes.contains("\x81\x42"));
    QCOMPARE(Gbk::decode(bytes), name);
    QCOMPARE(Gbk::toLower(bytes), Gbk::encode(lower));
    QCOMPARE(Gbk::decode(bytes).lastIndexOf(u'\\'), name.lastIndexOf(u'\\'));
}

void TestText::forEachLine_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("lf") << QByteArray("a\nb\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("no final newline") << QByteArray("a\nb") << QList<QByteArray>{"a", "b"};
    QTest::newRow("empty lines") << QByteArray("\r\n\nx") << QList<QByteArray>{"", "", "x"};
    QTest::newRow("doubled cr keeps one") << QByteArray("a\r\r\n") << QList<QByteArray>{"a\r"};
    QTest::newRow("empty") << QByteArray() << QList<QByteArray>{};
    const QByteArray longLine(5000, 'x');
    QTest::newRow("long line whole") << longLine + "\r\nend" << QList<QByteArray>{longLine, "end"};
}

void TestText::forEachLine()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<QByteArray>, lines);
    QList<QByteArray> walked;
    TextFile::forEachLine(data, [&](QByteArrayView line) {
        // Each line is a view into the data, not a copy.
        QVERIFY(line.isEmpty() || (line.data() >= data.constData() &&
                                   line.data() + line.size() <= data.constData() + data.size()));
        walked.append(line.toByteArray());
    });
    QCOMPARE(walked, lines);
}

void TestText::crLf()
{
    QCOMPARE(TextFile::toCrLf("a\nb\r\nc\n"), QByteArray("a\r\nb\r\nc\r\n"));
    QCOMPARE(TextFile::toCrLf("\n"), QByteArray("\r\n"));
}

void TestText::atomicWriteReplaces_data()
{
    // The old file's permissions: others of a shared folder still read
    // settings and progress after a rewrite.
    QTest::addColumn<int>("mode");
    QTest::newRow("0644") << 0644;
    QTest::newRow("0600") << 0600;
    QTest::newRow("0664") << 0664;
}

void TestText::atomicWriteReplaces()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath(".tm.st");
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(TextFile::writeAtomic(path, "old\r\n"));
    QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
    QVERIFY(TextFile::writeAtomic(path, "new\r\n"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("new\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    struct stat st;
    QVERIFY(::stat(name.constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 0777), mode);
}

void TestText::failedAtomicWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(".tm.st");
    QVERIFY(TextFile::writeAtomic(path, "previous progress\r\n"));

    TextFile::failNextAtomicWriteAfter(3);
    QVERIFY(!TextFile::writeAtomic(path, "replacement that never lands\r\n"));

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("previous progress\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // The hook is spent: the next write goes through.
    QVERIFY(TextFile::writeAtomic(path, "next\r\n"));
}

void TestText::rewriteUnderRealFaults_data()
{
    QTest::addColumn<int>("fault");
    // Bytes that still fit: each rewrite is larger, so part of it lands.
    QTest::addColumn<qint64>("left");
    QTest::newRow("full disk") << int(FaultFs::FullDisk) << qint64(0);
    QTest::newRow("file-size limit") << int(FaultFs::FileSizeLimit) << qint64(0);
    QTest::newRow("read-only disk") << int(FaultFs::ReadOnlyDisk) << qint64(0);
    QTest::newRow("disk with a page left") << int(FaultFs::FullDisk) << qint64(4096);
    QTest::newRow("file-size limit of 100 bytes") << int(FaultFs::FileSizeLimit) << qint64(100);
}

// A progress file, the settings file and a scratch file written without a
// sync rewritten where writes really fail, at once or part-way: each rewrite
// says so with the reason, and every file stays whole.
void TestText::rewriteUnderRealFaults()
{
    QFETCH(int, fault);
    QFETCH(qint64, left);
    const auto kind = FaultFs::Kind(fault);
    QTemporaryDir dir;
    const QString progress = dir.filePath(".tm.st");
    const QString cfg = dir.filePath("cfg.ini");
    const QString scratch = dir.filePath(".course.dat");
    const QByteArray oldProgress = "<tmid:1001><status:1>\r\n<tmid:1002><status:2>\r\n";
    // With a line longer than a page, so that its rewrite does not fit either.
    const QByteArray oldCfg =
        "[Home]\r\nCustomerID=2\r\nNotice=" + QByteArray(6000, 'n') +
        "\r\n[ExerPlay]\r\nAutoNext=1\r\nSlideInterval=7\r\n[Test]\r\nShowHelp=0\r\n";
    QVERIFY(TextFile::writeAtomic(progress, oldProgress));
    QVERIFY(TextFile::writeAtomic(cfg, oldCfg));
    QVERIFY(TextFile::writeAtomic(scratch, oldCfg, nullptr, TextFile::NotSynced));

    FaultFs::FailingWrites writes(kind, dir.path());
    if (QString why; !writes.ready(&why)) QSKIP(qPrintable(why));
    const QList<IniFile::Setting> settings = {{"ExerPlay", "AutoNext", "0"},
                                              {"ExerPlay", "AutoHelp", "1"},
                                              {"Test", "NeedLogin", "1"},
                                              {"Test", "ShowHelp", "1"}};
    // Larger than the room a full disk has left in its last page.
    const QByteArray newProgress = QByteArray("<tmid:1001><status:2>\r\n").repeated(500);
    const FaultFs::Child child = writes.Run(
        [&](QByteArray& report) {
            QString progressError, cfgError, scratchError;
            const bool progressSaved = TextFile::writeAtomic(progress, newProgress, &progressError);
            const bool cfgSaved = IniFile::write(cfg, settings, &cfgError);
            const bool scratchSaved =
                TextFile::writeAtomic(scratch, newProgress, &scratchError, TextFile::NotSynced);
            report = (progressError + u'\n' + cfgError + u'\n' + scratchError).toUtf8();
            return progressSaved || cfgSaved || scratchSaved ? 1 : 0;
        },
        left);
    QCOMPARE(child.exitCode, 0);
    const QString reason = FaultFs::FailingWrites::Reason(kind);
    QCOMPARE(QString::fromUtf8(child.report), reason + u'\n' + reason + u'\n' + reason);

    QFile p(progress), c(cfg), s(scratch);
    QVERIFY(p.open(QIODevice::ReadOnly) && c.open(QIODevice::ReadOnly) &&
            s.open(QIODevice::ReadOnly));
    QCOMPARE(p.readAll(), oldProgress);
    QCOMPARE(c.readAll(), oldCfg);
    QCOMPARE(s.readAll(), oldCfg);
    // No half-written file is left beside them.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({".course.dat", ".tm.st", "cfg.ini"}));

    // Once the fault is gone the same rewrites land, all four keys in one.
    writes.Clear();
    QVERIFY(TextFile::writeAtomic(progress, newProgress));
    QVERIFY(IniFile::write(cfg, settings));
    const IniFile written = IniFile::load(cfg);
    QCOMPARE(written.value("Home", "CustomerID"), "2");
    QCOMPARE(written.value("ExerPlay", "AutoNext"), "0");
    QCOMPARE(written.value("ExerPlay", "AutoHelp"), "1");
    QCOMPARE(written.value("ExerPlay", "SlideInterval"), "7");
    QCOMPARE(written.value("Test", "NeedLogin"), "1");
    QCOMPARE(written.value("Test", "ShowHelp"), "1");
}

void TestText::linksOfOtherUsers_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("followed");
    const std::pair<const char*, bool> links[] = {
        {"another's link to a file", false},
        {"another's link to nowhere", false},
        {"another's link to a folder", false},
        {"own link to another's link", false},
        {"own link to a file", true},
        {"own link to a folder", true},
        {"another's link by .. to a file", false},
        {"own link by .. to a file", true},
        {"own link by .. to a folder", true},
    };
    // A copy reads the link's file into one it makes.
    for (const char* writer : {"rewrite", "append", "settings", "copy"})
        for (const auto& [link, followed] : links)
            QTest::addRow("%s, %s", writer, link) << writer << link << followed;
    // The source is the user's own file, swapped again and again for
    // another's link to a file only root may read while copies are made.
    QTest::newRow("copy, another's link swapped in, in a loop")
        << "copy"
        << "another's link swapped in, in a loop" << false;
}

// An app folder that learners can write, the program run as root: a link a
// learner planted in place of a file the program writes (or of a folder on its
// way) is not written through, and nothing outside changes; the write fails
// as one without permission does. Links of the user's own lead where they
// point.
void TestText::linksOfOtherUsers()
{
    QFETCH(QString, writer);
    QFETCH(QString, link);
    QFETCH(bool, followed);
    QTemporaryDir dir;
    const QString outside = dir.filePath("outside"), app = dir.filePath("app");
    QVERIFY(QDir().mkpath(outside) && QDir().mkpath(app));
    const QByteArray before = "[Home]\r\nCustomerID=2\r\n";
    const QString target = outside + "/file";
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
    }
    QString path = app + "/cfg.ini", why;
    QStringList planted = {"cfg.ini"};
    bool ok = true;
    if (link == "another's link to a file") {
        ok = FaultFs::PlantLink(target, path, &why);
    } else if (link == "another's link to nowhere") {
        ok = FaultFs::PlantLink(outside + "/new", path, &why);
    } else if (link == "another's link to a folder") {
        ok = FaultFs::PlantLink(outside, app + "/pf_blue", &why);
        path = app + "/pf_blue/file";
        planted = {"pf_blue"};
    } else if (link == "own link to another's link") {
        ok = FaultFs::PlantLink(target, app + "/other", &why);
        QVERIFY(QFile::link(app + "/other", path));
        planted << "other";
    } else if (link == "own link to a file") {
        QVERIFY(QFile::link(target, path));
    } else if (link == "another's link by .. to a file") {
        ok = FaultFs::PlantLink("../outside/file", path, &why);
    } else if (link == "own link by .. to a file") {
        QVERIFY(QFile::link("../outside/file", path));
    } else if (link == "own link by .. to a folder") {
        QVERIFY(QFile::link("../app/../outside", app + "/pf_blue"));
        path = app + "/pf_blue/file";
        planted = {"pf_blue"};
    } else if (link == "another's link swapped in, in a loop") {
        ok = FaultFs::PlantLink(target, app + "/swap", &why);
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(TextFile::writeAtomic(path, "own\r\n"));
    } else {
        QVERIFY(QFile::link(outside, app + "/pf_blue"));
        path = app + "/pf_blue/file";
        planted = {"pf_blue"};
    }
    if (!ok) QSKIP(qPrintable(why));

    const QString copy = app + "/copy";
    if (link.endsWith("in a loop")) {
        // Each copy is of the user's own file, or none is made.
        SwapLoop swap(path, app + "/swap");
        int copies = 0;
        for (int i = 0; i < 3000; ++i) {
            if (!TextFile::copyNew(path, copy)) continue;
            ++copies;
            QFile made(copy);
            QVERIFY(made.open(QIODevice::ReadOnly));
            QCOMPARE(made.readAll(), QByteArray("own\r\n"));
            QVERIFY(made.remove());
        }
        swap.stop();
        QVERIFY(copies > 0);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        return;
    }

    // Where the links lead, as the walk resolves them.
    if (followed) QCOMPARE(WriteTarget(path).path(), QFileInfo(target).canonicalFilePath());

    QString error;
    bool written = false;
    if (writer == "rewrite")
        written = TextFile::writeAtomic(path, "new\r\n", &error);
    else if (writer == "append")
        written = TextFile::append(path, "new\r\n");
    else if (writer == "copy")
        written = TextFile::copyNew(path, copy, &error);
    else
        written = IniFile::write(path, {{"ExerPlay", "AutoNext", "1"}}, &error);
    QCOMPARE(written, followed);

    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    if (followed) {
        if (writer == "rewrite") QCOMPARE(after, QByteArray("new\r\n"));
        if (writer == "append") QCOMPARE(after, before + "new\r\n");
        if (writer == "settings") QCOMPARE(IniFile(after).value("ExerPlay", "AutoNext"), "1");
        if (writer == "copy") {
            QCOMPARE(after, before);
            QFile made(copy);
            QVERIFY(made.open(QIODevice::ReadOnly));
            QCOMPARE(made.readAll(), before);
            QVERIFY(made.remove());
        }
    } else {
        QCOMPARE(after, before);
        // The settings are read before they are written: through a link to
        // nowhere there is nothing to read.
        const bool nothingToRead =
            (writer == "settings" || writer == "copy") && link.endsWith("nowhere");
        // A copy's source is refused as it is read.
        const QString refused =
            writer == "copy" ? QStringLiteral("没有读取权限") : TextFile::reasonText(EACCES);
        if (writer != "append")
            QVERIFY2(error == refused || (nothingToRead && error == TextFile::reasonText(ENOENT)),
                     qPrintable(error));
        // Nothing made outside, nor left beside the links.
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                         QDir::NoDotAndDotDot),
                 QStringList{"file"});
    }
    planted.sort();
    QCOMPARE(
        QDir(app).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        planted);
    for (const QString& name : std::as_const(planted))
        QVERIFY(QFileInfo(app + u'/' + name).isSymLink());
}

// Run by a learner, the learner's own links and root's are followed, another
// learner's are not.
void TestText::linksALearnerMayFollow()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("file");
    QVERIFY(TextFile::writeAtomic(target, "old\r\n"));
    QString why;
    // "daemon" stands for another learner.
    if (!FaultFs::PlantLink(target, dir.filePath("learner"), &why) ||
        !FaultFs::PlantLink(target, dir.filePath("another"), &why, 1))
        QSKIP(qPrintable(why));
    QVERIFY(QFile::link(target, dir.filePath("root")));
    FaultFs::OpenToAll(dir.path());
    const FaultFs::Child child = FaultFs::RunUnprivileged([&](QByteArray& report) {
        for (const char* name : {"learner", "root", "another"})
            report += TextFile::writeAtomic(dir.filePath(name), name) ? '1' : '0';
        return 0;
    });
    if (child.exitCode == 77) QSKIP("no unprivileged user to run as");
    QCOMPARE(child.exitCode, 0);
    QCOMPARE(child.report, QByteArray("110"));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("root"));
}

// A hard link says nothing of who made it (where the kernel's protection is
// off, a learner may link a file only root may read or write): an append does
// not write through one, a rewrite replaces the name and leaves the other file
// as it was, and a copy does not read one.
void TestText::hardLinks()
{
    QTemporaryDir dir;
    const QString other = dir.filePath("other"), path = dir.filePath("cfg.ini");
    const QByteArray before = "[Home]\r\nCustomerID=2\r\n";
    QVERIFY(TextFile::writeAtomic(other, before));
    QVERIFY(::link(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
    const auto read = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QVERIFY(!TextFile::append(path, "x\r\n"));
    QCOMPARE(read(other), before);
    QString error;
    QVERIFY(!TextFile::copyNew(path, dir.filePath("copy"), &error));
    QCOMPARE(error, QStringLiteral("没有读取权限"));
    QVERIFY(!QFileInfo::exists(dir.filePath("copy")));
    QVERIFY(TextFile::writeAtomic(path, "new\r\n"));
    QCOMPARE(read(other), before);
    QCOMPARE(read(path), QByteArray("new\r\n"));
}

// A file the program removes (a scratch file, an empty note) goes by its own
// name: a link in its place goes, not what it leads to, and a folder link
// another user planted leads nowhere.
void TestText::removeTakesTheNameOnly()
{
    QTemporaryDir dir;
    const QString outside = dir.filePath("outside"), app = dir.filePath("app");
    QVERIFY(QDir().mkpath(outside) && QDir().mkpath(app));
    QVERIFY(TextFile::writeAtomic(outside + "/.course.dat", "frames"));
    QString why;
    if (!FaultFs::PlantLink(outside, app + "/pf_blue", &why)) QSKIP(qPrintable(why));
    QVERIFY(!TextFile::remove(app + "/pf_blue/.course.dat"));
    QVERIFY(QFileInfo::exists(outside + "/.course.dat"));

    QVERIFY(QFile::link(outside + "/.course.dat", app + "/.course.dat"));
    QVERIFY(TextFile::remove(app + "/.course.dat"));
    QVERIFY(!QFileInfo(app + "/.course.dat").isSymLink());
    QVERIFY(QFileInfo::exists(outside + "/.course.dat"));
    QVERIFY(TextFile::remove(app + "/.course.dat"));  // gone already

    QVERIFY(QFile::link(outside, app + "/own"));
    QVERIFY(TextFile::remove(app + "/own/.course.dat"));
    QVERIFY(!QFileInfo::exists(outside + "/.course.dat"));
}

// A FIFO in place of an appended file (a log) fails the append at once: no
// write waits for a reader that never comes.
void TestText::appendWaitsForNoReader()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tm1001method.dat");
    QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0666) == 0);
    const FaultFs::Child child = FaultFs::RunInChild([&](QByteArray&) {
        alarm(10);
        return TextFile::append(path, "line\r\n") ? 1 : 0;
    });
    QCOMPARE(child.signal, 0);
    QCOMPARE(child.exitCode, 0);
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
    QCOMPARE(AppPaths::find(dir.path(), "Dat/missing/x.dat"), dir.filePath("dat/missing/x.dat"));
}

QUILLON_TEST_ENTRY(TestText, argc, argv)
{
    FaultFs::Prepare();
    TestText test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_text.moc"
