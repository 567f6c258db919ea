/*
 * Checks the reading and writing of packs, files that hold several others behind one list.
 * CPackWriter or bytes put together by hand make a pack in a temporary folder, Extract() reads the
 * list and then the entries, and the tests compare its result, the recorded messages, the image
 * store and the .course.dat file. A problem in the top list gives ListFailed; one that shows
 * later, inside a folder or in an entry's data, gives ExtractFailed. The helpers at the top
 * overwrite single numbers in a finished pack, so a corrupt pack differs from a good one in a
 * known place.
 */
#include <QtTest>

#include "TempAppFolder.h"
#include "TestCourse.h"
#include "TestMain.h"
#include "data/CExtractFiles.h"
#include "data/CPackWriter.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/TextFile.h"

namespace {

const QString kPackListFailed = QStringLiteral("读取文件列表失败，请与技术支持联系！");
const QString kPackExtractFailed = QStringLiteral("Extra files error .");
const QByteArray kIni = "[Course]\nbackG_1=1001\\01.jpg\nfocus_1=\n";

// Numbers in a pack are four bytes, lowest byte first, on every machine: 21 becomes 15 00 00 00 in
// hex.
QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

quint32 getU32(const QByteArray& bytes, qsizetype pos)
{
    return qFromLittleEndian<quint32>(bytes.constData() + pos);
}

// Overwrites four bytes in place, so positions worked out earlier stay valid. data() detaches the
// array first, which is why a copy made with b = good can be changed while good stays as it was.
void setU32(QByteArray& bytes, qsizetype pos, quint32 value)
{
    qToLittleEndian(value, bytes.data() + pos);
}

// Position of an entry's flags byte in a written pack; its size is 4 bytes
// before it and its offset 8.
qsizetype entryAt(const QByteArray& pack, const QByteArray& name, bool folder)
{
    // Searches for the flags byte, the name and the name's length together; for the file 01.jpg
    // that is 00, the six characters and 06 00 00 00. The search runs from the end because the
    // list comes after the data, so equal bytes in a file's content are not taken for the entry.
    const qsizetype at = pack.lastIndexOf(char(folder ? 0x80 : 0) + name + u32(name.size()));
    Q_ASSERT(at >= 0);
    return at;
}

// An image store a test owns.
struct Store {
    // Both hold pointers to the same images. Pass a Store by reference: a copy would hand those
    // pointers to FreeStore a second time.
    CImageMap map;
    CImageList list;
    ~Store() { CDBImage::FreeStore(map, list); }
    QStringList keys() const
    {
        QStringList keys;
        for (const CDBImage* image : list) keys << image->m_strKey;
        return keys;
    }
};

// Runs a whole extraction into the given store. With raw set, pictures are stored as the bytes
// they are, so a test can use plain text as a picture; without it they are decoded, and bytes that
// are no picture make the extraction fail.
CExtractFiles::Result extract(const QString& path, Store& store, bool raw = true)
{
    CExtractFiles pack(path);
    pack.m_bKeepRaw = raw;
    pack.SetImageStore(&store.map, &store.list);
    return pack.Extract();
}

QStringList packMessages()
{
    QStringList texts;
    for (const MsgBox::Message& message : MsgBox::recorded()) texts << message.text;
    return texts;
}

// frame.ini, 01.jpg, folder sub { 02.jpg, folder inner { 03.jpg } }
QByteArray basePack()
{
    // Two levels of folders give the corruption tests a top list, a nested list and a list inside
    // that one to damage.
    CPackWriter pack;
    pack.AddFile("frame.ini", kIni);
    pack.AddFile("01.jpg", "first picture");
    CPackWriter* sub = pack.AddFolder("sub");
    sub->AddFile("02.jpg", "second picture");
    sub->AddFolder("inner")->AddFile("03.jpg", "third picture");
    return pack.ToBytes();
}

// One list entry, its fields in file order.
QByteArray entry(quint32 offset, quint32 size, quint8 flags, const QByteArray& name)
{
    // The length stands after the name, so a list can be walked backwards from its end. An entry
    // takes 13 bytes plus its name: 4 + 4 + 1 + 5 + 4 = 18 for b.jpg.
    return u32(offset) + u32(size) + char(flags) + name + u32(name.size());
}

}  // namespace

