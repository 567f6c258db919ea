#include <QtTest>
#include <functional>

#include "OpenCounter.h"
#include "PlantedFile.h"
#include "TempAppFolder.h"
#include "TestMain.h"
#include "TestQuestion.h"
#include "data/CAesFileUtil.h"
#include "data/CExtractFiles.h"
#include "data/CKM.h"
#include "data/CProgressStore.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"

using namespace Qt::StringLiterals;

namespace {

// One subject with question 1001, made the program's for the life of the
// object; the database of the app folder open when asked.
class OneQuestion {
public:
    explicit OneQuestion(bool database)
    {
        TestQuestion::AddSubject(1, QSize());
        m_tm = TestQuestion::AddRecord(1001);
        if (database) Globals::OpenConnection();
    }
    ~OneQuestion()
    {
        Globals::CloseConnection();
        Globals::FreeCourseModel();
    }
    CTM& tm() { return *m_tm; }

private:
    CTM* m_tm;
};

// What a reader of the row does, and whether it found the file unreadable
// (a lock's file: whether it went on without it).
using Reader = std::function<bool()>;

QStringList traceLines(const TempAppFolder& app)
{
    return Gbk::decode(app.read(u"pf_blue/qvm20261214-101500.txt"_s)).split(u"\r\n"_s);
}

}  // namespace

Q_DECLARE_METATYPE(Reader)

// What a learner can plant in the app folder in place of a file the data layer
// reads: every reader returns at once, takes it as a file that cannot be read,
// and the trace names it. The progress note, asked at each change of question,
// is read once per change of it, and one far beyond any real note is refused.
class TestPlantedFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void readersReturn_data();
    void readersReturn();
    void pendingNoteIsReadOncePerChange();
    void oversizedNoteIsRefused();
};

void TestPlantedFiles::initTestCase()
{
    // A read of a device that never ends fails at once.
    PlantedFile::LimitMemory();
}

void TestPlantedFiles::init()
{
    MsgBox::clear();
}

void TestPlantedFiles::readersReturn_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<PlantedFile::Kind>("kind");
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QString>("traced");

    const Reader course = [] {
        Globals::LoadKMFromXML();
        const bool none = Globals::m_arrKM.isEmpty();
        Globals::FreeCourseModel();
        return none;
    };
    const Reader progress = [] {
        OneQuestion course(false);
        Globals::loadTMStatus();
        return course.tm().m_nStatus == 0;
    };
    const Reader pack = [] {
        QList<FileInfo> list;
        return !CExtractFiles(Globals::m_strAppDir + u"/dat/tmdb/1001.dat"_s).ReadList(list);
    };
    const Reader commonPack = [] {
        CKM km;
        km.LoadFiles();
        return km.m_mapImages.isEmpty();
    };
    const Reader picture = [] {
        return Globals::LoadPictureFile(Globals::DataPath(u"img/bk_title.jpg"_s)).isNull();
    };
    const Reader database = [] {
        Globals::OpenConnection();
        const bool none = !Globals::m_pConnection;
        Globals::CloseConnection();
        return none;
    };
    const Reader methodLog = [] {
        return CProgressStore::SaveMethodStatus(1001, {{1, 1}}).isEmpty();
    };
    // A data tool's file of the data folder.
    const Reader enciphered = [] {
        static const uint8_t key[16] = {1, 2, 3};
        const QString page = Globals::DataPath(u"page.htm"_s);
        return CAesFileUtil::EncryptFile(key, page, page + u".aes"_s) == 0 &&
               CAesFileUtil::DecryptFile(key, page, page + u".plain"_s) == 0 &&
               !QFileInfo::exists(page + u".aes"_s);
    };
    // The lock of the progress files: a save goes on without it, and the
    // progress is kept.
    const Reader progressKept = [] {
        {
            OneQuestion course(false);
            course.tm().m_nStatus = 2;
            Globals::saveTMStatus();
        }
        OneQuestion course(false);
        Globals::loadTMStatus();
        return course.tm().m_nStatus == 2;
    };
    const QString notRegular = u"不是普通文件，未读取"_s;
    const QString large = u"字节，超过上限 67108864 字节，未读取"_s;
    for (const PlantedFile::Kind kind : {PlantedFile::Fifo, PlantedFile::EndlessDevice}) {
        const QString name = QString::fromLatin1(PlantedFile::Name(kind));
        QTest::newRow(qPrintable(u"course file, "_s + name))
            << u"dat/tmdb/0000.dat"_s << kind << course << notRegular;
        QTest::newRow(qPrintable(u"progress file, "_s + name))
            << u"pf_blue/.tm.st"_s << kind << progress << notRegular;
        QTest::newRow(qPrintable(u"pack, "_s + name))
            << u"dat/tmdb/1001.dat"_s << kind << pack << notRegular;
        QTest::newRow(qPrintable(u"picture, "_s + name))
            << u"pf_blue/img/bk_title.jpg"_s << kind << picture << notRegular;
        QTest::newRow(qPrintable(u"database, "_s + name))
            << u"oprecord.db"_s << kind << database << u"打开题库oprecord.mdb失败"_s;
        QTest::newRow(qPrintable(u"enciphered file, "_s + name))
            << u"pf_blue/page.htm"_s << kind << enciphered << notRegular;
        QTest::newRow(qPrintable(u"progress files' lock, "_s + name))
            << u"pf_blue/.pending.lock"_s << kind << progressKept << u"读写学习进度文件未加锁"_s;
    }
    // Nothing lists it as a pack at all.
    QTest::newRow("common pack, FIFO")
        << u"dat/common/menu.dat"_s << PlantedFile::Fifo << commonPack << QString();
    QTest::newRow("database log, FIFO")
        << u"oprecord.db-wal"_s << PlantedFile::Fifo << database << u"打开题库oprecord.mdb失败"_s;
    // Written, not read: the write fails as on a file that cannot be created.
    QTest::newRow("method log, FIFO")
        << u"pf_blue/.method.st"_s << PlantedFile::Fifo << methodLog << QString();
    QTest::newRow("trace log, FIFO")
        << u"pf_blue/qvm20261214-101500.txt"_s << PlantedFile::Fifo << Reader([] {
               Globals::WriteLog(u"lost"_s);
               return true;
           })
        << QString();
    QTest::newRow("course file, 100 MiB")
        << u"dat/tmdb/0000.dat"_s << PlantedFile::Huge << course << large;
    QTest::newRow("progress file, 100 MiB")
        << u"pf_blue/.tm.st"_s << PlantedFile::Huge << progress << large;
}

