#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

#include "TempAppFolder.h"
#include "TestCourse.h"
#include "data/CDBImage.h"
#include "data/CDbRow.h"
#include "data/CExtractFiles.h"
#include "data/CKM.h"
#include "data/CProgressDb.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CTestTM.h"
#include "data/CVideo.h"
#include "data/CZhangjie.h"
#include "data/Globals.h"
#include "demodata/CChromePictures.h"
#include "demodata/CCourseWriter.h"
#include "demodata/CDemoGenerator.h"
#include "demodata/CDemoStyle.h"
#include "demodata/CLessonVideo.h"
#include "platform/base/Gbk.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "scripts/CChromeCatalog.h"
#include "scripts/CDescLibrary.h"

using namespace Qt::StringLiterals;

namespace {

struct Store {
    CImageMap map;
    CImageList list;
    ~Store() { CDBImage::FreeStore(map, list); }
};

QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(QDir(root).relativeFilePath(path), f.readAll());
    }
    return files;
}

bool generate(const QString& dir, const QString& resources, QString* error)
{
    CDemoGenerator::Options options;
    options.resources = resources;
    return CDemoGenerator::Generate(dir, options, error);
}

}  // namespace

// The generated app folder as the program meets it: course file, question
// packs, common pictures, database template, settings and videos.
class TestDemoData : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void courseFileLoadsWithoutMessage();
    void everyQuestionPackExtractsAndItsFrameFileParses();
    void commonPacksHoldEveryChromePicture();
    void descriptionsNameOnlyPackedPictures();
    void buttonPicturesKeepTheExactKeyColour();
    void databaseTemplateIsAnSqliteDatabaseWithTheTables();
    void settingsHaveTheirDefaults();
    void resourcesLandInTheDataFolder();
    void lessonVideosAreMotionJpegOfTheirLength();
    void generationIsDeterministic();
    void regeneratingKeepsTheLearnersFiles();

private:
    std::unique_ptr<TempAppFolder> m_folder;
    QTemporaryDir m_resources;
};

void TestDemoData::initTestCase()
{
    m_folder = std::make_unique<TempAppFolder>();
    QString error;
    QDir(m_resources.path()).mkpath(u"css"_s);
    QFile css(m_resources.path() + u"/css/css_list.css"_s);
    QVERIFY(css.open(QIODevice::WriteOnly));
    css.write("td { color: black }\n");
    css.close();
    QVERIFY2(generate(m_folder->path(), m_resources.path(), &error), qPrintable(error));
    MsgBox::clear();
}

void TestDemoData::cleanupTestCase()
{
    TestCourse::FreeModel();
    m_folder.reset();
}

void TestDemoData::courseFileLoadsWithoutMessage()
{
    TestCourse::FreeModel();
    MsgBox::clear();
    Globals::LoadKMFromXML();
    QVERIFY2(MsgBox::recorded().isEmpty(), qPrintable(MsgBox::recorded().value(0).text));
    QVERIFY(!QFile::exists(Globals::LogPath()) ||
            !m_folder->read(QDir(m_folder->path()).relativeFilePath(Globals::LogPath()))
                 .contains(Gbk::encode(u"无法打开"_s)));

    QCOMPARE(Globals::m_arrKM.size(), 1);
    CKM* km = Globals::m_pCurrentKM;
    QVERIFY(km);
    QCOMPARE(km->m_strName, Globals::GetModuleTitle());
    QCOMPARE(km->m_arrZhangjie.size(), CCourseWriter::Chapters().size());
    QCOMPARE(Globals::m_arrTM.size(), 400);
    for (int i = 0; i < Globals::m_arrTM.size(); ++i) {
        const CTM* tm = Globals::m_arrTM[i];
        QCOMPARE(tm->m_nID, 1001 + i);
        QVERIFY2(tm->m_pZSD, qPrintable(QString::number(tm->m_nID)));
        QVERIFY(!tm->m_strTmDesc.isEmpty());
    }
    QCOMPARE(Globals::m_arrTM[2]->m_strTmDesc, CCourseWriter::Requirement(1003));
    QCOMPARE(km->m_arrTest.size(), CCourseWriter::kPapers);
    for (const CTest* paper : km->m_arrTest) {
        QCOMPARE(paper->m_arrTestTM.size(), CCourseWriter::kPaperSize);
        QSet<int> numbers;
        for (const CTestTM* slot : paper->m_arrTestTM) {
            QVERIFY(slot->m_pTM);
            numbers.insert(slot->m_nTmid);
        }
        QCOMPARE(numbers.size(), CCourseWriter::kPaperSize);
    }
    QCOMPARE(km->m_arrVideo.size(), CCourseWriter::Videos().size());
    for (const CVideo* v : km->m_arrVideo) {
        QVERIFY(QFile::exists(m_folder->file(u"dat/video/"_s + v->m_strFileName)));
        QVERIFY(v->m_nLength > 0);
    }
}

