/*
 * Checks the image store of a CKM: packs in a temporary dat/common folder, or rows of a course
 * database, go in as raw bytes under lower-case keys, and GetImage decodes one when it is first
 * asked for. The usual path is to create the TempAppFolder, write packs, call LoadFiles and
 * compare keys, pictures and recorded messages. The message list and the Globals pointers outlast
 * a test, so init() clears the list, and a test that assigns such a pointer sets it back to null.
 */
#include <QtTest>

using namespace Qt::StringLiterals;

#include "TempAppFolder.h"
#include "TestCourse.h"
#include "TestMain.h"
#include "data/CKM.h"
#include "data/CPackWriter.h"
#include "data/CProgressDb.h"
#include "data/CVideo.h"
#include "data/Globals.h"
#include "platform/base/MsgBox.h"

namespace {

const QString kListFailed = QStringLiteral("读取文件列表失败，请与技术支持联系！");
const QString kExtractFailed = QStringLiteral("Extra files error .");

// Writes the files as one pack into dat/common, where LoadFiles looks. A failing QVERIFY returns
// from this helper only, so the calling test runs on with the failure recorded.
void writePack(const TempAppFolder& app, const QString& name,
               const QList<std::pair<QString, QByteArray>>& files)
{
    CPackWriter pack;
    for (const auto& [entry, data] : files) pack.AddFile(entry, data);
    QVERIFY(pack.WriteToFile(app.file("dat/common/" + name)));
}

QStringList messages()
{
    QStringList texts;
    for (const MsgBox::Message& message : MsgBox::recorded()) texts << message.text;
    return texts;
}

// Keeps the order of the list, so comparing the keys also checks the order of loading.
QStringList keys(const CKM& km)
{
    QStringList keys;
    for (const CDBImage* image : km.m_arrImages) keys << image->m_strKey;
    return keys;
}

}  // namespace

class TestImageStore : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init() before each test function and each data row, so a message comparison
    // sees that run's messages only.
    void init() { MsgBox::clear(); }

    void getImageFindsAnyCaseAndDecodesOnce();
    void picturesAreReleasedByClearLoadedPictures();
    void replacedImageOrOtherSubjectGivesItsOwnPicture();
    void missingOrUndecodableNameGivesNothing();
    void packsLoadInCaseInsensitiveOrder();
    void failingPacks();
    void noCommonPacks();
    void kmLinesLoadTheCommonPacks();
    void loadPictureFile_data();
    void loadPictureFile();
    void storeAndVideosFromACourseDatabase();
};

void TestImageStore::getImageFindsAnyCaseAndDecodesOnce()
{
    TempAppFolder app;
    // The key is the pack's base name, a backslash and the entry's name, all in lower case:
    // Gjl_Art.dat with BK_Art.jpg gives gjl_art\bk_art.jpg. icon.jpg holds BMP bytes, which shows
    // that the content and not the extension picks the decoder.
    writePack(app, "Gjl_Art.dat",
              {{"BK_Art.jpg", TestCourse::Picture("JPG", 16, 12, Qt::red)},
               {"icon.jpg", TestCourse::Picture("BMP", 3, 2, Qt::blue)}});
    CKM km;
    km.LoadFiles();
    QCOMPARE(keys(km), QStringList({"gjl_art\\bk_art.jpg", "gjl_art\\icon.jpg"}));
    // Loading stores raw bytes; no picture is decoded until it is asked for.
    QCOMPARE(km.LoadedPictureCount(), 0);

    const QImage first = km.GetImage("GJL_ART\\Bk_Art.JPG");
    QCOMPARE(first.size(), QSize(16, 12));
    const QImage second = km.GetImage("gjl_art\\bk_art.jpg");
    // The second request shares the picture the first one decoded.
    QCOMPARE(second.cacheKey(), first.cacheKey());
    QCOMPARE(second.constBits(), first.constBits());
    const QImage bmp = km.GetImage("gjl_art\\ICON.jpg");
    QCOMPARE(bmp.pixel(1, 1), QColor(Qt::blue).rgb());
    QCOMPARE(km.LoadedPictureCount(), 2);
    // The decoded picture is kept in the store's own entry, next to the raw bytes.
    QCOMPARE(km.m_mapImages.value("gjl_art\\bk_art.jpg")->m_hBitmap.cacheKey(), first.cacheKey());
    QVERIFY(messages().isEmpty());
}

void TestImageStore::picturesAreReleasedByClearLoadedPictures()
{
    TempAppFolder app;
    writePack(app, "menu.dat", {{"a.jpg", TestCourse::Picture("BMP", 4, 4, Qt::green)}});
    CKM km;
    km.LoadFiles();
    QList<QImage> handedOut;
    for (int i = 0; i < 3; ++i) handedOut << km.GetImage("menu\\a.jpg");
    // The store holds the picture it handed out ...
    for (const QImage& picture : handedOut) QVERIFY(!picture.isDetached());
    km.ClearLoadedPictures();
    QCOMPARE(km.LoadedPictureCount(), 0);
    // ... until it lets it go; the caller's copies stay usable.
    handedOut.resize(1);
    // Cutting the list to one drops two of the three handles, so isDetached() can be true only if
    // the store has released its own.
    QVERIFY(handedOut[0].isDetached());
    QCOMPARE(handedOut[0].pixel(0, 0), QColor(Qt::green).rgb());
    // The raw images are untouched and decode again.
    const QImage again = km.GetImage("menu\\a.jpg");
    QVERIFY(!again.isNull());
    // A new decode makes new picture data, hence another cache key.
    QVERIFY(again.cacheKey() != handedOut[0].cacheKey());
}

