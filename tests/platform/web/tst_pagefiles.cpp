#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

#include "HtmlViewTester.h"
#include "PlantedFile.h"
#include "SwapLoop.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "platform/base/Spin.h"
#include "platform/web/HtmlView.h"
#include "platform/web/LocalPageScheme.h"
#include "platform/web/PageFileReply.h"

// Pages come from a data folder that others can write. Something other than a
// regular file in place of a page, its style sheet or its picture neither
// holds the web engine (a FIFO would keep one of its threads in the open for
// good, and the program's exit waiting for it) nor is read for ever: the page
// loads without it, and a page that is none ends its load as failed.
class TestPageFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void pageLoadsWithoutIt_data();
    void pageLoadsWithoutIt();
    void pageThatIsNoneEndsItsLoad_data();
    void pageThatIsNoneEndsItsLoad();
    void pageFilesReachThePage_data();
    void pageFilesReachThePage();
    void fileSwappedWhileLoadingHoldsNoThread_data();
    void fileSwappedWhileLoadingHoldsNoThread();
    void largeFilesComeWhole_data();
    void largeFilesComeWhole();
    void replyReadAsTheEngineDoes_data();
    void replyReadAsTheEngineDoes();
    void rangesComeAsAsked_data();
    void rangesComeAsAsked();

private:
    void make(PlantedFile::Kind kind, const QString& path);
    // n bytes of a pattern where every offset of a large file differs from
    // its neighbours and from the same offset of the pieces around it.
    static QByteArray patterned(qint64 n);
    // Shows in view a page of a folder of its own (makePage) beside the file
    // `name` holding bytes.
    static bool showPageBeside(const QString& folder, const QString& name, const QByteArray& bytes,
                               HtmlView& view);
    static bool makePage(const QString& folder, const QByteArray& page);
    static bool fifoHasReader(const QString& path);
    QTemporaryDir m_dir;
    QStringList m_fifos;
};

void TestPageFiles::make(PlantedFile::Kind kind, const QString& path)
{
    QVERIFY(PlantedFile::Make(kind, path));
    if (kind == PlantedFile::Fifo) m_fifos << path;
}

// A page of its own folder, page.htm, beside its style sheet css/page.css
// (red text) and its picture img/bg.png (4 by 4).
bool TestPageFiles::makePage(const QString& folder, const QByteArray& page)
{
    const auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder + u'/' + name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    return QDir().mkpath(folder + "/css") && QDir().mkpath(folder + "/img") &&
           put("page.htm", page) && put("css/page.css", "p { color: red }") &&
           picture.save(folder + "/img/bg.png");
}

void TestPageFiles::initTestCase()
{
    LocalPageScheme::setFolder([this] { return m_dir.path(); });
}

// An engine that opened a FIFO after all is let go, so that a failing test
// still ends.
void TestPageFiles::cleanup()
{
    for (const QString& fifo : std::as_const(m_fifos)) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
}

void TestPageFiles::pageLoadsWithoutIt_data()
{
    QTest::addColumn<PlantedFile::Kind>("kind");
    QTest::newRow("FIFO") << PlantedFile::Fifo;
    QTest::newRow("link to /dev/zero") << PlantedFile::EndlessDevice;
    QTest::newRow("socket") << PlantedFile::Socket;
    QTest::newRow("folder") << PlantedFile::Folder;
}

void TestPageFiles::pageLoadsWithoutIt()
{
    QFETCH(PlantedFile::Kind, kind);
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    QFile page(folder + "/page.htm");
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write(
        "<html><head><link rel=\"stylesheet\" href=\"css/page.css\"></head>"
        "<body><p id=\"t\">text</p><img id=\"i\" src=\"img/bg.png\"></body></html>");
    page.close();
    make(kind, folder + "/css/page.css");
    make(kind, folder + "/img/bg.png");

    HtmlView view;
    view.resize(400, 300);
    view.show();
    view.navigate(page.fileName());
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QCOMPARE(HtmlViewTester::evaluate(view, "document.getElementById('t').innerText").toString(),
             "text");
    QCOMPARE(HtmlViewTester::evaluate(view, "document.getElementById('i').naturalWidth").toInt(),
             0);
}

void TestPageFiles::pageThatIsNoneEndsItsLoad_data()
{
    pageLoadsWithoutIt_data();
}

void TestPageFiles::pageThatIsNoneEndsItsLoad()
{
    QFETCH(PlantedFile::Kind, kind);
    const QString path =
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + "/other.htm");
    make(kind, path);

    HtmlView view;
    view.resize(400, 300);
    view.show();
    bool finished = false, ok = true;
    connect(&view, &HtmlView::loadFinished, &view, [&](bool success) {
        finished = true;
        ok = success;
    });
    view.navigate(path);
    QVERIFY(TestGuard::Until([&] { return finished; }));
    QVERIFY(!ok);
}

