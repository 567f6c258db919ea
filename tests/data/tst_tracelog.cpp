#include <QtTest>
#include <memory>

#include "ChildProgram.h"
#include "PlantedFile.h"
#include "TempAppFolder.h"
#include "TestMain.h"
#include "data/CAppSession.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"

using namespace Qt::StringLiterals;

class TestTraceLog : public QObject {
    Q_OBJECT
private slots:
    void entriesAreExactBytes();
    void nullTextWritesNoEntry();
    void secondRunOfTheSameSecondHasALogOfItsOwn_data();
    void secondRunOfTheSameSecondHasALogOfItsOwn();
    void runsStartedTogether();
    void longEntryIsCut();
    void missingFolderIsSilent();
};

void TestTraceLog::entriesAreExactBytes()
{
    TempAppFolder app(QStringLiteral("qvm20261214-101500"));
    Globals::StartLog(QStringLiteral("CQuillonApp::CQuillonApp exited ok!"));
    Globals::WriteLog(QString::fromUtf8("打开数据库失败"));
    Globals::WriteLog(QString());
    Globals::WriteLog(QStringLiteral(""));

    QCOMPARE(Globals::LogPath(), app.file("pf_blue/qvm20261214-101500.txt"));
    QCOMPARE(app.read("pf_blue/qvm20261214-101500.txt"),
             QByteArray("CQuillonApp::CQuillonApp exited ok!\r\n") +
                 Gbk::encode(u"打开数据库失败") + "\r\n\r\n");
}

void TestTraceLog::nullTextWritesNoEntry()
{
    TempAppFolder app;
    Globals::StartLog(QString());
    QVERIFY(QFile::exists(Globals::LogPath()));
    QCOMPARE(app.read("pf_blue/qvm20261214-101500.txt"), QByteArray());
}

void TestTraceLog::secondRunOfTheSameSecondHasALogOfItsOwn_data()
{
    QTest::addColumn<QStringList>("taken");  // the seconds whose names are taken
    QTest::addColumn<QString>("what");       // by what: a log, a FIFO, a folder
    QTest::addColumn<QString>("session");    // the id the run takes
    QTest::newRow("a first run's log")
        << QStringList{u"101500"_s} << u"log"_s << u"qvm20261214-101501"_s;
    QTest::newRow("three runs' logs") << QStringList{u"101500"_s, u"101501"_s, u"101502"_s}
                                      << u"log"_s << u"qvm20261214-101503"_s;
    QTest::newRow("a FIFO") << QStringList{u"101500"_s} << u"FIFO"_s << u"qvm20261214-101501"_s;
    QTest::newRow("a folder") << QStringList{u"101500"_s} << u"folder"_s << u"qvm20261214-101501"_s;
    // Across midnight, as the id reads.
    QTest::newRow("the last second of a day")
        << QStringList{u"235959"_s} << u"log"_s << u"qvm20261215-000000"_s;
}

// A run started in a second whose trace file stands already (another run's,
// started in the same second, or a clock set back) takes the id of the next
// second that has none: its own session and its own trace, the other's left
// as it was.
void TestTraceLog::secondRunOfTheSameSecondHasALogOfItsOwn()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, what);
    QFETCH(QString, session);
    TempAppFolder app(u"qvm20261214-"_s + taken.first());
    for (const QString& second : taken) {
        const QString name = u"pf_blue/qvm20261214-%1.txt"_s.arg(second);
        if (what == u"log"_s)
            app.put(name, "first run\r\n");
        else
            QVERIFY(PlantedFile::Make(what == u"FIFO"_s ? PlantedFile::Fifo : PlantedFile::Folder,
                                      app.file(name)));
    }
    Globals::StartLog(u"second run"_s);
    QCOMPARE(app.session().m_strSessionID, session);
    QCOMPARE(Globals::LogPath(), app.file(u"pf_blue/"_s + session + u".txt"_s));
    Globals::WriteLog(u"its own"_s);
    QCOMPARE(app.read(u"pf_blue/"_s + session + u".txt"_s), "second run\r\nits own\r\n");
    if (what == u"log"_s) {
        for (const QString& second : taken)
            QCOMPARE(app.read(u"pf_blue/qvm20261214-%1.txt"_s.arg(second)), "first run\r\n");
    }
}

// Runs started at one moment in one second, each a process of its own: each
// has a session and a trace file of its own.
void TestTraceLog::runsStartedTogether()
{
    constexpr int kRuns = 4;
    TempAppFolder app;
    std::vector<std::unique_ptr<ChildProgram>> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(std::make_unique<ChildProgram>(u"start"_s, app.path(), QString::number(i)));
    for (auto& run : runs) QVERIFY(run->waitForLine("READY"));
    for (auto& run : runs) run->tell("GO");
    QSet<QString> sessions;
    for (int i = 0; i < kRuns; ++i) {
        QCOMPARE(runs[i]->finish(), 0);
        const QByteArray said = runs[i]->waitForLineStarting("SESSION ");
        const QString session = QString::fromLatin1(said.mid(8));
        sessions << session;
        QCOMPARE(app.read(u"pf_blue/"_s + session + u".txt"_s),
                 "run " + QByteArray::number(i) + "\r\n");
    }
    QCOMPARE(sessions.size(), kRuns);
}

void TestTraceLog::longEntryIsCut()
{
    TempAppFolder app;
    Globals::StartLog(QString(2045, u'a'));
    Globals::WriteLog(QString(1022, u'中') + QStringLiteral("xyz"));  // 2047 bytes of GBK
    const QByteArray log = app.read("pf_blue/qvm20261214-101500.txt");
    const QList<QByteArray> lines = log.split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QByteArray(2045, 'a') + '\r');
    QCOMPARE(lines[1], Gbk::encode(QString(1022, u'中') + u'x') + '\r');
}

void TestTraceLog::missingFolderIsSilent()
{
    TempAppFolder app;
    QVERIFY(QDir(app.file("pf_blue")).removeRecursively());
    Globals::StartLog(QStringLiteral("lost"));
    Globals::WriteLog(QStringLiteral("lost too"));
    QVERIFY(!QFile::exists(app.file("pf_blue/qvm20261214-101500.txt")));
}

// A run's start of its trace log, in a process of its own: once the test
// says GO, in the second every run has.
int startLog()
{
    TempAppFolder app;
    Globals::m_strAppDir = ChildProgram::Folder();
    ChildProgram::Say("READY");
    char line[16];
    if (!fgets(line, sizeof line, stdin)) return 1;
    Globals::StartLog(u"run "_s + ChildProgram::Argument());
    ChildProgram::Say("SESSION " + app.session().m_strSessionID.toLatin1());
    return 0;
}

QUILLON_TEST_ENTRY(TestTraceLog, argc, argv)
{
    if (ChildProgram::Scenario() == u"start"_s) return startLog();
    QUILLON_TEST_MAIN_BODY(TestTraceLog, QTEST_QAPP_SETUP(QCoreApplication))
}
#include "tst_tracelog.moc"
