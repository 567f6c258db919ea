#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QTextBrowser>
#include <QtTest>

#include "PlantedFile.h"
#include "QuestionHost.h"
#include "TempAppFolder.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestQuestion.h"
#include "data/Globals.h"
#include "engine/CButtonST.h"
#include "engine/CFrame.h"
#include "engine/CFrameInfo.h"
#include "engine/CFrameMgr.h"
#include "engine/CHelpDlg.h"
#include "engine/CHelpLine.h"
#include "engine/CRichEditCtrlEx.h"
#include "engine/CStaticTrans.h"
#include "engine/CTMFactory.h"
#include "engine/CreateTM.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/WindowLayer.h"

using namespace Qt::StringLiterals;

namespace {

class CTMPlantedHint : public CFrameMgr {};

constexpr int kHintNumber = 1030;

}  // namespace

// What a learner can plant in the app folder in place of a picture a window of
// a question shows (the hint window's pictures, a button's): the window shows
// at once, and the picture counts as one that is not there. The hint page is
// laid out by a text view, which looks for pictures it does not find beside
// the program too; nothing is looked for there.
class TestPlantedFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hintPictures_data();
    void hintPictures();
    void buttonPictures_data();
    void buttonPictures();
    void labelTextNamingAPicture();
    void pastedPageNamingAPicture();

private:
    // The hint window of frame 1, shown, and its page as drawn.
    QImage shownHint(const QString& named);

    std::unique_ptr<TempAppFolder> m_app;
    QuestionHost m_host;
    std::unique_ptr<CFrameMgr> m_mgr;
    QString m_oldCurrent;
};

void TestPlantedFiles::initTestCase()
{
    // A read of a device that never ends fails at once.
    PlantedFile::LimitMemory();
    WindowLayer::Install();
    CTMFactory::Register(kHintNumber, &CTMFactory::Make<CTMPlantedHint>);
    QVERIFY(m_host.Open());
    m_oldCurrent = QDir::currentPath();
}

void TestPlantedFiles::init()
{
    m_app = std::make_unique<TempAppFolder>();
    TestQuestion::AddSubject();
    TestQuestion::AddRecord(kHintNumber);
    MsgBox::clear();
}

void TestPlantedFiles::cleanup()
{
    QDir::setCurrent(m_oldCurrent);
    m_mgr.reset();
    Globals::m_pCurrentFrameMgr = nullptr;
    Globals::m_pCurrentFrame = nullptr;
    Globals::FreeCourseModel();
    m_app.reset();
}

QImage TestPlantedFiles::shownHint(const QString& named)
{
    m_mgr.reset();
    Globals::m_pCurrentFrameMgr = nullptr;
    Globals::m_pCurrentFrame = nullptr;
    QByteArray ini = TestQuestion::FrameFile({3});
    if (!named.isEmpty())
        ini.replace("method 1.3",
                    Gbk::encode(u"method 1.3 <img height=16 src=\"%1\">"_s.arg(named)));
    if (!TestQuestion::WritePack(*m_app, kHintNumber, ini, TestQuestion::Pictures(1))) return {};
    m_mgr.reset(CreateTM(&m_host, 0, 2, 1, kHintNumber));
    if (!m_mgr) return {};
    m_mgr->StartQuestion();
    // A method used: its line carries the tick picture.
    m_mgr->m_arrFrames[0]->m_helpInfo.m_arrLines[1]->m_bUsed = 1;
    CHelpDlg* hint = m_mgr->GetCurrentFrameWnd()->CreateHintDlg();
    if (!hint) return {};
    hint->show();
    if (!TestGuard::WindowExposed(hint)) return {};
    return hint->m_browser->viewport()->grab().toImage();
}

void TestPlantedFiles::hintPictures_data()
{
    QTest::addColumn<QString>("planted");  // in the app folder
    QTest::addColumn<PlantedFile::Kind>("kind");
    QTest::addColumn<QString>("named");  // by a hint line, besides the tick
    QTest::addColumn<bool>("beside");    // the program runs in the app folder

    const QString tick = u"pf_blue/img/img_r.png"_s;
    for (const PlantedFile::Kind kind :
         {PlantedFile::Fifo, PlantedFile::EndlessDevice, PlantedFile::Socket, PlantedFile::Folder})
        QTest::newRow(qPrintable(u"tick, "_s + QString::fromLatin1(PlantedFile::Name(kind))))
            << tick << kind << QString() << false;
    // Not found in the data folder, it was looked for in the working folder.
    QTest::newRow("tick beside the program, FIFO")
        << u"img/img_r.png"_s << PlantedFile::Fifo << QString() << true;
    QTest::newRow("picture a hint line names, FIFO")
        << u"pf_blue/img/hint.png"_s << PlantedFile::Fifo << u"img/hint.png"_s << false;
    QTest::newRow("picture a hint line names by its full path, FIFO")
        << u"pf_blue/hint.png"_s << PlantedFile::Fifo << u"<app>/pf_blue/hint.png"_s << false;
    QTest::newRow("picture a hint line names by its address, link to /dev/zero")
        << u"pf_blue/hint.png"_s << PlantedFile::EndlessDevice << u"file://<app>/pf_blue/hint.png"_s
        << false;
}

