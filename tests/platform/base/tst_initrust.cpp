#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <tuple>

#include "FaultFs.h"
#include "IniFixture.h"
#include "TestMain.h"
#include "platform/base/IniFile.h"

using namespace Qt::StringLiterals;

// Whose a settings file counts as, from its owner, its links and the folders
// it stands in, and what a rewrite keeps of a file the program does not trust.
class TestIniTrust : public QObject {
    Q_OBJECT
private slots:
    void rewriteOfAFileNotTrusted_data();
    void rewriteOfAFileNotTrusted();
    void fileReachedThroughALink_data();
    void fileReachedThroughALink();
    void whereTheFileStands_data();
    void whereTheFileStands();
};

void TestIniTrust::rewriteOfAFileNotTrusted_data()
{
    QTest::addColumn<int>("owner");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("ownerAfter");
    const int learner = 1001;
    const QByteArray cfg =
        "[Home]\r\nUpdateServer=\r\nCustomerID=1\r\n[ExerPlay]\r\n"
        "SlideInterval=7\r\n[home]\r\n updateserver = 10.0.0.9\r\n"
        "DownloadUrl=http://10.0.0.9/\r\n";
    const QByteArray kept =
        "[Home]\r\nUpdateServer=\r\nCustomerID=1\r\n[ExerPlay]\r\n"
        "SlideInterval=7\r\nAutoNext=1\r\n[home]\r\n updateserver = "
        "10.0.0.9\r\nDownloadUrl=http://10.0.0.9/\r\n";
    // Every line of the keys goes, in each section of the name: the second
    // [home]'s server would be read once the first's line had gone.
    const QByteArray dropped =
        "[Home]\r\nCustomerID=1\r\n[ExerPlay]\r\nSlideInterval=7\r\nAutoNext=1\r\n[home]\r\n";
    QTest::newRow("the program's own file") << 0 << 0644 << cfg << kept << 0;
    QTest::newRow("another user's file") << learner << 0644 << cfg << dropped << 0;
    QTest::newRow("a file its group may write") << 0 << 0664 << cfg << dropped << 0;
    // Nothing to write: the file stays as it was, its owner's.
    QTest::newRow("another user's file that says so already")
        << learner << 0644 << kept << kept << learner;
}

// The addresses of a settings file are taken only from a trusted one; a
// rewrite makes the file the program's own, and leaves out those of a file
// it did not trust.
void TestIniTrust::rewriteOfAFileNotTrusted()
{
    QFETCH(int, owner);
    QFETCH(int, mode);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(int, ownerAfter);
    if (geteuid() != 0) QSKIP("only root can give a file to another user");
    QTemporaryDir dir;
    const QString path = dir.filePath("cfg.ini");
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(putDatedBack(path, before, 3600));
    QVERIFY(::chown(name.constData(), owner, owner) == 0 && ::chmod(name.constData(), mode) == 0);

    const QList<IniFile::Key> addresses = {{"Home", "UpdateServer"}, {"Home", "DownloadUrl"}};
    QVERIFY(IniFile::write(path, {{"ExerPlay", "AutoNext", "1"}}, nullptr, addresses));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), after);
    struct stat st;
    QVERIFY(::stat(name.constData(), &st) == 0);
    QCOMPARE(int(st.st_uid), ownerAfter);
    QCOMPARE(int(st.st_mode & 0777), mode);
}

void TestIniTrust::fileReachedThroughALink_data()
{
    QTest::addColumn<int>("linkOwner");
    QTest::addColumn<bool>("folderLink");  // the link is a folder's on the way
    QTest::addColumn<int>("countsAs");
    QTest::addColumn<int>("trust");
    const int learner = 1001;
    QTest::newRow("root's link") << 0 << false << 0 << int(IniFile::Trusted);
    QTest::newRow("another user's link") << learner << false << learner << int(IniFile::OthersFile);
    QTest::newRow("another user's link to the folder")
        << learner << true << learner << int(IniFile::OthersFile);
}

// A file of root's that no one else may write, reached through another
// user's link, counts as that user's; then, with the link gone and the file
// put in its place, as root's again.
void TestIniTrust::fileReachedThroughALink()
{
    QFETCH(int, linkOwner);
    QFETCH(bool, folderLink);
    QFETCH(int, countsAs);
    QFETCH(int, trust);
    if (geteuid() != 0) QSKIP("only root can give a link to another user");
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("real"));
    const QString file = dir.filePath("real/cfg.ini");
    QVERIFY(putDatedBack(file, "[Home]\r\nUpdateServer=10.0.0.9\r\n", 3600));
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    const QString path = folderLink ? dir.filePath("app/cfg.ini") : dir.filePath("cfg.ini");
    QString why;
    QVERIFY2(FaultFs::PlantLink(folderLink ? dir.filePath("real") : file,
                                folderLink ? dir.filePath("app") : path, &why, linkOwner),
             qPrintable(why));

    const IniFile read = IniFile::load(path);
    QCOMPARE(read.value("Home", "UpdateServer"), "10.0.0.9");
    QCOMPARE(int(read.owner()), countsAs);
    QCOMPARE(int(read.trust()), trust);

    // The link replaced by the file itself, bytes and times alike.
    if (folderLink) return;
    QVERIFY(QFile::remove(path) && QFile::rename(file, path));
    const IniFile again = IniFile::load(path);
    QCOMPARE(int(again.owner()), 0);
    QCOMPARE(int(again.trust()), int(IniFile::Trusted));
}

