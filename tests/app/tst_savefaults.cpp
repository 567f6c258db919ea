#include <QDir>
#include <QtTest>

#include "AppFixture.h"
#include "ChildProgram.h"
#include "FaultFs.h"
#include "HtmlViewTester.h"
#include "ProgramRunner.h"
#include "RunningQuestion.h"
#include "TestClickScript.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestQuestion.h"
#include "app/CExerDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/base/TextFile.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

namespace {

const QByteArray kCfg =
    "[Home]\r\nCustomerID=2\r\n[ExerPlay]\r\nAutoNext=0\r\nAutoHelp=0\r\nSlideInterval=7\r\n"
    "[Test]\r\nNeedLogin=0\r\nShowHelp=1\r\n";

// The fixture's app folder with the packs of its two questions (1001 of three
// frames, 1002 of two) and a cfg.ini; without a database when asked.
void prepare(const AppFixture& f, bool database)
{
    QVERIFY(TestQuestion::WritePack(f.path(), 1001, TestQuestion::FrameFile({2, 1, 0}),
                                    TestQuestion::Pictures(3)));
    QVERIFY(TestQuestion::WritePack(f.path(), 1002, TestQuestion::FrameFile({1, 0}),
                                    TestQuestion::Pictures(2)));
    f.put("cfg.ini", kCfg);
    // A folder where the database file should be: it cannot be opened.
    if (!database) QDir(f.path()).mkpath("oprecord.db");
}

// The child's steps: each says what went wrong and answers false.
bool step(bool ok, const char* what)
{
    if (!ok) ChildProgram::Say(QByteArray("FAILED: ") + what);
    return ok;
}

// From the home page: the exercise list's start, then real presses through
// question 1001 to its last frame.
bool finishFirstQuestion(CQuillonDlg& main)
{
    CExerDlg* exer = main.m_pExerDlg;
    // Each wait is named, and only guarded against never ending: a loaded
    // machine may take a while to lay out a page or start a question.
    if (!step(HtmlViewTester::click(*main.View(), "ButtonExer"), "start: list button") ||
        !step(TestGuard::Until([&] { return exer->isVisible(); }), "start: list") ||
        !step(HtmlViewTester::waitForLoaded(exer->View()) &&
                  HtmlViewTester::click(*exer->View(), "btnStart"),
              "start: start button") ||
        !step(TestGuard::Until([&] { return currentFrame() == 1; }), "start: frame 1"))
        return false;
    for (int frame = 2; frame <= 3; ++frame) {
        if (!step(Globals::m_pCurrentFrame, "frame shown")) return false;
        QTest::mouseClick(Globals::m_pCurrentFrame, Qt::LeftButton, {},
                          TestClickScript::kMethod1.center());
        if (!step(currentFrame() == frame, "step")) return false;
    }
    // The finish is handled once the press has returned.
    CExerPlayDlg* player = main.m_pExerPlayDlg;
    return step(TestGuard::Until(
                    [&] { return player->m_pCurrentTM && player->m_pCurrentTM->m_nStatus == 1; }),
                "finish");
}

// A click on the player's automatic-advance box.
bool switchAutoNextOn(CQuillonDlg& main)
{
    CExerPlayDlg* player = main.m_pExerPlayDlg;
    return step(HtmlViewTester::clickPage(player, "autonext") &&
                    TestGuard::Until([&] { return player->m_bAutoNext == 1; }),
                "automatic advance");
}

// The states the exercise list shows, opened from the home page.
QList<int> listedStates(CQuillonDlg& main)
{
    QList<int> states;
    CExerDlg* exer = main.m_pExerDlg;
    if (!HtmlViewTester::click(*main.View(), "ButtonExer") ||
        !TestGuard::Until([&] { return exer->isVisible(); }) ||
        !HtmlViewTester::waitForLoaded(exer->View()))
        return states;
    for (const CTM* tm : std::as_const(exer->m_arrShown)) states << tm->m_nStatus;
    return states;
}

// The child's scenarios; each answers its exit code.
//
// "practise": finishes 1001, switches automatic advance on, stops the
// practice when the argument says "stop", then says READY and waits to be
// killed.
//
// "read-only": says the states the exercise list shows ("LISTED: 0 2") and
// finishes 1001.
//
// "links": finishes 1001 and switches automatic advance on; the program then
// closes.
//
// "fault": finishes 1001 and goes on to 1002 (both kept), then writes start
// failing (the argument is the FaultFs kind): automatic advance is switched
// on, 1002 finished and the program closed.
int runChild()
{
    const QString scenario = ChildProgram::Scenario();
    const QString argument = ChildProgram::Argument();
    const int rc = ProgramRunner::Run(ChildProgram::Folder(), [&](CQuillonDlg& main) {
        if (scenario == u"read-only") {
            QByteArray listed = "LISTED:";
            for (const int state : listedStates(main)) listed += ' ' + QByteArray::number(state);
            ChildProgram::Say(listed);
        }
        if (!finishFirstQuestion(main) || scenario == u"read-only") return;
        if (scenario == u"links") {
            switchAutoNextOn(main);
            return;
        }
        if (scenario == u"practise") {
            if (!switchAutoNextOn(main)) return;
            if (argument == u"stop" &&
                !step(HtmlViewTester::click(*main.m_pExerPlayDlg->View(), "ButtonStop") &&
                          TestGuard::Until([&] { return main.m_pExerDlg->isVisible(); }),
                      "stop"))
                return;
            ChildProgram::Say("READY");
            // Until the parent ends it.
            TestGuard::Until([] { return false; });
            return;
        }
        CExerPlayDlg* player = main.m_pExerPlayDlg;
        if (!step(HtmlViewTester::clickPage(player, "ButtonNext") && TestGuard::Until([] {
                      return Globals::m_pCurrentFrameMgr &&
                             Globals::m_pCurrentFrameMgr->m_nNumber == 1002 && currentFrame() == 1;
                  }),
                  "next"))
            return;
        // The page is in before the fault: under a file-size limit the web
        // engine does not finish loading one.
        if (!step(HtmlViewTester::waitForLoaded(player->View()), "page")) return;
        if (!step(FaultFs::FailingWrites::Apply(FaultFs::Kind(argument.toInt()),
                                                ChildProgram::Folder()),
                  "fault"))
            return;
        if (!switchAutoNextOn(main)) return;
        QTest::mouseClick(Globals::m_pCurrentFrame, Qt::LeftButton, {},
                          TestClickScript::kMethod1.center());
        step(TestGuard::Until(
                 [&] { return player->m_pCurrentTM && player->m_pCurrentTM->m_nStatus >= 1; }),
             "second finish");
    });
    ChildProgram::SayMessages();
    return rc;
}

// The state of a question as the program stores it; empty when none is.
QString storedState(const AppFixture& f, bool database, int id = 1001)
{
    if (database)
        return f.rows(u"select f_status from tb_st_tm where f_id = %1"_s.arg(id)).join(u',');
    const QString text = Gbk::decode(f.read("pf_blue/.tm.st"));
    const QString key = u"<tmid:%1><status:"_s.arg(id);
    const qsizetype at = text.indexOf(key);
    return at < 0 ? QString() : text.mid(at + key.size()).section(u'>', 0, 0);
}

// Starts the program on the folder and checks what the learner sees of the
// kept progress: 1001 listed as finished, automatic advance as stored.
void checkProgramStillWorks(const AppFixture& f, int autoNext)
{
    MsgBox::clear();
    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg& main) {
        QCOMPARE(main.m_pExerPlayDlg->m_bAutoNext, autoNext);
        QVERIFY(HtmlViewTester::click(*main.View(), "ButtonExer"));
        CExerDlg* exer = main.m_pExerDlg;
        QVERIFY(TestGuard::Until([&] { return exer->isVisible(); }));
        QVERIFY(HtmlViewTester::waitForLoaded(exer->View()));
        QCOMPARE(exer->m_arrShown.size(), 2);
        QCOMPARE(exer->m_arrShown.first()->m_nStatus, 1);
        QVERIFY(HtmlViewTester::evaluate(exer->View(),
                                         "document.getElementById('tmtable').rows[1].innerHTML")
                    .toString()
                    .contains("img_hr.png"));
    });
    QCOMPARE(rc, 0);
    for (const MsgBox::Message& message : MsgBox::recorded())
        QVERIFY2(message.text.contains("默认语言不是中文"), qPrintable(message.text));
}

}  // namespace