void TestPlantedFiles::readersReturn()
{
    QFETCH(QString, file);
    QFETCH(PlantedFile::Kind, kind);
    QFETCH(Reader, reader);
    QFETCH(QString, traced);
    TempAppFolder app;
    Globals::StartLog(QString());  // the run's trace, which names the refusals
    QVERIFY(PlantedFile::Make(kind, app.file(file)));

    bool unreadable = false;
    QVERIFY2(PlantedFile::ReturnsWithin([&] { unreadable = reader(); }, {app.file(file)}),
             "the reader waited on the file");
    QVERIFY(unreadable);
    if (!traced.isEmpty()) {
        const QStringList lines = traceLines(app);
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                             [&](const QString& line) { return line.contains(traced); }),
                 qPrintable(lines.join(u'\n')));
    }
}

// The note is asked at each load and at each change of question; it is read
// once, and again only once it changed.
void TestPlantedFiles::pendingNoteIsReadOncePerChange()
{
    TempAppFolder app;
    OneQuestion course(true);
    QVERIFY(Globals::m_pConnection);
    app.put(u"pf_blue/.tm.st"_s, "<tmid:1001><status:2>\r\n");
    const QString note = app.file(u"pf_blue/.pending.st"_s);
    const auto putNote = [&](const QByteArray& text) {
        QFile f(note);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.flush());
        // From an earlier run: its times do not tick while it is read.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-1),
                              QFileDevice::FileModificationTime));
    };
    putNote("<file:.tm.st>\r\n<file:.video.st>\r\n");
    OpenCounter opens(note);
    QVERIFY(opens.ok());

    Globals::loadVideoStatus();
    Globals::loadTMStatus();
    Globals::loadTestStatus();
    QCOMPARE(course.tm().m_nStatus, 2);
    for (int status : {1, 2, 1, 2}) {
        course.tm().m_nStatus = status;
        course.tm().m_bChanged = 1;
        QVERIFY(CProgressStore::SaveTMState(course.tm()));
    }
    QCOMPARE(opens.take(), 1);

    putNote("<file:.video.st>\r\n");
    opens.take();  // the write's own
    Globals::loadTMStatus();
    Globals::loadTestStatus();
    QCOMPARE(opens.take(), 1);
}

// A note far larger than the three lines it can hold is none the program
// wrote: it is refused, traced, and the database's state stands.
void TestPlantedFiles::oversizedNoteIsRefused()
{
    TempAppFolder app;
    Globals::StartLog(QString());
    OneQuestion course(true);
    QVERIFY(Globals::m_pConnection);
    app.put(u"pf_blue/.tm.st"_s, "<tmid:1001><status:2>\r\n");
    QByteArray text;
    while (text.size() <= 64 * 1024) text += "<file:.tm.st>\r\n";
    app.put(u"pf_blue/.pending.st"_s, text);

    Globals::loadTMStatus();
    QCOMPARE(course.tm().m_nStatus, 0);
    const QStringList lines = traceLines(app);
    QVERIFY2(lines.contains(u"%1 有 %2 字节，超过上限 65536 字节，未读取"_s
                                .arg(app.file(u"pf_blue/.pending.st"_s))
                                .arg(text.size())),
             qPrintable(lines.join(u'\n')));
}

QUILLON_TEST_GUILESS_MAIN(TestPlantedFiles)
#include "tst_plantedfiles.moc"