class TestPacks : public QObject {
    Q_OBJECT
private slots:
    void init() { MsgBox::clear(); }

    void flatPackRoundTrips();
    void nestedFoldersRoundTrip();
    void emptyPack();
    void entryKinds_data();
    void entryKinds();
    void decodedPictures();
    void laterImageOfAKeyReplacesTheEarlier();
    void secondFrameFileWins();
    void frameFileThatCannotBeWritten();
    void listFileLimits_data();
    void listFileLimits();
    void writerRefusesBadNames();
    void corruptPacks_data();
    void corruptPacks();
    void folderHoldingItselfEnds();
    void handWrittenPacks_data();
    void handWrittenPacks();
    void entryAboveTheBound_data();
    void entryAboveTheBound();
};

void TestPacks::flatPackRoundTrips()
{
    TempAppFolder app;
    const QByteArray jpeg = TestCourse::Picture("JPG", 8, 6, Qt::red);
    const QString longName = QString(255, u'n') + QStringLiteral(".jpg");  // 259 bytes
    CPackWriter writer;
    QVERIFY(writer.AddFile("Frame.INI", kIni));
    QVERIFY(writer.AddFile("01.jpg", jpeg));
    QVERIFY(writer.AddFile("notes.htm", "<html>"));
    // Names are stored in GBK; reading this one back unchanged covers characters of two bytes.
    QVERIFY(writer.AddFile(u"图片.jpg"_qs, "gbk"));
    QVERIFY(writer.AddFile(longName, "long"));
    const QString path = app.file("dat/tmdb/1001.dat");
    QVERIFY(writer.WriteToFile(path));

    QList<FileInfo> list;
    CExtractFiles pack(path);
    QVERIFY(pack.ReadList(list));
    const QStringList names = {"Frame.INI", "01.jpg", "notes.htm", u"图片.jpg"_qs, longName};
    const QList<QByteArray> data = {kIni, jpeg, "<html>", "gbk", "long"};
    QCOMPARE(list.size(), names.size());
    const QByteArray bytes = app.read("dat/tmdb/1001.dat");
    for (int i = 0; i < list.size(); ++i) {
        QCOMPARE(list[i].m_strName, names[i]);
        QCOMPARE(list[i].m_byFlags, quint8(0));
        // The offsets in the list can be used directly as positions in the file.
        QCOMPARE(bytes.mid(list[i].m_nOffset, list[i].m_nSize), data[i]);
    }

    Store store;
    QCOMPARE(extract(path, store), CExtractFiles::Extracted);
    // Frame.INI and notes.htm are absent: the first goes to .course.dat, the second is skipped
    // without an error.
    QCOMPARE(store.keys(),
             QStringList({"1001\\01.jpg", u"1001\\图片.jpg"_qs, "1001\\" + longName}));
    QCOMPARE(store.map.value("1001\\01.jpg")->m_hData, jpeg);
    // The frame file is written with CR LF line ends, although the pack holds plain LF.
    QCOMPARE(app.read("pf_blue/.course.dat"), QByteArray("[Course]\r\nbackG_1=1001\\01.jpg\r\n"
                                                         "focus_1=\r\n"));
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestPacks::nestedFoldersRoundTrip()
{
    TempAppFolder app;
    const QString oldCwd = QDir::currentPath();
    // A relative output folder resolves against the current folder. Moving that into the temporary
    // folder lets the check at the end look for "notused" there.
    QDir::setCurrent(app.path());

    CPackWriter writer;
    writer.AddFile("a.jpg", "A");
    CPackWriter* sub = writer.AddFolder("Sub");
    sub->AddFile("b.jpg", "B");
    CPackWriter* deeper = sub->AddFolder("Deeper");
    deeper->AddFile("C.JPG", "C");
    deeper->AddFile("d.ini", "[Course]\n");
    writer.AddFile("e.jpg", "E");
    const QString path = app.file("dat/common/Gjl_Art.dat");
    QVERIFY(writer.WriteToFile(path));

    QList<FileInfo> list;
    QVERIFY(CExtractFiles(path).ReadList(list));
    // A folder is one entry of the top list: a.jpg, Sub and e.jpg. Its content is read only during
    // extraction, at the folder's place in the order, so b and c come before e in the store.
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[1].m_strName, "Sub");
    QCOMPARE(list[1].m_byFlags, FileInfo::kFolder);

    Store store;
    QCOMPARE(extract(path, store), CExtractFiles::Extracted);
    // A picture in a folder is keyed by its own name only.
    QCOMPARE(store.keys(),
             QStringList({"gjl_art\\a.jpg", "gjl_art\\b.jpg", "gjl_art\\c.jpg", "gjl_art\\e.jpg"}));
    QCOMPARE(store.map.value("gjl_art\\c.jpg")->m_hData, "C");
    QCOMPARE(app.read("pf_blue/.course.dat"), "[Course]\r\n");
    // Folder entries create nothing on disk.
    QVERIFY(!QFileInfo::exists(app.file("notused")));
    QDir::setCurrent(oldCwd);
}