// Progress through faults a learner meets: a run killed outright, and the
// exit save on a disk that is full or a process that may not grow files.
// Each runs the whole program in a child process (this program started again)
// and checks what is on disk afterwards, and that the next start works.
class TestSaveFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void killedRunKeepsWhatWasDone_data();
    void killedRunKeepsWhatWasDone();
    void exitSaveUnderRealFaults_data();
    void exitSaveUnderRealFaults();
    void readOnlyDatabaseIsReadThenFoldedIn_data();
    void readOnlyDatabaseIsReadThenFoldedIn();
    void readOnlyAppFolderNamesFilesAndReasons();
    void fullDiskAtStartStillShowsThePages();
    void linksOfOtherUsersLeadNowhere();
};

void TestSaveFaults::initTestCase()
{
    TestClickScript::Register(1001);
    TestClickScript::Register(1002);
}

void TestSaveFaults::init()
{
    MsgBox::clear();
}

void TestSaveFaults::killedRunKeepsWhatWasDone_data()
{
    QTest::addColumn<bool>("database");
    QTest::addColumn<bool>("stop");
    QTest::newRow("database, killed on the finish panel") << true << false;
    QTest::newRow("text files, killed on the finish panel") << false << false;
    QTest::newRow("database, killed after the stop") << true << true;
}