void TestIniTrust::whereTheFileStands_data()
{
    QTest::addColumn<int>("wayMode");     // of the folder on the way
    QTest::addColumn<int>("wayOwner");    // its owner
    QTest::addColumn<int>("folderMode");  // of the file's own folder, in it
    QTest::addColumn<int>("folderOwner");
    QTest::addColumn<QString>("how");  // "": the file itself; a hard link; root's link
    QTest::addColumn<int>("trust");
    QTest::addColumn<QString>("openFolder");  // named as open: "way", "folder" or none
    const int learner = 1001;
    const int trusted = int(IniFile::Trusted), open = int(IniFile::OpenFolder);
    const QString none, way = u"way"_s, folder = u"way/folder"_s;
    QTest::newRow("folders only root may write")
        << 0755 << 0 << 0755 << 0 << none << trusted << none;
    // Anyone who may write the folder may have renamed a file of root's,
    // whose lines they steered, to the file's name.
    QTest::newRow("its folder everyone may write")
        << 0755 << 0 << 0777 << 0 << none << open << folder;
    QTest::newRow("its folder shared by a group, as the README sets it up")
        << 0755 << 0 << 02775 << 0 << none << open << folder;
    // The sticky bit keeps others from renaming root's file away, not from
    // having put a link to one of root's there whose first name went since.
    QTest::newRow("its folder sticky, everyone may write")
        << 0755 << 0 << 01777 << 0 << none << open << folder;
    QTest::newRow("its folder another user's")
        << 0755 << 0 << 0755 << learner << none << open << folder;
    // A folder swapped in on the way holds what its maker chose.
    QTest::newRow("a folder on the way everyone may write")
        << 0777 << 0 << 0755 << 0 << none << open << way;
    QTest::newRow("a folder on the way its group may write")
        << 0775 << 0 << 0755 << 0 << none << open << way;
    QTest::newRow("a folder on the way another user's")
        << 0755 << learner << 0755 << 0 << none << open << way;
    // As /tmp: no one else can rename root's folder in it, nor move one there
    // that they may not write.
    QTest::newRow("a sticky folder on the way, everyone may write")
        << 01777 << 0 << 0755 << 0 << none << trusted << none;
    QTest::newRow("a sticky folder on the way, the next another user's")
        << 01777 << 0 << 0755 << learner << none << open << folder;
    QTest::newRow("a sticky folder on the way, the next open to its group")
        << 01777 << 0 << 0775 << 0 << none << open << folder;
    // Made while its folder was open, or with protected hard links off.
    QTest::newRow("a second hard link")
        << 0755 << 0 << 0755 << 0 << u"hard link"_s << int(IniFile::SecondName) << none;
    // The link itself could have been renamed into place.
    QTest::newRow("root's link in a folder everyone may write")
        << 0777 << 0 << 0755 << 0 << u"root's link"_s << open << way;
    QTest::newRow("root's link in a folder only root may write")
        << 0755 << 0 << 0755 << 0 << u"root's link"_s << trusted << none;
}

// A file of root's that no one else may write counts as written by root only
// where no one else could have put it where it stands: every folder on its
// way is one no one else may write (or, on the way, a sticky one holding a
// folder of root's that no one else may write), and it has no second name.
void TestIniTrust::whereTheFileStands()
{
    QFETCH(int, wayMode);
    QFETCH(int, wayOwner);
    QFETCH(int, folderMode);
    QFETCH(int, folderOwner);
    QFETCH(QString, how);
    QFETCH(int, trust);
    QFETCH(QString, openFolder);
    if (geteuid() != 0) QSKIP("only root can give a folder to another user");
    QTemporaryDir base;
    const QString way = base.filePath(u"way"_s), folder = way + u"/folder"_s;
    const QString file = folder + u"/cfg.ini"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(putDatedBack(file, "[Home]\r\nUpdateServer=10.0.0.9\r\n", 3600));
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    QString path = file;
    if (how == u"hard link"_s) {
        QVERIFY(::link(QFile::encodeName(file).constData(),
                       QFile::encodeName(base.filePath(u"second"_s)).constData()) == 0);
    } else if (how == u"root's link"_s) {
        QVERIFY(QFile::link(folder, way + u"/link"_s));
        path = way + u"/link/cfg.ini"_s;
    }
    for (const auto& [dir, mode, owner] :
         {std::tuple{folder, folderMode, folderOwner}, std::tuple{way, wayMode, wayOwner}}) {
        const QByteArray name = QFile::encodeName(dir);
        QVERIFY(::chown(name.constData(), owner, owner) == 0);
        QVERIFY(::chmod(name.constData(), mode) == 0);
    }

    const IniFile read = IniFile::load(path);
    QCOMPARE(read.value("Home", "UpdateServer"), "10.0.0.9");
    QCOMPARE(int(read.trust()), trust);
    // The folder named is a real one (the link's folder); in a sticky one,
    // the folder in it that is not closed.
    const QString named = read.origin().openFolder;
    QCOMPARE(named, openFolder.isEmpty() ? QString() : base.filePath(openFolder));
}

QUILLON_TEST_ENTRY(TestIniTrust, argc, argv)
{
    FaultFs::Prepare();
    TestIniTrust test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_initrust.moc"