void TestImageStore::replacedImageOrOtherSubjectGivesItsOwnPicture()
{
    TempAppFolder app;
    writePack(app, "menu.dat", {{"a.jpg", TestCourse::Picture("BMP", 4, 4, Qt::green)}});
    CKM one;
    one.LoadFiles();
    writePack(app, "menu.dat", {{"a.jpg", TestCourse::Picture("BMP", 4, 4, Qt::red)}});
    CKM two;
    Globals::m_pCurrentKM = &two;
    two.LoadFiles();
    // The pack on disk is red by now. Green shows that the store decodes the bytes it loaded and
    // does not read the file again.
    const QImage green = one.GetImage("menu\\a.jpg");
    QCOMPARE(green.pixel(0, 0), QColor(Qt::green).rgb());
    // Switching the subject switches the pictures.
    QCOMPARE(CKM::CurrentImage("menu\\a.jpg").pixel(0, 0), QColor(Qt::red).rgb());
    Globals::m_pCurrentKM = &one;
    QCOMPARE(CKM::CurrentImage("menu\\a.jpg").cacheKey(), green.cacheKey());
    // Both subjects are locals of this test, so the global pointer must be cleared before they go.
    Globals::m_pCurrentKM = nullptr;
    // A pack loaded again replaces the image and its decoded picture.
    one.LoadFiles();
    QCOMPARE(one.GetImage("menu\\a.jpg").pixel(0, 0), QColor(Qt::red).rgb());
    // The caller's handle keeps the old picture data alive after the store has replaced its entry.
    QCOMPARE(green.pixel(0, 0), QColor(Qt::green).rgb());
}

void TestImageStore::missingOrUndecodableNameGivesNothing()
{
    TempAppFolder app;
    writePack(app, "menu.dat", {{"broken.jpg", "not a picture"}});
    CKM km;
    km.LoadFiles();
    QCOMPARE(km.m_arrImages.size(), 1);
    QVERIFY(km.GetImage("menu\\missing.jpg").isNull());
    QVERIFY(km.GetImage("menu\\broken.jpg").isNull());
    QVERIFY(km.GetImage("").isNull());
    // A failed decode does not count as a loaded picture, and it raises no message either.
    QCOMPARE(km.LoadedPictureCount(), 0);
    QVERIFY(messages().isEmpty());
}

void TestImageStore::packsLoadInCaseInsensitiveOrder()
{
    TempAppFolder app;
    writePack(app, "b.dat", {{"x.jpg", "b"}});
    writePack(app, "A.DAT", {{"x.jpg", "A"}});
    writePack(app, "c.dat", {{"x.jpg", "c"}});
    writePack(app, "notes.txt", {{"x.jpg", "not a pack"}});
    // Two packs whose names differ only in case share their keys; the later
    // one wins on every machine.
    writePack(app, "dup.dat", {{"x.jpg", "lower"}});
    writePack(app, "Dup.dat", {{"x.jpg", "upper"}});
    CKM km;
    km.LoadFiles();
    // A.DAT is picked up despite its upper-case extension, while notes.txt is passed over.
    QCOMPARE(keys(km), QStringList({"a\\x.jpg", "b\\x.jpg", "c\\x.jpg", "dup\\x.jpg"}));
    // The content "lower" shows that dup.dat was loaded after Dup.dat although it was written
    // first: the names decide the order, not the time of writing.
    QCOMPARE(km.m_mapImages.value("dup\\x.jpg")->m_hData, "lower");
    QCOMPARE(km.m_mapImages.size(), km.m_arrImages.size());
}

void TestImageStore::failingPacks()
{
    TempAppFolder app;
    writePack(app, "a.dat", {{"x.jpg", "a"}});
    CPackWriter tooDeep;
    CPackWriter* folder = &tooDeep;
    // AddFolder returns the writer of the new folder, so the loop puts 40 folders inside each
    // other, deeper than extraction goes.
    for (int i = 0; i < 40; ++i) folder = folder->AddFolder("f");
    folder->AddFile("x.jpg", "deep");
    tooDeep.AddFile("after.jpg", "never reached");
    QVERIFY(tooDeep.WriteToFile(app.file("dat/common/b.dat")));
    writePack(app, "c.dat", {{"x.jpg", "c"}});
    app.put("dat/common/d.dat", "no list at all");
    writePack(app, "e.dat", {{"x.jpg", "e"}});

    CKM km;
    km.LoadFiles();
    // A failed extraction passes over its pack; a failed list stops the loading.
    QCOMPARE(messages(), QStringList({kExtractFailed, kListFailed}));
    // b fails during extraction and leaves nothing, not even after.jpg; c still loads; d has no
    // readable list, so e is not reached.
    QCOMPARE(keys(km), QStringList({"a\\x.jpg", "c\\x.jpg"}));
}