void TestPacks::emptyPack()
{
    TempAppFolder app;
    const QString path = app.file("dat/tmdb/1002.dat");
    QVERIFY(CPackWriter().WriteToFile(path));
    // The stale entry shows that ReadList clears what the caller's list held before.
    QList<FileInfo> list{FileInfo("stale", 1, 1, 0)};
    QVERIFY(CExtractFiles(path).ReadList(list));
    QVERIFY(list.isEmpty());
    Store store;
    QCOMPARE(extract(path, store), CExtractFiles::Extracted);
    QVERIFY(store.list.isEmpty());
    QVERIFY(!QFile::exists(app.file("pf_blue/.course.dat")));
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestPacks::entryKinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::newRow("frame file in capitals") << "Frame.INI"
                                            << "frame";
    // A name that contains both is a frame file only; it must not reach the image store as well.
    QTest::newRow("both .ini and .jpg") << "shot.ini.jpg"
                                        << "frame";
    QTest::newRow("picture") << "01.jpg"
                             << "picture";
    QTest::newRow("picture in capitals") << "01.JPG"
                                         << "picture";
    // The text .jpg counts anywhere in the name, not just at its end.
    QTest::newRow(".jpg inside the name") << "a.jpg.bak"
                                          << "picture";
    QTest::newRow("bitmap") << "x.bmp"
                            << "skipped";
    QTest::newRow("page") << "help.htm"
                          << "skipped";
}

void TestPacks::entryKinds()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    TempAppFolder app;
    CPackWriter writer;
    writer.AddFile(name, "content\n");
    const QString path = app.file("dat/tmdb/1001.dat");
    QVERIFY(writer.WriteToFile(path));

    Store store;
    QCOMPARE(extract(path, store), CExtractFiles::Extracted);
    // An entry of a skipped kind still leaves the result at Extracted, with neither a .course.dat
    // nor a stored image.
    QCOMPARE(QFile::exists(app.file("pf_blue/.course.dat")), kind == "frame");
    QCOMPARE(store.keys(),
             kind == "picture" ? QStringList{"1001\\" + name.toLower()} : QStringList());
}