void TestDemoData::everyQuestionPackExtractsAndItsFrameFileParses()
{
    static const QRegularExpression figure(uR"(<\(\d+,\d+,\d+\),4,(\d+),(\d+),(\d+),(\d+)>)"_s);
    static const QRegularExpression line(uR"(^\((\d+),(\d+),(\d+)\),(.+)$)"_s);
    MsgBox::clear();
    for (int n = 1001; n <= 1400; ++n) {
        const QString at = QString::number(n);
        Store store;
        CExtractFiles pack(m_folder->file(u"dat/tmdb/%1.dat"_s.arg(n)));
        pack.SetImageStore(&store.map, &store.list);
        QCOMPARE(pack.Extract(), CExtractFiles::Extracted);
        const IniFile ini = IniFile::load(Globals::DataPath(u".course.dat"_s));

        const CQuestionDesc* d = CDescLibrary::find(n);
        const bool steps = d && !d->frameOnly && d->lastStepFrame > 0;
        const int frames = steps ? qMin(d->frameCount(), 30) : 3;
        for (int f = 1; f <= frames; ++f) {
            const QString key = u"backG_%1"_s.arg(f);
            const QString picture = at + u'\\' + ini.value(u"Course"_s, key).toLower();
            QVERIFY2(store.map.contains(picture), qPrintable(at + u' ' + key));
            QCOMPARE(store.map.value(picture)->m_hBitmap.size(), QSize(800, 600));

            const QString focus = ini.value(u"Course"_s, u"focus_%1"_s.arg(f));
            for (auto it = figure.globalMatch(focus); it.hasNext();) {
                const auto m = it.next();
                QVERIFY(m.captured(1).toInt() <= m.captured(3).toInt());
                QVERIFY(m.captured(3).toInt() < 800 && m.captured(4).toInt() < 600);
            }
            int figures = 0;
            for (auto it = figure.globalMatch(focus); it.hasNext(); it.next()) ++figures;
            QCOMPARE(int(focus.count(u'<')), figures);

            int methods = 0;
            if (steps)
                for (const CQuestionDesc::Row& r : d->rows)
                    if (r.frame == f) methods = qMax(methods, r.method);
            QCOMPARE(ini.intValue(u"Course"_s, u"TISHI_%1_LC"_s.arg(f), -1), methods);
            for (int m = 1; m <= methods; ++m) {
                const auto match =
                    line.match(ini.value(u"Course"_s, u"TISHI_%1_LINE_%2"_s.arg(f).arg(m)));
                QVERIFY2(match.hasMatch(), qPrintable(at));
                QVERIFY(!match.captured(4).trimmed().isEmpty());
            }
            const QStringList hint = ini.value(u"Course"_s, u"TISHI_%1"_s.arg(f)).split(u',');
            QCOMPARE(hint.size(), 4);
            if (methods > 0) {
                const QRect r(hint[0].toInt(), hint[1].toInt(), hint[2].toInt(), hint[3].toInt());
                QVERIFY(QRect(0, 0, 800, 600).contains(r));
                QCOMPARE(r.height(), methods * 17 + 25);
            }
        }
        QVERIFY(!ini.contains(u"Course"_s, u"backG_%1"_s.arg(frames + 1)));
    }
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestDemoData::commonPacksHoldEveryChromePicture()
{
    TestCourse::FreeModel();
    MsgBox::clear();
    Globals::LoadKMFromXML();
    CKM* km = Globals::m_pCurrentKM;
    QVERIFY(km);
    for (const QString& name : CChromePictures::Get().Names())
        QVERIFY2(!km->GetImage(name).isNull(), qPrintable(name));
    const QImage finish = km->GetImage(u"menu_smenu\\bk_finish.jpg"_s);
    QCOMPARE(finish.size(), QSize(400, 100));
    // Every folder the description language knows has its pack.
    for (const CChromeCatalog::Class& c : CChromeCatalog::classes())
        QVERIFY2(QFile::exists(m_folder->file(u"dat/common/"_s + c.folder + u".dat"_s)),
                 qPrintable(c.folder));
    // The layout the menus rely on: 18-pixel items, titles one row high.
    QCOMPARE(km->GetImage(u"menu_ruvomain\\btn_01_11_in.jpg"_s).height(), 18);
    QCOMPARE(km->GetImage(u"menu_ruvomain\\btn_07_in.jpg"_s).size(), QSize(88, 19));
    km->ClearLoadedPictures();
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestDemoData::descriptionsNameOnlyPackedPictures()
{
    const QStringList names = CChromePictures::Get().Names();
    auto present = [&](const QString& stem) {
        return names.contains(stem.toLower() + u"_in.jpg"_s) &&
               names.contains(stem.toLower() + u"_out.jpg"_s);
    };
    for (const CQuestionDesc& d : CDescLibrary::all()) {
        for (const CQuestionDesc::Frame& f : d.frames)
            for (const CQuestionDesc::Ref& r : f.blink)
                if (r.isChrome()) QVERIFY2(present(r.chrome.stem), qPrintable(r.chrome.stem));
        for (const CQuestionDesc::Row& r : d.rows)
            if (r.trigger.target.isChrome())
                QVERIFY2(present(r.trigger.target.chrome.stem),
                         qPrintable(r.trigger.target.chrome.stem));
        for (const CQuestionDesc::Widget& w : d.widgets)
            for (const CQuestionDesc::PictureSwap& s : w.pictures)
                QVERIFY2(present(s.stem), qPrintable(s.stem));
    }
}

void TestDemoData::buttonPicturesKeepTheExactKeyColour()
{
    // The key colour must survive encoding exactly, or the button shows a
    // pink rim instead of the face behind it.
    const CChromePictures& chrome = CChromePictures::Get();
    for (const char16_t* stem :
         {u"menu_ruvomain\\btn_01_11", u"gjl_general\\btn_01_07",
          u"gjl_ruvodraw\\btn_draw_03_03_0102", u"gjl_ruvotiantong\\btn_draw_15_0305"}) {
        const QImage out =
            CDBImage::Decode(chrome.Picture(QString::fromUtf16(stem) + u"_out.jpg"_s));
        QVERIFY(!out.isNull());
        QCOMPARE(out.pixel(0, 0) | 0xFF000000, CDemoStyle::kKey);
        int key = 0, other = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                ((out.pixel(x, y) | 0xFF000000) == CDemoStyle::kKey ? key : other)++;
        QVERIFY(key > 0 && other > 0);
    }
}

void TestDemoData::databaseTemplateIsAnSqliteDatabaseWithTheTables()
{
    const QString path = m_folder->file(u"dat/tmdb/0001.dat"_s);
    QVERIFY(m_folder->read(u"dat/tmdb/0001.dat"_s).startsWith("SQLite format 3"));
    CProgressDb db(path);
    QVERIFY(db.Open());
    for (const char* table :
         {"tb_st_tm", "tb_st_tmmethod", "tb_st_test", "tb_st_video", "tb_op_login", "tb_op_tm",
          "tb_op_tm_detail", "tb_op_test", "tb_op_video", "tb_randomtest", "tb_rawdata"}) {
        int rows = -1;
        QVERIFY2(db.Read(u"select count(*) as n from "_s + QLatin1String(table), {},
                         [&](const CDbRow& row) { rows = row.Int(u"n"_s); }),
                 table);
        QCOMPARE(rows, 0);
    }
    db.Close();
}

void TestDemoData::settingsHaveTheirDefaults()
{
    const QString cfg = m_folder->file(u"cfg.ini"_s);
    QCOMPARE(IniFile::readInt(cfg, u"Home"_s, u"CustomerID"_s, -1), 0);
    QCOMPARE(IniFile::readInt(cfg, u"ExerPlay"_s, u"AutoNext"_s, -1), 0);
    QCOMPARE(IniFile::readInt(cfg, u"ExerPlay"_s, u"AutoHelp"_s, -1), 0);
    QCOMPARE(IniFile::readInt(cfg, u"ExerPlay"_s, u"SlideInterval"_s, -1), 5);
    QCOMPARE(IniFile::readInt(cfg, u"Test"_s, u"NeedLogin"_s, -1), 0);
    QCOMPARE(IniFile::readInt(cfg, u"Test"_s, u"ShowHelp"_s, -1), 0);
}

void TestDemoData::resourcesLandInTheDataFolder()
{
    QCOMPARE(m_folder->read(u"pf_blue/css/css_list.css"_s), QByteArray("td { color: black }\n"));
}

void TestDemoData::lessonVideosAreMotionJpegOfTheirLength()
{
    for (const CCourseWriter::Video& v : CCourseWriter::Videos()) {
        const QByteArray avi = m_folder->read(u"dat/video/"_s + v.file);
        QVERIFY(avi.startsWith("RIFF"));
        QCOMPARE(avi.mid(8, 4), QByteArray("AVI "));
        QCOMPARE(qFromLittleEndian<quint32>(avi.constData() + 4), quint32(avi.size() - 8));
        const qsizetype avih = avi.indexOf("avih");
        QVERIFY(avih > 0);
        // Frames at the frame rate make the length the course file gives.
        const quint32 frames = qFromLittleEndian<quint32>(avi.constData() + avih + 8 + 16);
        QCOMPARE(int(frames), v.length * CLessonVideo::kFps);
        QVERIFY(avi.contains("MJPG") && avi.contains("idx1"));
        const qsizetype first = avi.indexOf("00dc");
        QCOMPARE(avi.mid(first + 8, 2), QByteArray("\xFF\xD8"));
    }
}

void TestDemoData::generationIsDeterministic()
{
    QTemporaryDir again;
    QString error;
    QVERIFY2(generate(again.path(), m_resources.path(), &error), qPrintable(error));
    const auto first = snapshot(m_folder->file(u"dat"_s));
    const auto second = snapshot(again.path() + u"/dat"_s);
    QCOMPARE(first.keys(), second.keys());
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        QVERIFY2(it.value() == second.value(it.key()), qPrintable(it.key()));
    QCOMPARE(snapshot(again.path()).value(u"cfg.ini"_s), m_folder->read(u"cfg.ini"_s));
}

void TestDemoData::regeneratingKeepsTheLearnersFiles()
{
    QTemporaryDir dir;
    QString error;
    CDemoGenerator::Options options;
    options.questions = {1001};
    options.videos = false;
    QVERIFY2(CDemoGenerator::Generate(dir.path(), options, &error), qPrintable(error));
    auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.path() + u'/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    put(u"cfg.ini"_s, "[ExerPlay]\r\nAutoNext=1\r\n");
    put(u"oprecord.db"_s, "progress");
    put(u"dat/common/old.dat"_s, "stale");
    QVERIFY2(CDemoGenerator::Generate(dir.path(), options, &error), qPrintable(error));
    const auto files = snapshot(dir.path());
    QCOMPARE(files.value(u"cfg.ini"_s), QByteArray("[ExerPlay]\r\nAutoNext=1\r\n"));
    QCOMPARE(files.value(u"oprecord.db"_s), QByteArray("progress"));
    QVERIFY(!files.contains(u"dat/common/old.dat"_s));
}

QTEST_MAIN(TestDemoData)
#include "tst_demodata.moc"