void TestImageStore::noCommonPacks()
{
    TempAppFolder app;
    // A missing folder counts as having no packs: the store stays empty and no message appears.
    QVERIFY(QDir(app.file("dat/common")).removeRecursively());
    CKM km;
    km.LoadFiles();
    QVERIFY(km.m_arrImages.isEmpty());
    QVERIFY(km.GetImage("gjl_art\\bk_art.jpg").isNull());
    QVERIFY(messages().isEmpty());
}

void TestImageStore::kmLinesLoadTheCommonPacks()
{
    TempAppFolder app;
    writePack(app, "menu.dat", {{"a.jpg", "a"}, {"b.jpg", "b"}});
    app.put("dat/tmdb/0000.dat", "<type:km><id:1><name:one>\n<type:km><id:2><name:two>\n");
    Globals::LoadKMFromXML();
    QCOMPARE(Globals::m_arrKM.size(), 2);
    // Every km line loads the packs again into the first subject's store,
    // replacing what the previous line loaded.
    const CKM* first = Globals::m_arrKM[0];
    QCOMPARE(Globals::m_pCurrentKM, first);
    QCOMPARE(keys(*first), QStringList({"menu\\a.jpg", "menu\\b.jpg"}));
    QVERIFY(Globals::m_arrKM[1]->m_arrImages.isEmpty());
    // The subjects are held by Globals and outlast the test, so they are freed here, after the
    // last use of first.
    Globals::FreeCourseModel();
}

void TestImageStore::loadPictureFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::newRow("jpeg") << TestCourse::Picture("JPG", 20, 10, Qt::white) << QSize(20, 10);
    QTest::newRow("bitmap") << TestCourse::Picture("BMP", 7, 3, Qt::black) << QSize(7, 3);
    QTest::newRow("no picture") << QByteArray("text") << QSize();
    // An empty but non-null array makes the test write a file of no bytes; the null array in the
    // next row makes it write no file.
    QTest::newRow("empty file") << QByteArray("") << QSize();
    QTest::newRow("missing file") << QByteArray() << QSize();
}

void TestImageStore::loadPictureFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    TempAppFolder app;
    if (!bytes.isNull()) app.put("pf_blue/images/caption.jpg", bytes);
    const QImage picture = Globals::LoadPictureFile(app.file("pf_blue/images/caption.jpg"));
    // QSize() is invalid, so a row without a size expects a null picture.
    QCOMPARE(picture.isNull(), !size.isValid());
    if (size.isValid()) QCOMPARE(picture.size(), size);
}

void TestImageStore::storeAndVideosFromACourseDatabase()
{
    TempAppFolder app;
    CKM km;
    km.LoadImagesFromDb();  // no course database: nothing happens
    QVERIFY(messages().isEmpty());

    CProgressDb db(app.file("course.db"));
    QVERIFY(db.Open());
    QVERIFY(db.Execute("create table tb_image(f_filename text, f_image blob)"));
    QVERIFY(
        db.Execute("create table tb_video(f_kmid int, f_zjid int, f_length int, f_jifen int, "
                   "f_filename text, f_desc text)"));
    Globals::m_pCourseConnection = &db;
    // The table exists but has no rows, which is reported, whereas having no connection was passed
    // over in silence.
    km.LoadImagesFromDb();
    QCOMPARE(messages(), QStringList{u"数据为空"_s});

    const QByteArray bmp = TestCourse::Picture("BMP", 2, 2, Qt::red);
    QVERIFY(db.Execute("insert into tb_image values(?, ?)", {"Menu\\A.jpg", bmp}));
    // The four numbers differ, so a value taken from the wrong column would show in the checks
    // below.
    QVERIFY(db.Execute("insert into tb_video values(1, 2, 300, 4, 'v.wmv', 'lesson')"));
    km.LoadImagesFromDb();
    km.LoadVideosFromDb();
    Globals::m_pCourseConnection = nullptr;
    // A name from the database is the whole key, put in lower case; no pack name goes before it.
    QCOMPARE(keys(km), QStringList{"menu\\a.jpg"});
    QCOMPARE(km.GetImage("MENU\\a.jpg").size(), QSize(2, 2));
    QCOMPARE(km.m_arrVideo.size(), 1);
    const CVideo* video = km.m_arrVideo[0];
    QCOMPARE(video->m_nZjid, 2);
    QCOMPARE(video->m_nLength, 300);
    QCOMPARE(video->m_strFileName, "v.wmv");
    QCOMPARE(video->m_strDesc, "lesson");
    // The test deletes the videos itself, after the last check that reads them.
    qDeleteAll(km.m_arrVideo);
}

QUILLON_TEST_GUILESS_MAIN(TestImageStore)
#include "tst_imagestore.moc"