void TestPacks::decodedPictures()
{
    TempAppFolder app;
    CPackWriter writer;
    writer.AddFile("01.jpg", TestCourse::Picture("JPG", 8, 6, Qt::red));
    writer.AddFile("02.JPG", TestCourse::Picture("BMP", 5, 4, Qt::blue));
    writer.AddFile("03.jpg", "no picture at all");
    // A valid picture after the broken one: its key must be missing below, since extraction stops
    // at 03.jpg.
    writer.AddFile("04.jpg", TestCourse::Picture("BMP", 5, 4, Qt::green));
    const QString path = app.file("dat/tmdb/1001.dat");
    QVERIFY(writer.WriteToFile(path));

    Store store;
    QCOMPARE(extract(path, store, false), CExtractFiles::ExtractFailed);
    QCOMPARE(packMessages(), QStringList{kPackExtractFailed});
    // What came before the broken picture stays in the store.
    QCOMPARE(store.keys(), QStringList({"1001\\01.jpg", "1001\\02.jpg"}));
    const QImage jpeg = store.map.value("1001\\01.jpg")->m_hBitmap;
    QCOMPARE(jpeg.size(), QSize(8, 6));
    // JPEG changes colours slightly, so the pixel is checked against a range; the bitmap below
    // keeps them exactly.
    QVERIFY(qRed(jpeg.pixel(4, 3)) > 200 && qBlue(jpeg.pixel(4, 3)) < 60);
    const QImage bmp = store.map.value("1001\\02.jpg")->m_hBitmap;
    QCOMPARE(bmp.pixel(2, 2), QColor(Qt::blue).rgb());
    // A decoded entry holds the picture and no raw bytes.
    QVERIFY(store.map.value("1001\\01.jpg")->m_hData.isEmpty());

    // Without a store the decoded pictures go nowhere.
    CPackWriter good;
    good.AddFile("01.jpg", TestCourse::Picture("BMP", 2, 2, Qt::red));
    QVERIFY(good.WriteToFile(path));
    CExtractFiles pack(path);
    QCOMPARE(pack.Extract(), CExtractFiles::Extracted);
}

void TestPacks::laterImageOfAKeyReplacesTheEarlier()
{
    TempAppFolder app;
    CPackWriter writer;
    writer.AddFile("x.jpg", "top");
    // Letter case and the folder both drop out of the key, so this entry and the top one become
    // dup\x.jpg.
    writer.AddFolder("f")->AddFile("X.jpg", "nested");
    const QString path = app.file("dat/common/dup.dat");
    QVERIFY(writer.WriteToFile(path));

    Store store;
    QCOMPARE(extract(path, store), CExtractFiles::Extracted);
    // The second run stores top and then nested again over the existing entry, four images in all
    // for one key.
    QCOMPARE(extract(path, store), CExtractFiles::Extracted);
    // The replaced images were freed: the list holds exactly what the map does.
    QCOMPARE(store.list.size(), 1);
    QCOMPARE(store.map.size(), 1);
    QCOMPARE(store.map.value("dup\\x.jpg")->m_hData, "nested");
}

void TestPacks::secondFrameFileWins()
{
    TempAppFolder app;
    CPackWriter writer;
    writer.AddFile("a.ini", "first\n");
    writer.AddFile("b.ini", "second\n");
    const QString path = app.file("dat/tmdb/1001.dat");
    QVERIFY(writer.WriteToFile(path));
    CExtractFiles pack(path);
    QCOMPARE(pack.Extract(), CExtractFiles::Extracted);
    QCOMPARE(app.read("pf_blue/.course.dat"), "second\r\n");
    // The extractor keeps the same text it wrote, line ends already converted, so a caller can go
    // on without the file.
    QCOMPARE(pack.m_baFrameFile, "second\r\n");
}

void TestPacks::frameFileThatCannotBeWritten()
{
    TempAppFolder app;
    QVERIFY(QDir(app.file("pf_blue")).removeRecursively());
    // A plain file takes the name of the folder, so .course.dat cannot be created below it.
    app.put("pf_blue", "a file where the data folder should be");
    CPackWriter writer;
    writer.AddFile("frame.ini", kIni);
    const QString path = app.file("dat/tmdb/1001.dat");
    QVERIFY(writer.WriteToFile(path));
    // Nothing reads the file back: the question goes on from the frame file
    // read, and the learner is not troubled (a full disk would fail it too).
    Store store;
    CExtractFiles pack(path);
    pack.SetImageStore(&store.map, &store.list);
    QCOMPARE(pack.Extract(), CExtractFiles::Extracted);
    QCOMPARE(pack.m_baFrameFile, TextFile::toCrLf(kIni));
    QCOMPARE(packMessages(), QStringList());
}