void TestPageFiles::pageFilesReachThePage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("suffix");  // after the page's address
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    QTest::newRow("style sheet") << QByteArray("<p id=\"t\">text</p>") << QString()
                                 << "getComputedStyle(document.getElementById('t')).color"
                                 << "rgb(255, 0, 0)";
    QTest::newRow("picture") << QByteArray("<img id=\"i\" src=\"img/bg.png\">") << QString()
                             << "String(document.getElementById('i').naturalWidth)"
                             << "4";
    QTest::newRow("picture by a file: address")
        << QByteArray("<img id=\"i\" src=\"file://<folder>/img/bg.png\">") << QString()
        << "String(document.getElementById('i').naturalWidth)"
        << "4";
    QTest::newRow("query and anchor") << QByteArray("<p id=\"end\">end</p>") << "?row=2#end"
                                      << "location.search + location.hash"
                                      << "?row=2#end";
    QTest::newRow("GBK text") << QByteArray("<p id=\"t\">\xd6\xd0\xce\xc4</p>") << QString()
                              << "document.getElementById('t').innerText" << QStringLiteral("中文");
    QTest::newRow("link") << QByteArray("<a id=\"a\" href=\"css/page.css?x#y\">a</a>") << QString()
                          << "document.getElementById('a').href.split('/').pop()"
                          << "page.css?x#y";
}

// Pages, their style sheets and pictures, addresses relative to the page and
// its query and anchor reach the page as they did when the engine opened
// the files itself; the view names the page by its local file. Each page
// starts as the home page does: XHTML by its head (which an XML parser
// refuses) in GBK.
void TestPageFiles::pageFilesReachThePage()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, suffix);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(makePage(folder,
                     "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta "
                     "http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
                     "<link rel=\"stylesheet\" href=\"css/page.css\"></head><body>" +
                         body.replace("<folder>", QFile::encodeName(folder)) + "</body></html>"));
    const QString page = folder + "/page.htm";

    HtmlView view;
    view.resize(400, 300);
    view.show();
    view.navigateUrl(QUrl(QUrl::fromLocalFile(page).toString() + suffix));
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QVERIFY(TestGuard::Until(
        [&] { return HtmlViewTester::evaluate(view, script).toString() == expected; }));
    QCOMPARE(view.url().toLocalFile(), page);
}

// True when something waits in the open of the FIFO at path, or reads it: a
// writer may then open it without waiting. The open and close let that reader
// go.
bool TestPageFiles::fifoHasReader(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool fifo = ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
    ::close(fd);
    return fifo;
}

void TestPageFiles::fileSwappedWhileLoadingHoldsNoThread_data()
{
    QTest::addColumn<QString>("swapped");
    QTest::addColumn<QByteArray>("picture");  // its address in the page
    QTest::newRow("style sheet") << "css/page.css" << QByteArray("img/bg.png");
    QTest::newRow("picture") << "img/bg.png" << QByteArray("img/bg.png");
    QTest::newRow("picture by a file: address")
        << "img/bg.png" << QByteArray("file://<folder>/img/bg.png");
    QTest::newRow("page") << "page.htm" << QByteArray("img/bg.png");
}

// A file of the page exchanged with a FIFO again and again while the page
// loads and loads again: whatever stands there when the engine asks for it,
// no load waits in the FIFO's open (which would hold an engine thread, and
// the program's exit, for good).
void TestPageFiles::fileSwappedWhileLoadingHoldsNoThread()
{
    QFETCH(QString, swapped);
    QFETCH(QByteArray, picture);
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(makePage(folder,
                     "<html><head><link rel=\"stylesheet\" href=\"css/page.css\"></head>"
                     "<body><p id=\"t\">text</p><img src=\"" +
                         picture.replace("<folder>", QFile::encodeName(folder)) +
                         "\"></body></html>"));
    const QString name = folder + u'/' + swapped;
    const QString fifo = name + ".fifo";
    make(PlantedFile::Fifo, fifo);

    HtmlView view;
    view.resize(400, 300);
    view.show();
    SwapLoop swap(name, fifo);
    for (int round = 0; round < 40; ++round) {
        view.navigate(folder + "/page.htm");
        // A load whose file never came never ends; the check below tells.
        HtmlViewTester::waitForLoaded(view, 3000);
        const bool held = fifoHasReader(name) || fifoHasReader(fifo);
        QVERIFY2(
            !held,
            qPrintable(
                QStringLiteral("a load waited in the FIFO's open in round %1").arg(round + 1)));
    }
    QVERIFY(swap.swaps() > 0);
}