// SIGKILL after a question was finished and a setting changed: both were
// kept as they happened, not at an exit that never came.
void TestSaveFaults::killedRunKeepsWhatWasDone()
{
    QFETCH(bool, database);
    QFETCH(bool, stop);
    AppFixture f;
    prepare(f, database);

    ChildProgram child("practise", f.path(), stop ? "stop" : "");
    QVERIFY2(child.waitForLine("READY"), qPrintable(child.output() + child.errors()));
    child.kill();
    QVERIFY(child.crashed());

    QCOMPARE(storedState(f, database), "1");
    if (database) {
        // The attempt row was there before too; now the state row agrees.
        QCOMPARE(f.rows("select f_result from tb_op_tm where f_id = 1001").size(), stop ? 1 : 0);
        QVERIFY(!QFileInfo::exists(f.file("pf_blue/.tm.st")));
    }
    const IniFile cfg(f.read("cfg.ini"));
    QCOMPARE(cfg.value("ExerPlay", "AutoNext"), "1");
    QCOMPARE(cfg.value("ExerPlay", "SlideInterval"), "7");
    QCOMPARE(cfg.value("Test", "ShowHelp"), "1");

    checkProgramStillWorks(f, 1);
}

void TestSaveFaults::exitSaveUnderRealFaults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("database");
    QTest::newRow("text files, full disk") << int(FaultFs::FullDisk) << false;
    QTest::newRow("text files, file-size limit") << int(FaultFs::FileSizeLimit) << false;
    QTest::newRow("database, full disk") << int(FaultFs::FullDisk) << true;
    QTest::newRow("database, file-size limit") << int(FaultFs::FileSizeLimit) << true;
}

// Writes fail after a question was finished and kept: the setting changed
// then, the next question finished then and the exit save cannot be kept. The
// stored progress and cfg.ini stay whole, the learner is told once per file
// with the reason, the program ends normally, and once the fault is gone it
// starts with the progress kept.
void TestSaveFaults::exitSaveUnderRealFaults()
{
    QFETCH(int, fault);
    QFETCH(bool, database);
    const auto kind = FaultFs::Kind(fault);
    AppFixture f;
    prepare(f, database);
    FaultFs::FailingWrites writes(kind, f.path(), 8 << 20);
    if (QString why; !writes.ready(&why)) QSKIP(qPrintable(why));

    ChildProgram child("fault", f.path(), QString::number(fault));
    QCOMPARE(child.finish(), 0);
    QVERIFY2(!child.output().contains("FAILED"), child.output().constData());
    writes.Clear();

    // What was kept before the fault is whole; what came after is not there.
    QCOMPARE(storedState(f, database), "1");
    QCOMPARE(storedState(f, database, 1002), database ? "" : "0");
    QCOMPARE(f.read("cfg.ini"), kCfg);

    // Every file that could not be written is named once, with the reason.
    const QString reason = FaultFs::FailingWrites::Reason(kind);
    QMap<QString, QString> files = {{f.file("cfg.ini"), reason},
                                    {f.file("pf_blue/.tm.st"), reason}};
    if (database) {
        files[f.file("oprecord.db")] =
            kind == FaultFs::FullDisk ? u"磁盘空间不足"_s : u"磁盘读写错误"_s;
    } else {
        files[f.file("pf_blue/.video.st")] = reason;
        files[f.file("pf_blue/.test.st")] = reason;
    }
    QString told;
    for (const QString& message : child.messages())
        if (!message.contains("默认语言不是中文")) told += message + u'\n';
    QVERIFY2(told.startsWith(u"设置无法保存，本次的更改没有保留！\n"_s), qPrintable(told));
    QVERIFY2(told.contains(u"学习进度无法保存，本次的更改没有保留！\n"_s), qPrintable(told));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY2(told.count(u"文件："_s + it.key() + u"\n原因："_s + it.value() + u'\n') == 1,
                 qPrintable(it.key() + u'\n' + told));
    QCOMPARE(told.count(u"文件："_s), files.size());

    checkProgramStillWorks(f, 0);
}