void TestPacks::listFileLimits_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("nameBytes");
    QTest::addColumn<bool>("fullReader");
    QTest::addColumn<bool>("tightReader");
    QTest::newRow("100 entries") << 100 << 8 << true << true;
    QTest::newRow("101 entries") << 101 << 8 << true << false;
    QTest::newRow("name of 200 bytes") << 1 << 200 << true << true;
    QTest::newRow("name of 201 bytes") << 1 << 201 << true << false;
}

void TestPacks::listFileLimits()
{
    QFETCH(int, entries);
    QFETCH(int, nameBytes);
    QFETCH(bool, fullReader);
    QFETCH(bool, tightReader);
    TempAppFolder app;
    CPackWriter writer;
    // Padding the number on the left gives names of an exact length that still differ: entry 7 at
    // 8 bytes is xxxxxxx7.
    for (int i = 0; i < entries; ++i)
        QVERIFY(writer.AddFile(QString::number(i).rightJustified(nameBytes, u'x'), "d"));
    const QString path = app.file("dat/common/p.dat");
    QVERIFY(writer.WriteToFile(path));
    QList<FileInfo> list;
    QCOMPARE(CExtractFiles(path).ReadList(list), fullReader);
    // ReadListFile has tighter limits than ReadList: at most 100 entries and names of at most 200
    // bytes.
    QCOMPARE(CExtractFiles(path).ReadListFile(list), tightReader);
    // The list was just filled by ReadList, so a size of 0 shows that a refusal empties it, and a
    // size equal to entries shows that a success replaces it and does not append.
    QCOMPARE(list.size(), tightReader ? entries : 0);
}

void TestPacks::writerRefusesBadNames()
{
    CPackWriter writer;
    QVERIFY(!writer.AddFile("..", "x"));
    QVERIFY(!writer.AddFile("a/b.jpg", "x"));
    QVERIFY(!writer.AddFile("a\\b.jpg", "x"));
    QVERIFY(!writer.AddFile(QString(260, u'a'), "x"));
    // The limit counts encoded bytes, not characters: 130 characters of two bytes make 260, one
    // above the 259 accepted below.
    QVERIFY(!writer.AddFile(QString(130, u'中'), "x"));   // 260 bytes of GBK
    QVERIFY(!writer.AddFile(u"\U0001F600.jpg"_qs, "x"));  // not in GBK
    QVERIFY(!writer.AddFolder("."));
    QVERIFY(writer.AddFile(QString(259, u'a'), "x"));
}