void TestPlantedFiles::hintPictures()
{
    QFETCH(QString, planted);
    QFETCH(PlantedFile::Kind, kind);
    QFETCH(QString, named);
    QFETCH(bool, beside);
    named.replace(u"<app>"_s, m_app->path());
    if (beside) QVERIFY(QDir::setCurrent(m_app->path()));

    // As drawn with the picture simply not there.
    const QImage absent = shownHint(named);
    QVERIFY(!absent.isNull());

    const QString file = m_app->file(planted);
    QVERIFY(PlantedFile::Make(kind, file));
    QImage shown;
    QVERIFY2(PlantedFile::ReturnsHereWithin([&] { shown = shownHint(named); }, {file}),
             "the hint window waited on a picture");
    QVERIFY(!shown.isNull());
    QVERIFY2(shown == absent, "the picture did not count as one that is not there");
}

void TestPlantedFiles::buttonPictures_data()
{
    QTest::addColumn<PlantedFile::Kind>("kind");
    for (const PlantedFile::Kind kind :
         {PlantedFile::Fifo, PlantedFile::EndlessDevice, PlantedFile::Socket, PlantedFile::Folder})
        QTest::newRow(PlantedFile::Name(kind)) << kind;
}

void TestPlantedFiles::buttonPictures()
{
    QFETCH(PlantedFile::Kind, kind);
    const QString file = m_app->file(u"pf_blue/img/button.bmp"_s);
    QVERIFY(PlantedFile::Make(kind, file));
    auto* button = new CButtonST;
    button->Create(QString(), 0x54000000, QRect(10, 10, 40, 20), &m_host, 1001);
    int icons = 0;
    QVERIFY2(PlantedFile::ReturnsHereWithin(
                 [&] {
                     button->SetBitmapResources(file, 0, file, 0);
                     icons = button->SetIconResources(file, file);
                 },
                 {file}),
             "the button waited on its picture");
    QVERIFY(button->m_images[0].image.isNull());
    QVERIFY(button->m_images[1].image.isNull());
    QCOMPARE(icons, 1);  // a picture that cannot be read
    QVERIFY(button->m_icons[0].image.isNull());
    delete button;
}

// A label's text comes from the course data (a lesson's description): one that
// reads as a page naming a picture is still shown as the words it is.
void TestPlantedFiles::labelTextNamingAPicture()
{
    const QString file = m_app->file(u"pf_blue/img/label.png"_s);
    QVERIFY(PlantedFile::Make(PlantedFile::Fifo, file));
    const QString text = u"<img src=\"%1\"> 第1节"_s.arg(file);
    CStaticTrans label(&m_host);
    label.setGeometry(10, 10, 300, 40);
    QVERIFY2(PlantedFile::ReturnsHereWithin(
                 [&] {
                     label.setText(text);
                     label.show();
                     label.adjustSize();
                     label.grab();
                 },
                 {file}),
             "the label waited on a picture");
    QCOMPARE(label.textFormat(), Qt::PlainText);
}

// A page pasted into a rich edit box names its pictures by path.
void TestPlantedFiles::pastedPageNamingAPicture()
{
    const QString file = m_app->file(u"pf_blue/img/pasted.png"_s);
    QVERIFY(PlantedFile::Make(PlantedFile::Fifo, file));
    auto* mime = new QMimeData;
    mime->setHtml(u"<p>标题<img src=\"%1\"></p>"_s.arg(QUrl::fromLocalFile(file).toString()));
    QGuiApplication::clipboard()->setMimeData(mime);
    CRichEditCtrlEx edit;
    QVERIFY(edit.Create(0x50000004, QRect(10, 10, 200, 60), &m_host, 1001));
    edit.show();
    QVERIFY(TestGuard::WindowExposed(&edit));
    QVERIFY2(PlantedFile::ReturnsHereWithin(
                 [&] {
                     QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
                     edit.grab();
                 },
                 {file}),
             "the edit box waited on a picture");
    QCOMPARE(edit.GetWindowText().left(2), u"标题"_s);
}

QUILLON_TEST_MAIN(TestPlantedFiles)
#include "tst_plantedfiles.moc"
