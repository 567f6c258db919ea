#include <sys/stat.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "AppFixture.h"
#include "FaultFs.h"
#include "LearnerAccounts.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "UpdateCheck.h"
#include "app/CExamDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/CPackWriter.h"
#include "data/CSaveFailure.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/desktop/UrlOpener.h"

// Which update server and download site the main window takes, and from
// which settings file: none without a server or for other customers, none
// from a file another user could have written or put in place, and what it
// writes back keeps them out too.
class TestUpdateSettings : public UpdateCheckTest {
    Q_OBJECT
private slots:
    void initTestCase() { startCase(); }
    void init() { startRow(); }
    void cleanupTestCase() { endCase(); }

    void noCheckWithoutServerOrForOtherCustomers_data();
    void noCheckWithoutServerOrForOtherCustomers();
    void addressesWrittenBack_data();
    void addressesWrittenBack();
    void learnersPackRenamedToTheSettings_data();
    void learnersPackRenamedToTheSettings();
};

void TestUpdateSettings::noCheckWithoutServerOrForOtherCustomers_data()
{
    QTest::addColumn<QByteArray>("cfg");
    QTest::addColumn<bool>("others");  // cfg.ini is another user's (nobody's)
    QTest::addColumn<int>("mode");     // cfg.ini's mode, 0: as written
    const QByteArray server = "UpdateServer=" + serverSetting() + "\r\n";
    QTest::newRow("no setting") << QByteArray("[Home]\r\nCustomerID=0\r\n") << false << 0;
    QTest::newRow("empty setting") << QByteArray("[Home]\r\nUpdateServer=\r\n") << false << 0;
    QTest::newRow("a path in the setting") << "[Home]\r\n" + server.trimmed() + "/x\r\n"
                                           << false << 0;
    QTest::newRow("a user in the setting")
        << QByteArray("[Home]\r\nUpdateServer=me@") + serverSetting() + "\r\n"
        << false << 0;
    QTest::newRow("customer 2") << "[Home]\r\nCustomerID=2\r\n" + server << false << 0;
    // A learner's cfg.ini renamed over the program's in a shared folder.
    QTest::newRow("a server in another user's file") << "[Home]\r\n" + server << true << 0;
    // The program's own, left open so that learners' runs keep their
    // settings: any learner may have rewritten it in place.
    QTest::newRow("a server in a file everyone may write")
        << "[Home]\r\n" + server << false << 0666;
    QTest::newRow("a server in a file its group may write")
        << "[Home]\r\n" + server << false << 0664;
}

void TestUpdateSettings::noCheckWithoutServerOrForOtherCustomers()
{
    QFETCH(QByteArray, cfg);
    QFETCH(bool, others);
    QFETCH(int, mode);
    if (others && geteuid() != 0) QSKIP("only root can give a file to another user");
    QDir(m_fixture->file("update")).removeRecursively();
    delete std::exchange(m_main, nullptr);
    m_fixture->put("cfg.ini", cfg);
    // A file written again keeps its owner and mode: the next test gets one
    // of its own.
    const auto mine = qScopeGuard([this] { QFile::remove(m_fixture->file("cfg.ini")); });
    if (others)
        QCOMPARE(::chown(QFile::encodeName(m_fixture->file("cfg.ini")).constData(), 65534, 65534),
                 0);
    if (mode) QCOMPARE(::chmod(QFile::encodeName(m_fixture->file("cfg.ini")).constData(), mode), 0);
    QFile log(Globals::LogPath());
    const qint64 traced = log.size();
    open(std::nullopt);
    QCOMPARE(m_main->m_bUpdateBusy, 0);
    QTest::qWait(1500);
    QCOMPARE(m_server.connections, 0);
    QVERIFY(!QFileInfo::exists(m_fixture->file("update")));
    QCOMPARE(int(Globals::m_bUpdateReady), 0);
    // Why the settings file was not trusted, traced with the setting left out.
    const QString why = others ? " 属于用户 65534" : mode ? " 组或其他用户可以写入" : "";
    if (!why.isEmpty()) {
        QVERIFY(log.open(QIODevice::ReadOnly) && log.seek(traced));
        const QString trace = Gbk::decode(log.readAll());
        QVERIFY2(trace.contains(m_fixture->file("cfg.ini") + why) && trace.contains("UpdateServer"),
                 qPrintable(trace));
    }
}

