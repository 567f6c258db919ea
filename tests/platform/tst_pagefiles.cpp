#include <fcntl.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <QtTest>

#include "PlantedFile.h"
#include "TestMain.h"
#include "platform/ui/HtmlView.h"

// Pages come from a data folder that others can write. Something other than a
// regular file in place of a page, its style sheet or its picture neither
// holds the web engine (a FIFO would keep one of its threads in the open for
// good, and the program's exit waiting for it) nor is read for ever: the page
// loads without it, and a page that is none ends its load as failed.
class TestPageFiles : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void pageLoadsWithoutIt_data();
    void pageLoadsWithoutIt();
    void pageThatIsNoneEndsItsLoad_data();
    void pageThatIsNoneEndsItsLoad();

private:
    void make(PlantedFile::Kind kind, const QString& path);
    QTemporaryDir m_dir;
    QStringList m_fifos;
};

void TestPageFiles::make(PlantedFile::Kind kind, const QString& path)
{
    QVERIFY(PlantedFile::Make(kind, path));
    if (kind == PlantedFile::Fifo) m_fifos << path;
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
    QVERIFY(view.waitForLoaded(15000));
    QCOMPARE(view.evaluate("document.getElementById('t').innerText").toString(), "text");
    QCOMPARE(view.evaluate("document.getElementById('i').naturalWidth").toInt(), 0);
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
    QVERIFY(HtmlView::spinUntil([&] { return finished; }, 15000));
    QVERIFY(!ok);
}

QUILLON_TEST_MAIN(TestPageFiles)
#include "tst_pagefiles.moc"
