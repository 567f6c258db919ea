#include <QtTest>

#include "TempAppFolder.h"
#include "TestMain.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"

class TestTraceLog : public QObject {
    Q_OBJECT
private slots:
    void entriesAreExactBytes();
    void nullTextWritesNoEntry();
    void secondRunOfTheSameSecondAppends();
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

void TestTraceLog::secondRunOfTheSameSecondAppends()
{
    TempAppFolder app;
    app.put("pf_blue/qvm20261214-101500.txt", "first run\r\n");
    Globals::StartLog(QStringLiteral("second run"));
    QCOMPARE(app.read("pf_blue/qvm20261214-101500.txt"), QByteArray("first run\r\nsecond run\r\n"));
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

QUILLON_TEST_APPLESS_MAIN(TestTraceLog)
#include "tst_tracelog.moc"