void TestPageFiles::largeFilesComeWhole_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("requests");  // at once, each with its own query
    QTest::newRow("many pieces") << qint64(3 << 20) + 123 << 1;
    QTest::newRow("at the bound") << PageFileReply::kMaxBytes << 1;
    QTest::newRow("above the bound") << PageFileReply::kMaxBytes + 1 << 1;
    QTest::newRow("twenty at once") << qint64(3 << 20) + 123 << 20;
}

// A file of many pieces reaches the page whole, byte for byte, also when a
// page asks for it many times at once (more than may be held at once); one
// above the bound is missing.
void TestPageFiles::largeFilesComeWhole()
{
    QFETCH(qint64, bytes);
    QFETCH(int, requests);
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    const QByteArray content = patterned(bytes);
    quint32 sum = 0;
    for (const char c : content) sum = sum * 31 + quint8(c);
    HtmlView view;
    QVERIFY(showPageBeside(folder, "big.bin", content, view));
    HtmlViewTester::evaluate(
        view, QStringLiteral(
                  "window.__sums = null; Promise.all(Array.from({length: %1}, function(_, n) {"
                  " return new Promise(function(done) { const x = new XMLHttpRequest();"
                  " x.open('GET', 'big.bin?n=' + n); x.responseType = 'arraybuffer';"
                  " x.onload = function() { if (x.status != 200) return done('status ' +"
                  " x.status); const b = new Uint8Array(x.response); let s = 0;"
                  " for (let i = 0; i < b.length; ++i) s = (Math.imul(s, 31) + b[i]) >>> 0;"
                  " done(b.length + ' ' + s); }; x.onerror = function() { done('error'); };"
                  " x.send(); }); })).then(function(r) { window.__sums = r.join(','); }); true")
                  .arg(requests));
    QString sums;
    QVERIFY(TestGuard::Until([&] {
        sums = HtmlViewTester::evaluate(view, "window.__sums").toString();
        return !sums.isEmpty();
    }));
    const QString one = bytes > PageFileReply::kMaxBytes
                            ? QStringLiteral("error")
                            : QStringLiteral("%1 %2").arg(bytes).arg(sum);
    QStringList expected;
    for (int i = 0; i < requests; ++i) expected << one;
    QCOMPARE(sums, expected.join(u','));
}

QByteArray TestPageFiles::patterned(qint64 n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i) bytes[i] = char((i * 7 + i / 4099) & 0xff);
    return bytes;
}

bool TestPageFiles::showPageBeside(const QString& folder, const QString& name,
                                   const QByteArray& bytes, HtmlView& view)
{
    QFile file(folder + u'/' + name);
    if (!makePage(folder, "<html><body><p id=\"t\">text</p></body></html>") ||
        !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    view.resize(400, 300);
    view.show();
    view.navigate(folder + "/page.htm");
    return HtmlViewTester::waitForLoaded(view);
}

void TestPageFiles::replyReadAsTheEngineDoes_data()
{
    QTest::addColumn<qint64>("cutTo");  // -1: the file stays whole
    QTest::addColumn<qint64>("from");   // where the engine seeks to (a range's first byte)
    QTest::addColumn<qint64>("end");    // past a range's last byte; -1: no range
    const qint64 piece = PageFileReply::kPieceBytes;
    const qint64 none = -1;
    QTest::newRow("cut to nothing") << qint64(0) << qint64(0) << none;
    QTest::newRow("cut inside the second piece") << piece + piece / 2 << qint64(0) << none;
    QTest::newRow("a range in the first piece") << none << qint64(100) << qint64(200);
    QTest::newRow("a range into the second piece") << none << qint64(65000) << qint64(66001);
    QTest::newRow("a range past the first piece") << none << qint64(150000) << qint64(150100);
    QTest::newRow("a range to the end") << none << qint64(150000) << 3 * piece + 123;
}

// A reply read as the engine reads one: what the reply says it holds is what
// can be read at once, and asking never waits; a file cut short by someone
// once its first piece is held ends where it ends now; a range comes from its
// first byte to its end and no further, however the reads fall.
void TestPageFiles::replyReadAsTheEngineDoes()
{
    QFETCH(qint64, cutTo);
    QFETCH(qint64, from);
    QFETCH(qint64, end);
    const qint64 piece = PageFileReply::kPieceBytes;
    const QByteArray content = patterned(3 * piece + 123);
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".bin");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();

    auto owned = std::make_unique<PageFileReply>(path);
    PageFileReply& reply = *owned;
    QSignalSpy opened(&reply, &PageFileReply::opened);
    QVERIFY(opened.wait(TestGuard::Left()));
    QVERIFY(!opened.first().first().toByteArray().isEmpty());  // read, of some type
    QCOMPARE(reply.size(), content.size());
    // Asked on a thread of its own: a reply that waits on itself never
    // answers, and is then left to that thread.
    const auto available = std::make_shared<std::atomic<qint64>>(-1);
    std::thread([&reply, available] { *available = reply.bytesAvailable(); }).detach();
    if (!TestGuard::Until([&] { return *available >= 0; })) {
        owned.release();
        QFAIL("bytesAvailable() never returned");
    }
    QCOMPARE(qint64(*available), piece);
    if (cutTo >= 0) QVERIFY(QFile::resize(path, cutTo));
    // As the engine answers a range: its end told, then a seek to its start.
    if (end >= 0) reply.endAt(end);
    QVERIFY(reply.seek(from));

    QByteArray read;
    char buffer[16384];
    while (!reply.atEnd()) {
        // Read as the engine does once told there is more; a reply that has
        // nothing and will never have more hangs the request.
        GUARDED_VERIFY2(reply.bytesAvailable() > 0 || reply.atEnd(),
                        "the reply neither ended nor brought more");
        const qint64 n = reply.read(buffer, sizeof buffer);
        QVERIFY(n >= 0);
        read.append(buffer, n);
    }
    QCOMPARE(read, cutTo >= 0 ? content.left(qMax(piece, cutTo)) : content.mid(from, end - from));
}