void TestSaveFaults::readOnlyDatabaseIsReadThenFoldedIn_data()
{
    QTest::addColumn<bool>("bound");
    // Permissions hold only for a user other than root: the first run is
    // started as "nobody" when the test runs as root.
    QTest::newRow("read-only file") << false;
    QTest::newRow("file bound read-only") << true;
}

// A database that cannot be written is read: the learner sees the stored
// progress, nothing is shown, and the run's progress lands in the text files.
// The next start, with the database writable, shows both runs' progress and
// stores it in the database.
void TestSaveFaults::readOnlyDatabaseIsReadThenFoldedIn()
{
    QFETCH(bool, bound);
    AppFixture f;
    prepare(f, true);
    // The database of an earlier start: 1002 finished.
    Globals::m_strAppDir = f.path();
    Globals::OpenConnection();
    QVERIFY(Globals::m_pConnection);
    QVERIFY(
        Globals::ExecuteSQL("insert into tb_st_tm(f_userid,f_kmid,f_zjid,f_zsdid,f_id,"
                            "f_status) values('default',1,2,2,1002,2)"));
    Globals::CloseConnection();
    const QByteArray before = f.read("oprecord.db");
    std::unique_ptr<FaultFs::ReadOnlyFile> readOnly;
    if (bound) {
        readOnly = std::make_unique<FaultFs::ReadOnlyFile>(f.file("oprecord.db"));
        if (!readOnly->ok()) QSKIP(qPrintable(readOnly->error()));
    } else {
        FaultFs::OpenToAll(f.path());
        QFile::setPermissions(f.file("oprecord.db"),
                              QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }

    {
        ChildProgram child("read-only", f.path(), {},
                           bound ? ChildProgram::SameUser : ChildProgram::Unprivileged);
        const int rc = child.finish();
        if (rc == 77) QSKIP("no unprivileged user to run the program as");
        QCOMPARE(rc, 0);
        QVERIFY2(child.output().contains("LISTED: 0 2\n") && !child.output().contains("FAILED"),
                 child.output().constData());
        for (const QString& message : child.messages())
            QVERIFY2(message.contains("默认语言不是中文"), qPrintable(message));
    }
    QCOMPARE(storedState(f, false), "1");
    QCOMPARE(storedState(f, false, 1002), "2");
    QCOMPARE(f.read("oprecord.db"), before);

    readOnly.reset();
    if (!bound) {
        // The learner's run left its log and shared memory beside the
        // database. Root's run takes no file of another user there (a
        // learner's log could carry rows into a database they may not
        // write): it keeps to the text files until the files are gone.
        Globals::OpenConnection();
        QVERIFY(!Globals::m_pConnection);
        for (const char* beside : {"oprecord.db-wal", "oprecord.db-shm"})
            QVERIFY(QFile::remove(f.file(beside)));
    }
    MsgBox::clear();
    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg& main) {
        QVERIFY(Globals::m_pConnection);
        QCOMPARE(listedStates(main), QList<int>({1, 2}));
    });
    QCOMPARE(rc, 0);
    QCOMPARE(storedState(f, true), "1");
    QCOMPARE(storedState(f, true, 1002), "2");
    QVERIFY(!QFileInfo::exists(f.file("pf_blue/.pending.st")));
}