void TestPacks::corruptPacks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");

    const QByteArray good = basePack();
    // A pack ends with 21 bytes of trailer text and 4 of its length, 25 in all. The count lies in
    // the 4 bytes before them and the base in the 4 before that.
    const qsizetype trailerAt = good.size() - 25;
    const qsizetype countAt = trailerAt - 4;
    const qsizetype baseAt = trailerAt - 8;
    const qsizetype pic = entryAt(good, "01.jpg", false);
    const qsizetype sub = entryAt(good, "sub", true);
    const qsizetype inner = entryAt(good, "inner", true);
    // The folder's span runs from its offset for its size. These positions can index the pack
    // because the writer's offsets are used here as file positions.
    const quint32 subStart = getU32(good, sub - 8);
    const quint32 subEnd = subStart + getU32(good, sub - 4);
    const int list = CExtractFiles::ListFailed;
    const int extract = CExtractFiles::ExtractFailed;
    QByteArray b;

    // The unchanged pack must pass, so a failure in a later row comes from the change made there.
    QTest::newRow("intact") << good << int(CExtractFiles::Extracted);
    b = good;
    // The extra byte goes between the text and its length, and the length is raised from 21 to 22
    // to match. The text still counts as equal because it ends at the zero.
    b.insert(trailerAt + 21, '\0');
    setU32(b, b.size() - 4, 22);
    QTest::newRow("trailer ends at a zero byte") << b << int(CExtractFiles::Extracted);

    QTest::newRow("missing file") << QByteArray() << list;
    QTest::newRow("empty file") << QByteArray("") << list;
    QTest::newRow("only the trailer's end") << good.right(10) << list;
    b = good;
    b[trailerAt] = 't';
    QTest::newRow("bad trailer text") << b << list;
    b = good;
    setU32(b, b.size() - 4, 260);
    QTest::newRow("trailer length 260") << b << list;
    b = good;
    // With 22 for 21 bytes of text the start moves one byte forward into the count, so the text no
    // longer matches.
    setU32(b, b.size() - 4, 22);
    QTest::newRow("trailer length off by one") << b << list;
    QTest::newRow("cut short") << good.chopped(1) << list;
    // The list itself is intact, but all data now lies 4 bytes lower than the entries say, so the
    // last one runs into the list.
    QTest::newRow("data cut from the front") << good.mid(4) << list;

    b = good;
    // All bits set is 4294967295 unsigned or -1 signed; neither may pass as a number of entries.
    setU32(b, countAt, 0xFFFFFFFF);
    QTest::newRow("count beyond the file") << b << list;
    b = good;
    setU32(b, baseAt, 0x7FFFFFFF);
    QTest::newRow("base outside the file") << b << list;
    b = good;
    // The offset sits 8 bytes before the flags. This value is -256 when read as signed, so it must
    // be refused both as huge and as negative.
    setU32(b, pic - 8, 0xFFFFFF00);
    QTest::newRow("offset outside the file") << b << list;
    b = good;
    setU32(b, pic - 4, good.size());
    QTest::newRow("size past the end") << b << list;

    {
        CPackWriter writer;
        writer.AddFile(QString(259, u'a'), "x");
        b = writer.ToBytes();
        // The writer refuses a name of 260 bytes, so one of 259 is written and then lengthened by
        // hand: a letter is inserted after the flags byte and the length, now 260 bytes further
        // on, is rewritten.
        const qsizetype at = entryAt(b, QByteArray(259, 'a'), false);
        b.insert(at + 1, 'a');
        setU32(b, at + 1 + 260, 260);
        QTest::newRow("name length 260") << b << list;
    }
    b = good;
    // The name shrinks from three bytes to two, so its length field moves to sub + 3: one flags
    // byte and two dots.
    b.replace(sub + 1, 3, "..");
    setU32(b, sub + 3, 2);
    QTest::newRow("folder named ..") << b << list;
    b = good;
    // The new name has six bytes like 01.jpg, so its length field stays right and only the
    // backslash is wrong.
    b.replace(pic + 1, 6, "0\\.jpg");
    QTest::newRow("name with a backslash") << b << list;

    b = good;
    // One byte more takes the folder past the end of the data and into the top list.
    setU32(b, sub - 4, getU32(good, sub - 4) + 1);
    QTest::newRow("folder running into the list") << b << list;
    b = good;
    // The span from 0 to the trailer ends in the top list's own base and count, so read as a
    // folder it would list itself again.
    setU32(b, sub - 8, 0);
    setU32(b, sub - 4, trailerAt);
    QTest::newRow("folder that contains itself") << b << list;
    b = good;
    // Only the nested list is wrong here. The top list still reads well, so the failure shows
    // during extraction and the expected result changes from list to extract.
    setU32(b, inner - 8, 0);
    setU32(b, inner - 4, subEnd - subStart);
    QTest::newRow("nested folder that contains its parent") << b << extract;
    b = good;
    // A folder has no trailer; its last four bytes are the count of its own list.
    setU32(b, subEnd - 4, 0xFFFFFFFF);
    QTest::newRow("nested count beyond its folder") << b << extract;
    b = good;
    setU32(b, entryAt(good, "03.jpg", false) - 4, good.size());
    QTest::newRow("nested size past the end") << b << extract;
    {
        CPackWriter writer;
        CPackWriter* folder = &writer;
        // Counting from 0 up to and including kMaxDepth makes kMaxDepth + 1 folders, each inside
        // the one before.
        for (int depth = 0; depth <= CExtractFiles::kMaxDepth; ++depth)
            folder = folder->AddFolder(QStringLiteral("f%1").arg(depth));
        folder->AddFile("x.jpg", "x");
        QTest::newRow("folders nested too deep") << writer.ToBytes() << extract;
    }
}

