#include <unistd.h>
#include <QDateTime>
#include <QtTest>

#include "AppFixture.h"
#include "ChildProgram.h"
#include "HtmlViewTester.h"
#include "PlantedFile.h"
#include "ProgramRunner.h"
#include "RunningQuestion.h"
#include "SwapLoop.h"
#include "TestClickScript.h"
#include "TestCourse.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestQuestion.h"
#include "app/CExerDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CHtmlDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/CExtractFiles.h"
#include "data/CPackWriter.h"
#include "data/Globals.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kReloadRounds = 20;

// Opens the exercise list and writes the home page again, kReloadRounds
// times, each round waiting a while for the pages to load; says CLOSING at
// the end.
void reloadPages(CQuillonDlg& main)
{
    for (int round = 0; round < kReloadRounds; ++round) {
        main.OnButtonExer();
        TestGuard::Until([&] {
            return !main.m_pLeftHtmlDlg->View()->isLoading() &&
                   !main.m_pExerDlg->View()->isLoading();
        });
        main.Refresh();
        TestGuard::Until([&] { return !main.View()->isLoading(); });
    }
    ChildProgram::Say("CLOSING");
}

// The child: says SHOWN once the main window is in, then, when the argument
// holds "question", starts question 1001 from the exercise list and says how
// many frames it has ("FRAMES: 2"), or with "reload" reloads pages
// (reloadPages) once the parent says GO; then it closes the program and says every message shown.
// With "cut:<file>:<bytes>" in the argument, that pack of the app folder is cut to so many bytes
// once it is open, before it is read.
int runPlantedChild()
{
    const QStringList arguments = ChildProgram::Argument().split(u' ');
    const bool question = arguments.contains(u"question"_s);
    const bool reload = arguments.contains(u"reload"_s);
    for (const QString& argument : arguments) {
        const QStringList cut = argument.split(u':');
        if (cut.size() != 3 || cut[0] != u"cut") continue;
        const QByteArray path = QFile::encodeName(ChildProgram::Folder() + u'/' + cut[1]);
        const off_t bytes = cut[2].toLongLong();
        CExtractFiles::setOpenedHookForTest([path, bytes](const QString& strPath) {
            if (QFile::encodeName(strPath) == path && ::truncate(path.constData(), bytes) != 0)
                ChildProgram::Say("FAILED: cut");
        });
    }
    const int rc = ProgramRunner::Run(ChildProgram::Folder(), [&](CQuillonDlg& main) {
        ChildProgram::Say("SHOWN");
        if (reload) {
            // The parent says GO once its swaps have begun.
            QObject lines;
            bool go = false;
            ChildProgram::OnLine(&lines, [&](const QByteArray& line) { go = go || line == "GO"; });
            TestGuard::Until([&] { return go; });
            reloadPages(main);
            return;
        }
        if (!question) return;
        CExerDlg* exer = main.m_pExerDlg;
        if (!HtmlViewTester::click(*main.View(), "ButtonExer") ||
            !TestGuard::Until([&] { return exer->isVisible(); }) ||
            !HtmlViewTester::clickPage(exer, "btnStart")) {
            ChildProgram::Say("FAILED: start");
            return;
        }
        // Its first frame, or the message that no question starts.
        TestGuard::Until([] { return currentFrame() == 1 || !MsgBox::recorded().isEmpty(); });
        const CFrameMgr* run = Globals::m_pCurrentFrameMgr;
        ChildProgram::Say("FRAMES: " + QByteArray::number(run ? run->m_nFrameCount : -1));
    });
    ChildProgram::SayMessages();
    return rc;
}

// Question 1001 of one frame waiting for a click, and a settings file that
// leaves automatic advance off.
void prepareFolder(const AppFixture& f)
{
    QVERIFY(TestQuestion::WritePack(f.path(), 1001, TestQuestion::FrameFile({1, 0}),
                                    TestQuestion::Pictures(2)));
    f.put("cfg.ini", "[ExerPlay]\r\nAutoNext=0\r\n");
}

// The messages the child showed, in order, but for its notice of a system
// language other than Chinese, which depends on the machine.
QStringList toldBy(const ChildProgram& child)
{
    QStringList told;
    for (const QString& message : child.messages())
        if (!message.contains(u"默认语言不是中文"_s)) told << message;
    return told;
}

}  // namespace