// An app folder on a read-only disk: every message about a file that cannot be
// written names the file and the reason, progress and settings are told
// about once, and the program still ends normally.
void TestSaveFaults::readOnlyAppFolderNamesFilesAndReasons()
{
    AppFixture f;
    prepare(f, true);
    FaultFs::FailingWrites writes(FaultFs::ReadOnlyDisk, f.path());
    if (QString why; !writes.ready(&why)) QSKIP(qPrintable(why));
    QVERIFY(FaultFs::FailingWrites::Apply(FaultFs::ReadOnlyDisk, f.path()));
    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg&) { QVERIFY(!Globals::m_pConnection); });
    writes.Clear();
    QCOMPARE(rc, 0);

    const QString reason = FaultFs::FailingWrites::Reason(FaultFs::ReadOnlyDisk);
    QStringList told;
    for (const MsgBox::Message& message : MsgBox::recorded())
        if (!message.text.contains("默认语言不是中文")) told << message.text;
    QVERIFY2(told.contains(
                 u"文件创建失败!\n文件：%1\n原因：%2"_s.arg(f.file("pf_blue/.home.htm"), reason)),
             qPrintable(told.join("\n--\n")));
    for (const QString& message : std::as_const(told)) {
        const QStringList lines = message.split(u'\n');
        QVERIFY2(lines.size() >= 3 && lines[1].startsWith(u"文件："_s + f.path()) &&
                     lines[2] == u"原因："_s + reason,
                 qPrintable(message));
    }
    // The progress files are new; cfg.ini already held the settings, so there
    // was nothing to lose.
    const QString all = told.join(u'\n');
    for (const char* file : {"pf_blue/.tm.st", "pf_blue/.video.st", "pf_blue/.test.st"})
        QVERIFY2(all.count(u"文件："_s + f.file(QString::fromLatin1(file)) + u'\n') == 1,
                 qPrintable(all));
    QVERIFY2(!all.contains(f.file("cfg.ini")), qPrintable(all));
}

// The app folder's disk full from the start: no page file can be written.
// The learner is told so once, every page shows from what the program made,
// with its pictures and style sheets, and the program can be used: the lists,
// a question started and stopped, the test page.
void TestSaveFaults::fullDiskAtStartStillShowsThePages()
{
    AppFixture f;
    prepare(f, true);
    // An earlier run's pages are not what shows.
    QFile::remove(f.file("pf_blue/.home.htm"));
    QFile::remove(f.file("pf_blue/.exer.htm"));
    FaultFs::FailingWrites writes(FaultFs::FullDisk, f.path());
    if (QString why; !writes.ready(&why)) QSKIP(qPrintable(why));
    QVERIFY(FaultFs::FailingWrites::Apply(FaultFs::FullDisk, f.path()));
    // The rules of a style sheet the page imports: read only when the page
    // reached it beside its file.
    const auto importedRules = [](HtmlView* view) {
        return HtmlViewTester::evaluate(
                   view,
                   u"Array.from(document.styleSheets).flatMap(s=>Array.from(s.cssRules))"
                   ".filter(r=>r.styleSheet).reduce((n,r)=>n+r.styleSheet.cssRules.length,0)"_s)
            .toInt();
    };
    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg& main) {
        HtmlView* home = main.View();
        QVERIFY(HtmlViewTester::waitForLoaded(home));
        QCOMPARE(home->url(), QUrl::fromLocalFile(f.file("pf_blue/.home.htm")));
        QVERIFY(HtmlViewTester::evaluate(home, u"document.body.innerText"_s)
                    .toString()
                    .contains(u"技术支持"_s));
        QVERIFY(importedRules(home) > 0);
        QVERIFY(finishFirstQuestion(main));
        QVERIFY(HtmlViewTester::clickPage(main.m_pExerPlayDlg, "ButtonStop"));
        CExerDlg* exer = main.m_pExerDlg;
        QVERIFY(TestGuard::Until([&] { return exer->isVisible(); }));
        QVERIFY(HtmlViewTester::waitForLoaded(exer->View()));
        QCOMPARE(HtmlViewTester::evaluate(exer->View(),
                                          u"document.getElementById('tmtable').rows.length"_s)
                     .toInt(),
                 3);
        QVERIFY(importedRules(exer->View()) > 0);
        QVERIFY(HtmlViewTester::waitForLoaded(main.m_pLeftHtmlDlg->View()));
        QVERIFY(HtmlViewTester::evaluate(main.m_pLeftHtmlDlg->View(), u"document.body.innerText"_s)
                    .toString()
                    .contains(u"全部章节"_s));
        QVERIFY(HtmlViewTester::click(*home, "ButtonTest"));
        QVERIFY(TestGuard::Until([&] { return main.m_pExamDlg->isVisible(); }));
        QVERIFY(HtmlViewTester::waitForLoaded(main.m_pExamDlg->View()));
        QVERIFY(HtmlViewTester::evaluate(main.m_pExamDlg->View(),
                                         u"!!document.getElementById('examtable')"_s)
                    .toBool());
    });
    writes.Clear();
    QCOMPARE(rc, 0);

    // One word about the pages; what else is told is the progress that could
    // not be kept.
    QStringList pages;
    for (const MsgBox::Message& message : MsgBox::recorded()) {
        if (message.text.contains("默认语言不是中文") ||
            message.text.contains(u"无法保存，本次的更改没有保留！"_s))
            continue;
        pages << message.text;
    }
    QCOMPARE(pages, QStringList{u"文件创建失败!\n文件：%1\n原因：磁盘空间不足"_s.arg(
                        f.file("pf_blue/.home.htm"))});
}