void TestPacks::corruptPacks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    TempAppFolder app;
    const QString path = app.file("dat/common/pack.dat");
    // A null array stands for a missing file, an empty one for a file of no bytes.
    if (!bytes.isNull()) app.put("dat/common/pack.dat", bytes);

    Store store;
    QCOMPARE(int(extract(path, store)), result);
    // A failure is reported exactly once, and the text tells a bad list from a failed extraction.
    const QStringList expected = result == CExtractFiles::ListFailed ? QStringList{kPackListFailed}
                                 : result == CExtractFiles::ExtractFailed
                                     ? QStringList{kPackExtractFailed}
                                     : QStringList();
    QCOMPARE(packMessages(), expected);
    if (result == CExtractFiles::Extracted) {
        QCOMPARE(store.keys(), QStringList({"pack\\01.jpg", "pack\\02.jpg", "pack\\03.jpg"}));
        QCOMPARE(app.read("pf_blue/.course.dat"), TextFile::toCrLf(kIni));
    }
}

void TestPacks::folderHoldingItselfEnds()
{
    // The pack's folder "sub" spans the whole pack, so its nested list is the
    // pack's own list, which holds "sub" again. Handed in without ReadList,
    // extraction still ends.
    TempAppFolder app;
    const QString path = app.file("dat/common/pack.dat");
    QByteArray bytes = basePack();
    const qsizetype sub = entryAt(bytes, "sub", true);
    setU32(bytes, sub - 8, 0);
    // Leaving out the 25 trailer bytes makes the folder end right after a count, as a nested list
    // must.
    setU32(bytes, sub - 4, bytes.size() - 25);
    app.put("dat/common/pack.dat", bytes);
    CExtractFiles pack(path);
    pack.m_bKeepRaw = 1;
    Store store;
    pack.SetImageStore(&store.map, &store.list);
    // FileInfo takes the name, the size, the offset and the flags, in that order. The caller's
    // entry skips the checks ReadList would make, so ExtractAll has to find the problem itself.
    QVERIFY(
        !pack.ExtractAll({FileInfo("sub", bytes.size() - 25, 0, FileInfo::kFolder)}, "notused"));
    // The folder starts 50 bytes before the end of the file and claims 100, so it would run 50
    // bytes past it.
    QVERIFY(
        !pack.ExtractAll({FileInfo("past", 100, bytes.size() - 50, FileInfo::kFolder)}, "notused"));
    // A negative offset in a caller's entry must fail before anything is read.
    QVERIFY(!pack.ExtractAll({FileInfo("a.jpg", 10, -1, 0)}, "notused"));
    QVERIFY(!pack.ExtractAll({FileInfo("a.jpg", 1, 0, 0)}, ""));
}

// Packs laid out by hand from the format, independent of CPackWriter and of the
// reader's constants: data, the entries last to first, base, count, the
// trailer text and its length.
void TestPacks::handWrittenPacks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<QByteArray>>("pictures");
    QTest::addColumn<QByteArray>("frameFile");  // .course.dat as written; null: none

    const QByteArray trailer = QByteArray("This is a file list .") + u32(21);

    // 0: "AAAA", 4: "BB"
    QTest::newRow("flat") << QByteArray(
                                 "AAAA"
                                 "BB") +
                                 entry(4, 2, 0x00, "b.jpg") + entry(0, 4, 0x00, "a.jpg") + u32(0) +
                                 u32(2) + trailer
                          << QStringList{"1001\\a.jpg", "1001\\b.jpg"}
                          << QList<QByteArray>{"AAAA", "BB"} << QByteArray();

    // 0: "A"; 1: folder "sub", 27 bytes: "B", its entry (18 bytes), base 1,
    // count 1; the nested offset is relative to the nested base.
    const QByteArray sub = QByteArray("B") + entry(0, 1, 0x00, "b.jpg") + u32(1) + u32(1);
    // In the folder, base 1 plus offset 0 gives position 1, where the B lies. The top entry covers
    // all 27 bytes: 1 of data, 18 of entry, 4 of base and 4 of count.
    QTest::newRow("nested") << QByteArray("A") + sub + entry(1, 27, 0x80, "sub") +
                                   entry(0, 1, 0x00, "a.jpg") + u32(0) + u32(2) + trailer
                            << QStringList{"1001\\a.jpg", "1001\\b.jpg"}
                            << QList<QByteArray>{"A", "B"} << QByteArray();

    // Data starts after 3 bytes of padding the base skips: 0: the frame
    // file, 22: a picture.
    QTest::newRow("with a frame file")
        << QByteArray(
               "xyz"
               "[Course]\nbackG_1=a\nx=\n"
               "JPG") +
               entry(22, 3, 0x00, "01.JPG") + entry(0, 22, 0x00, "Frame.ini") + u32(3) + u32(2) +
               trailer
        << QStringList{"1001\\01.jpg"} << QList<QByteArray>{"JPG"}
        << QByteArray("[Course]\r\nbackG_1=a\r\nx=\r\n");
}