// The app folder is shared on lab machines, and an administrator may run the
// program there: something other than a regular file in place of a file the
// program reads (a FIFO, a link to an endless device, a socket, a folder)
// neither holds the start nor the exit. It counts as the file missing or
// unreadable, with that case's message. Each row runs the whole program in a
// child process that must end in time.
class TestPlantedFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startAndExitGoOn_data();
    void startAndExitGoOn();
    void packCutWhileRead_data();
    void packCutWhileRead();
    void styleSheetSwappedWhileRunningLetsTheProgramEnd();
};

void TestPlantedFiles::init()
{
    MsgBox::clear();
}

void TestPlantedFiles::startAndExitGoOn_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<PlantedFile::Kind>("kind");
    QTest::addColumn<bool>("question");
    QTest::addColumn<int>("frames");            // the frames 1001 has once started
    QTest::addColumn<QStringList>("messages");  // what the learner is told, in order

    const QString cfg = u"设置无法保存，本次的更改没有保留！\n文件：%1\n原因："_s;
    QTest::newRow("cfg.ini, FIFO")
        << u"cfg.ini"_s << PlantedFile::Fifo << false << 0
        << QStringList{cfg + u"不是普通文件（而是管道、设备或套接字）"_s};
    QTest::newRow("cfg.ini, link to /dev/zero")
        << u"cfg.ini"_s << PlantedFile::EndlessDevice << false << 0
        << QStringList{cfg + u"不是普通文件（而是管道、设备或套接字）"_s};
    QTest::newRow("cfg.ini, folder") << u"cfg.ini"_s << PlantedFile::Folder << false << 0
                                     << QStringList{cfg + u"同名的文件夹已存在"_s};
    QTest::newRow("course file, FIFO") << u"dat/tmdb/0000.dat"_s << PlantedFile::Fifo << false << 0
                                       << QStringList{u"没有找到指定的科目"_s};
    QTest::newRow("progress note, FIFO")
        << u"pf_blue/.pending.st"_s << PlantedFile::Fifo << true << 2 << QStringList();
    QTest::newRow("progress database, FIFO")
        << u"oprecord.db"_s << PlantedFile::Fifo << true << 2 << QStringList();
    QTest::newRow("caption picture, FIFO")
        << u"pf_blue/img/bk_title.jpg"_s << PlantedFile::Fifo << false << 0 << QStringList();
    QTest::newRow("splash picture, link to /dev/zero")
        << u"pf_blue/img/prepare.bmp"_s << PlantedFile::EndlessDevice << false << 0
        << QStringList();
    QTest::newRow("trace log, FIFO")
        << u"pf_blue/qvm<now>.txt"_s << PlantedFile::Fifo << false << 0 << QStringList();
    QTest::newRow("question pack, FIFO") << u"dat/tmdb/1001.dat"_s << PlantedFile::Fifo << true << 0
                                         << QStringList{u"读取文件列表失败，请与技术支持联系！"_s};
    QTest::newRow("question pack, socket")
        << u"dat/tmdb/1001.dat"_s << PlantedFile::Socket << true << 0
        << QStringList{u"读取文件列表失败，请与技术支持联系！"_s};
    // No question starts without the player's page: the list is back.
    QTest::newRow("player page, FIFO")
        << u"pf_blue/exerplay.htm"_s << PlantedFile::Fifo << true << -1
        << QStringList{
               u"读取exerplay.htm失败，请与技术支持联系！\n文件：%1\n原因："_s
               u"不是普通文件（而是管道、设备或套接字）"_s};
}

void TestPlantedFiles::startAndExitGoOn()
{
    QFETCH(QString, file);
    QFETCH(PlantedFile::Kind, kind);
    QFETCH(bool, question);
    QFETCH(int, frames);
    QFETCH(QStringList, messages);
    AppFixture f;
    prepareFolder(f);
    QStringList planted;
    if (file.contains(u"<now>"_s)) {
        // The trace log is named after the second the program starts in.
        const QDateTime now = QDateTime::currentDateTime();
        for (int s = 0; s < 90; ++s)
            planted << f.file(
                QString(file).replace(u"<now>"_s, now.addSecs(s).toString(u"yyyyMMdd-HHmmss"_s)));
    } else {
        planted << f.file(file);
    }
    for (const QString& path : std::as_const(planted)) QVERIFY(PlantedFile::Make(kind, path));

    ChildProgram child("start", f.path(), question ? u"question"_s : QString());
    const int rc = child.finish();
    QVERIFY2(rc == 0, qPrintable(u"the program did not end by itself (%1)\n"_s.arg(rc) +
                                 QString::fromUtf8(child.output()) + child.errors()));
    QVERIFY2(child.output().contains("SHOWN\n"), child.output().constData());
    if (question)
        QVERIFY2(child.output().contains("FRAMES: " + QByteArray::number(frames) + '\n'),
                 child.output().constData());
    for (QString& message : messages) message.replace(u"%1"_s, f.file(file));
    QCOMPARE(toldBy(child), messages);
}