// An app folder learners can write, run by root: the database, cfg.ini, a
// progress file and the hint-method log are each a link another user planted
// to a file outside. Nothing outside changes and the links stay; settings and
// progress are told about once each as files without permission, and the
// progress goes to the text files.
void TestSaveFaults::linksOfOtherUsersLeadNowhere()
{
    AppFixture f;
    prepare(f, true);
    // An earlier start's database.
    Globals::m_strAppDir = f.path();
    Globals::OpenConnection();
    QVERIFY(Globals::m_pConnection);
    Globals::CloseConnection();
    TempFolder outside;
    QVERIFY(QFile::rename(f.file("oprecord.db"), outside.file("oprecord.db")));
    QVERIFY(QFile::rename(f.file("cfg.ini"), outside.file("cfg.ini")));
    outside.put("tm.st", "<tmid:1002><status:2>\r\n");
    outside.put("method.dat", "outside\r\n");
    QVERIFY(QDir(f.path()).mkpath("pf_blue"));
    const QMap<QString, QString> links = {{"oprecord.db", "oprecord.db"},
                                          {"cfg.ini", "cfg.ini"},
                                          {"pf_blue/.tm.st", "tm.st"},
                                          {"pf_blue/tm1001method.dat", "method.dat"}};
    QString why;
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        if (!FaultFs::PlantLink(outside.file(it.value()), f.file(it.key()), &why))
            QSKIP(qPrintable(why));
    const auto contents = [&] {
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(outside.path()).entryList(QDir::Files | QDir::Hidden))
            files[name] = outside.read(name);
        return files;
    };
    const QMap<QString, QByteArray> before = contents();

    ChildProgram child("links", f.path());
    QCOMPARE(child.finish(), 0);
    QVERIFY2(!child.output().contains("FAILED"), child.output().constData());

    QCOMPARE(contents(), before);
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        QVERIFY2(QFileInfo(f.file(it.key())).isSymLink(), qPrintable(it.key()));
    // Nothing was made in the app folder's place either.
    QVERIFY(!QFileInfo::exists(f.file("oprecord.db-wal")));
    QVERIFY(QFileInfo(f.file("pf_blue/.video.st")).isFile());

    const QString reason = TextFile::reasonText(EACCES);
    QString told;
    for (const QString& message : child.messages())
        if (!message.contains("默认语言不是中文")) told += message + u'\n';
    QVERIFY2(told.contains(u"设置无法保存，本次的更改没有保留！\n"_s), qPrintable(told));
    QVERIFY2(told.contains(u"学习进度无法保存，本次的更改没有保留！\n"_s), qPrintable(told));
    for (const char* file : {"cfg.ini", "pf_blue/.tm.st"})
        QVERIFY2(told.count(u"文件："_s + f.file(QLatin1String(file)) + u"\n原因："_s + reason +
                            u'\n') == 1,
                 qPrintable(told));
    QCOMPARE(told.count(u"文件："_s), 2);
}

QUILLON_TEST_ENTRY(TestSaveFaults, argc, argv)
{
    FaultFs::Prepare();
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    if (!ChildProgram::Scenario().isEmpty()) {
        TestClickScript::Register(1001);
        TestClickScript::Register(1002);
        return runChild();
    }
    TestSaveFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savefaults.moc"