void TestPacks::handWrittenPacks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, keys);
    QFETCH(QList<QByteArray>, pictures);
    QFETCH(QByteArray, frameFile);
    TempAppFolder app;
    app.put("dat/tmdb/1001.dat", bytes);

    Store store;
    QCOMPARE(extract(app.file("dat/tmdb/1001.dat"), store), CExtractFiles::Extracted);
    QVERIFY(MsgBox::recorded().isEmpty());
    QCOMPARE(store.keys(), keys);
    for (int i = 0; i < keys.size(); ++i) QCOMPARE(store.map.value(keys[i])->m_hData, pictures[i]);
    // A null column means that the pack has no frame file, so .course.dat must not exist.
    if (frameFile.isNull())
        QVERIFY(!QFile::exists(app.file("pf_blue/.course.dat")));
    else
        QCOMPARE(app.read("pf_blue/.course.dat"), frameFile);
}

// A pack entry is copied out whole: one above the bound is refused unread,
// however much the pack holds. The entry's data is a hole of a sparse file.
void TestPacks::entryAboveTheBound_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("result");
    QTest::newRow("at the bound") << CExtractFiles::kMaxEntry << int(CExtractFiles::Extracted);
    // The list is valid and only the entry is too large, so the result is ExtractFailed and not
    // ListFailed.
    QTest::newRow("a byte above it")
        << CExtractFiles::kMaxEntry + 1 << int(CExtractFiles::ExtractFailed);
}

void TestPacks::entryAboveTheBound()
{
    QFETCH(qint64, size);
    QFETCH(int, result);
    TempAppFolder app;
    const QString path = app.file("dat/common/pack.dat");
    app.put("dat/common/pack.dat", {});
    {
        QFile pack(path);
        // resize() makes the hole without writing its bytes, and seek() puts the list straight
        // after it, where the data would end.
        QVERIFY(pack.open(QIODevice::ReadWrite) && pack.resize(size) && pack.seek(size));
        // One entry with offset 0 and base 0 covers the hole from the start of the file up to this
        // list.
        const QByteArray list = entry(0, quint32(size), 0x00, "big.jpg") + u32(0) + u32(1) +
                                QByteArray("This is a file list .") + u32(21);
        QCOMPARE(pack.write(list), list.size());
    }
    Store store;
    QCOMPARE(int(extract(path, store)), result);
    // Raw storing matters here: the bytes of the hole are no picture, yet they are kept at their
    // full size.
    if (result == CExtractFiles::Extracted) {
        QCOMPARE(store.keys(), QStringList{"pack\\big.jpg"});
        QCOMPARE(qint64(store.map.value("pack\\big.jpg")->m_hData.size()), size);
    } else {
        QCOMPARE(packMessages(), QStringList{kPackExtractFailed});
        QVERIFY(store.keys().isEmpty());
    }
}

QUILLON_TEST_GUILESS_MAIN(TestPacks)
#include "tst_packs.moc"