void TestPlantedFiles::packCutWhileRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("bytes");  // what is left of the pack
    QTest::addColumn<bool>("question");
    const QString common = u"dat/common/gjl_common.dat"_s;
    const QString question = u"dat/tmdb/1001.dat"_s;
    QTest::newRow("common pack, cut to 64 bytes") << common << qint64(64) << false;
    QTest::newRow("common pack, cut to nothing") << common << qint64(0) << false;
    QTest::newRow("question pack, cut to 64 bytes") << question << qint64(64) << true;
    QTest::newRow("question pack, cut in half") << question << qint64(-1) << true;
}

// Another user (or an administrator copying new course data over the old)
// cuts a pack while the program reads it: the pack counts as corrupt, with
// its message, and the program goes on.
void TestPlantedFiles::packCutWhileRead()
{
    QFETCH(QString, file);
    QFETCH(qint64, bytes);
    QFETCH(bool, question);
    AppFixture f;
    prepareFolder(f);
    // Packs of many pages, so that a cut takes whole pages away from a
    // mapping.
    const QByteArray filler(256 * 1024, 'x');
    CPackWriter common;
    QVERIFY(common.AddFile(u"bk_title.jpg"_s, TestCourse::Picture("JPG", 40, 30, Qt::blue)));
    QVERIFY(common.AddFile(u"notes.txt"_s, filler));
    QVERIFY(common.WriteToFile(f.file(u"dat/common/gjl_common.dat"_s)));
    CPackWriter pack;
    QVERIFY(pack.AddFile(u"notes.txt"_s, filler));
    QVERIFY(pack.AddFile(u"course.ini"_s, TestQuestion::FrameFile({1, 0})));
    for (const QString& name : TestQuestion::Pictures(2))
        QVERIFY(pack.AddFile(name, TestCourse::Picture("JPG", 800, 600, Qt::white)));
    QVERIFY(pack.WriteToFile(f.file(u"dat/tmdb/1001.dat"_s)));
    if (bytes < 0) bytes = QFileInfo(f.file(file)).size() / 2;

    ChildProgram child(
        "start", f.path(),
        u"%1 cut:%2:%3"_s.arg(question ? u"question"_s : QString(), file).arg(bytes));
    const int rc = child.finish();
    QVERIFY2(!child.crashed(),
             qPrintable(u"the program died of signal %1\n"_s.arg(child.signal()) + child.errors()));
    QVERIFY2(rc == 0, qPrintable(u"the program did not end by itself (%1)\n"_s.arg(rc) +
                                 QString::fromUtf8(child.output()) + child.errors()));
    QVERIFY2(child.output().contains("SHOWN\n"), child.output().constData());
    QVERIFY2(!child.output().contains("FAILED"), child.output().constData());
    if (question) QVERIFY2(child.output().contains("FRAMES: 0\n"), child.output().constData());
    QCOMPARE(toldBy(child), QStringList{CExtractFiles::ListFailedText()});
}

// The style sheet of the home page and the exercise list exchanged with a
// FIFO again and again while those pages load: the close still ends the
// program (one that waited in the FIFO's open would wait until the guard).
void TestPlantedFiles::styleSheetSwappedWhileRunningLetsTheProgramEnd()
{
    AppFixture f;
    prepareFolder(f);
    const QString sheet = f.file(u"pf_blue/css/css.css"_s);
    const QString fifo = f.file(u"pf_blue/css/css.fifo"_s);
    QVERIFY(PlantedFile::Make(PlantedFile::Fifo, fifo));

    ChildProgram child("start", f.path(), u"reload"_s);
    QVERIFY2(child.waitForLine("SHOWN"), child.output().constData());
    int rc = -1;
    {
        SwapLoop swap(sheet, fifo);
        GUARDED_VERIFY(swap.swaps() > 0);
        child.tell("GO");
        QVERIFY2(child.waitForLine("CLOSING"), child.output().constData());
        rc = child.finish();
    }
    QVERIFY2(rc == 0, qPrintable(u"the program did not end by itself (%1)\n"_s.arg(rc) +
                                 QString::fromUtf8(child.output()) + child.errors()));
    QCOMPARE(toldBy(child), QStringList());
}

QUILLON_TEST_ENTRY(TestPlantedFiles, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    if (!ChildProgram::Scenario().isEmpty()) {
        TestClickScript::Register(1001);
        return runPlantedChild();
    }
    TestPlantedFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_plantedfiles.moc"