void TestPageFiles::rangesComeAsAsked_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("range");
    QTest::addColumn<qint64>("first");  // -1: refused
    QTest::addColumn<qint64>("last");
    const qint64 large = 3 * PageFileReply::kPieceBytes + 123;
    QTest::newRow("a small file") << qint64(20) << "bytes=10-14" << qint64(10) << qint64(14);
    QTest::newRow("a small file, to its end")
        << qint64(20) << "bytes=10-" << qint64(10) << qint64(19);
    QTest::newRow("in the first piece") << large << "bytes=100-199" << qint64(100) << qint64(199);
    QTest::newRow("from the first piece into the second")
        << large << "bytes=65000-66000" << qint64(65000) << qint64(66000);
    QTest::newRow("past the first piece")
        << large << "bytes=150000-150099" << qint64(150000) << qint64(150099);
    QTest::newRow("past the first piece, to the end")
        << large << "bytes=150000-" << qint64(150000) << large - 1;
    QTest::newRow("from the start") << large << "bytes=0-" << qint64(0) << large - 1;
    // The engine would name the last ten bytes and hand over the first.
    QTest::newRow("the last bytes") << qint64(20) << "bytes=-10" << qint64(-1) << qint64(-1);
    QTest::newRow("past the end") << qint64(20) << "bytes=30-40" << qint64(-1) << qint64(-1);
}

// A range asked for through the engine comes as its answer names it: the
// bytes of that range, or none at all.
void TestPageFiles::rangesComeAsAsked()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, range);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    const QByteArray content = patterned(bytes);
    HtmlView view;
    QVERIFY(showPageBeside(folder, "data.bin", content, view));
    HtmlViewTester::evaluate(
        view, QStringLiteral(
                  "window.__got = null; const x = new XMLHttpRequest();"
                  " x.open('GET', 'data.bin'); x.setRequestHeader('Range', '%1');"
                  " x.responseType = 'arraybuffer'; x.onload = function() {"
                  " window.__got = x.status + ' ' + (x.getResponseHeader('Content-Range') || '')"
                  " + ' ' + Array.from(new Uint8Array(x.response)).join(','); };"
                  " x.onerror = function() { window.__got = 'error'; }; x.send(); true")
                  .arg(range));
    QString got;
    QVERIFY(TestGuard::Until([&] {
        got = HtmlViewTester::evaluate(view, "window.__got").toString();
        return !got.isEmpty();
    }));
    if (first < 0) {
        QVERIFY2(got == "error" || (!got.startsWith("206") && !got.startsWith("200")),
                 qPrintable(got));
        return;
    }
    QStringList expected;
    for (qint64 i = first; i <= last; ++i) expected << QString::number(quint8(content[i]));
    QCOMPARE(got, QStringLiteral("206 bytes %1-%2/%3 ").arg(first).arg(last).arg(bytes) +
                      expected.join(u','));
}

QUILLON_TEST_MAIN(TestPageFiles)
#include "tst_pagefiles.moc"