namespace {

// What writes cfg.ini back while the program runs.
enum class WriteBack { QuitButton, Checkpoint, ExerciseOption, TestOption };

}  // namespace

void TestUpdateSettings::addressesWrittenBack_data()
{
    QTest::addColumn<int>("owner");      // of cfg.ini, or of the link named so
    QTest::addColumn<bool>("link");      // cfg.ini leads to a file of root's
    QTest::addColumn<int>("writeBack");  // WriteBack
    QTest::addColumn<bool>("addressesTaken");
    const int learner = 1001;
    QTest::newRow("the program's own file, at the quit button")
        << 0 << false << int(WriteBack::QuitButton) << true;
    // A learner's cfg.ini renamed over the program's in a shared folder.
    QTest::newRow("another user's file, at the quit button")
        << learner << false << int(WriteBack::QuitButton) << false;
    QTest::newRow("another user's file, at a checkpoint")
        << learner << false << int(WriteBack::Checkpoint) << false;
    QTest::newRow("another user's file, as an exercise option changes")
        << learner << false << int(WriteBack::ExerciseOption) << false;
    QTest::newRow("another user's file, as a test option changes")
        << learner << false << int(WriteBack::TestOption) << false;
    // A learner's link to a file of root's whose lines they can steer.
    QTest::newRow("another user's link to a file of root's")
        << learner << true << int(WriteBack::QuitButton) << false;
}

// Two runs of the administrator's on a cfg.ini naming an update server and a
// download site: the program writes the file back during the first, which
// makes it the program's own file. Addresses it did not take in the first run
// are not taken in the second either; the learner's other settings stay.
void TestUpdateSettings::addressesWrittenBack()
{
    QFETCH(int, owner);
    QFETCH(bool, link);
    QFETCH(int, writeBack);
    QFETCH(bool, addressesTaken);
    if (owner != 0 && geteuid() != 0) QSKIP("only root can give a file to another user");
    const QString cfgPath = m_fixture->file("cfg.ini");
    const QString rootsFile = m_fixture->file("notes.ini");
    QList<QUrl> opened;
    UrlOpener::setOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    const auto cleanup = qScopeGuard([&] {
        UrlOpener::setOpener({});
        CQuillonApp::Current()->m_pMainWnd = nullptr;
        QFile::remove(cfgPath);
        QFile::remove(rootsFile);
    });
    QDir(m_fixture->file("update")).removeRecursively();
    delete std::exchange(m_main, nullptr);
    QFile::remove(cfgPath);
    const QByteArray site = "http://127.0.0.1:9353/learner-page";
    const QByteArray cfg = "[Home]\r\nCustomerID=1\r\nUpdateServer=" + serverSetting() +
                           "\r\nDownloadUrl=" + site + "\r\n[ExerPlay]\r\nSlideInterval=7\r\n";
    // Readable by all, written by its owner alone.
    const QString file = link ? rootsFile : cfgPath;
    m_fixture->put(QFileInfo(file).fileName(), cfg);
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    if (link) {
        QString why;
        QVERIFY2(FaultFs::PlantLink(rootsFile, cfgPath, &why, owner), qPrintable(why));
    } else {
        QCOMPARE(::chown(QFile::encodeName(cfgPath).constData(), owner, owner), 0);
    }
    CSaveFailure::Reset();

    const auto run = [&](bool first) {
        m_server.requests.clear();
        m_server.connections = 0;
        opened.clear();
        Globals::m_bUpdateReady = 0;
        open(std::nullopt);
        if (addressesTaken) {
            GUARDED_VERIFY(!m_main->m_bUpdateBusy);
            QCOMPARE(m_server.requests.size(), 1);
            QCOMPARE(int(Globals::m_bUpdateReady), 1);
        } else {
            // No address: no request was started.
            QCOMPARE(m_main->m_bUpdateBusy, 0);
            QCOMPARE(m_server.connections, 0);
        }
        QCOMPARE(m_main->OnButtonUpdate(), 0);
        QCOMPARE(opened,
                 addressesTaken ? QList<QUrl>{QUrl(QString::fromLatin1(site))} : QList<QUrl>{});
        MsgBox::clear();
        if (!first) return;

        switch (WriteBack(writeBack)) {
        case WriteBack::QuitButton:
            m_main->repaint();
            QTest::mouseClick(m_main, Qt::LeftButton, {},
                              m_main->mapFromGlobal(m_main->m_rcQuit.center()));
            QVERIFY(!m_main->isVisible());
            break;
        case WriteBack::Checkpoint:
            CQuillonApp::Current()->m_pMainWnd = m_main;
            CQuillonApp::Current()->Checkpoint();
            CQuillonApp::Current()->m_pMainWnd = nullptr;
            break;
        case WriteBack::ExerciseOption:
            m_main->m_pExerPlayDlg->OnAutoNext();
            break;
        case WriteBack::TestOption:
            m_main->m_pExamDlg->OnOptionChange();
            break;
        }
        // Written back as the program's own file; through another user's
        // link nothing is written, and the learner is told so.
        struct stat written;
        QCOMPARE(::lstat(QFile::encodeName(cfgPath).constData(), &written), 0);
        QCOMPARE(S_ISLNK(written.st_mode), link);
        QCOMPARE(int(written.st_uid), link ? owner : 0);
        const IniFile back(m_fixture->read("cfg.ini"));
        QCOMPARE(back.contains("ExerPlay", "AutoNext"), !link);
        QCOMPARE(back.value("ExerPlay", "SlideInterval"), "7");
        QCOMPARE(back.value("Home", "CustomerID"), "1");
        QCOMPARE(MsgBox::recorded().size(), link ? 1 : 0);
        MsgBox::clear();
    };
    run(true);
    if (QTest::currentTestFailed()) return;
    run(false);
}

void TestUpdateSettings::learnersPackRenamedToTheSettings_data()
{
    QTest::addColumn<bool>("group");  // shared by a group as the README says, else by everyone
    QTest::newRow("an app folder everyone may write") << false;
    QTest::newRow("an app folder a group shares, as the README sets it up") << true;
}

// A learner of a shared app folder adds a common pack whose frame file names
// the learner's server and site; the administrator's run writes that frame
// file out as its own (over the learner's own file, whose mode it keeps), and
// the learner renames it to cfg.ini. The administrator's next run asks no
// server and opens no site of the learner's.
void TestUpdateSettings::learnersPackRenamedToTheSettings()
{
    QFETCH(bool, group);
    gid_t shared = 0;
    QString why;
    const std::vector<LearnerAccounts::Account> who = LearnerAccounts::Make(&shared, &why);
    if (who.empty()) QSKIP(qPrintable(why));
    const LearnerAccounts::Account& learner = who[0];

    delete std::exchange(m_main, nullptr);
    AppFixture f;
    f.put("cfg.ini", "[Home]\r\nCustomerID=1\r\n");
    const QByteArray site = "http://127.0.0.1:9353/learner-page";
    const QByteArray lines = "[Home]\r\nUpdateServer=" + serverSetting() +
                             "\r\nDownloadUrl=" + site + "\r\n[Frames]\r\nCount=1\r\n";
    CPackWriter pack;
    QVERIFY(pack.AddFile("course.ini", lines));
    QVERIFY(pack.WriteToFile(f.file("learner.dat")));
    const QByteArray top = QFile::encodeName(f.path());
    if (group) {
        // chgrp -R GROUP DIR; chmod -R g+rwX,o-w DIR; find DIR -type d -exec chmod g+s {} +
        QProcess::execute("chgrp", {"-R", QString::number(shared), f.path()});
        QProcess::execute("chmod", {"-R", "g+rwX,o-w", f.path()});
        QProcess::execute("find", {f.path(), "-type", "d", "-exec", "chmod", "g+s", "{}", "+"});
        QCOMPARE(::chmod(top.constData(), 02775), 0);
    } else {
        FaultFs::OpenToAll(f.path());
    }
    QList<QUrl> opened;
    UrlOpener::setOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    const auto cleanup = qScopeGuard([this] {
        UrlOpener::setOpener({});
        delete std::exchange(m_main, nullptr);
        Globals::m_strAppDir = m_fixture->path();
    });
    Globals::m_strAppDir = f.path();

    // The learner's pack, and a frame file of the learner's own, as they
    // make it again whenever the administrator's run removes it.
    const auto learnerRuns = [&](const QString& program, const QStringList& arguments) {
        QString errors;
        const bool ok = LearnerAccounts::Run(learner, 0022, program, arguments, &errors);
        if (!ok)
            qWarning("%s %s: %s", qPrintable(program), qPrintable(arguments.join(' ')),
                     qPrintable(errors));
        return ok;
    };
    QVERIFY(learnerRuns("cp", {f.file("learner.dat"), f.file("dat/common/zz.dat")}));
    QVERIFY(learnerRuns("touch", {f.file("pf_blue/.course.dat")}));

    // The administrator's run writes the pack's frame file out as root's.
    open(std::nullopt);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(f.file("pf_blue/.course.dat")).constData(), &st), 0);
    QCOMPARE(int(st.st_uid), 0);
    QCOMPARE(int(st.st_mode & 0777), 0644);
    QVERIFY(f.read("pf_blue/.course.dat").contains("UpdateServer="));
    GUARDED_VERIFY(!m_main->m_bUpdateBusy);
    delete std::exchange(m_main, nullptr);

    QVERIFY(learnerRuns("mv", {f.file("pf_blue/.course.dat"), f.file("cfg.ini")}));
    m_server.connections = 0;
    QFile log(Globals::LogPath());
    const qint64 traced = log.size();
    open(std::nullopt);
    // No request was started, no site opened.
    QCOMPARE(m_main->m_bUpdateBusy, 0);
    QCOMPARE(m_main->OnButtonUpdate(), 0);
    QCOMPARE(opened, QList<QUrl>());
    QCOMPARE(m_server.connections, 0);
    QVERIFY(log.open(QIODevice::ReadOnly) && log.seek(traced));
    const QString trace = Gbk::decode(log.readAll());
    QVERIFY2(trace.contains(f.file("cfg.ini") + " 所在路径上的文件夹 " + f.path() +
                            " 其他用户可以改动，未采用其中的 UpdateServer"),
             qPrintable(trace));

    // Kept by the administrator outside the folder the learners share, the
    // addresses are taken: the check asks that server, the upgrade opens
    // that site.
    UpdateServer administrators;
    QTemporaryDir etc;
    const QString system = etc.filePath("quillon.ini");
    const QByteArray ownSite = "http://127.0.0.1:9354/administrator-page";
    QFile own(system);
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("[Home]\r\nUpdateServer=127.0.0.1:" + QByteArray::number(administrators.port()) +
              "\r\nDownloadUrl=" + ownSite + "\r\n");
    own.close();
    CQuillonDlg::SetSystemCfgPathForTest(system);
    const auto realSystemFile = qScopeGuard([] { CQuillonDlg::SetSystemCfgPathForTest({}); });
    open(std::nullopt);
    GUARDED_VERIFY(!m_main->m_bUpdateBusy);
    QCOMPARE(administrators.requests.size(), 1);
    QCOMPARE(int(Globals::m_bUpdateReady), 1);
    QCOMPARE(m_main->OnButtonUpdate(), 0);
    QCOMPARE(opened, QList<QUrl>{QUrl(QString::fromLatin1(ownSite))});
    QCOMPARE(m_server.connections, 0);
}

QUILLON_TEST_ENTRY(TestUpdateSettings, argc, argv)
{
    BehindADesktopProxy();
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestUpdateSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updatesettings.moc"
