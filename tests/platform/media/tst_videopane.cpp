#include <QApplication>
#include <QMessageBox>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtTest>

#include "ChildProgram.h"
#include "PrivateDesktop.h"
#include "ScreenReader.h"
#include "TestMain.h"
#include "platform/base/Spin.h"
#include "platform/media/VideoPane.h"
#include "platform/web/HtmlView.h"
#include "platform/web/LocalPageScheme.h"

using namespace Qt::StringLiterals;

// The picture on a real X server, where it is a window of its own inside the
// widgets' window.
class TestVideoPane : public QObject {
    Q_OBJECT
private slots:
    void boxOverThePictureShows();
};

// A message box over the picture (the end of a lesson) shows its own face,
// not a black hole: the screen is read where the box stands.
void TestVideoPane::boxOverThePictureShows()
{
    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s));
    ChildProgram::Start start;
    start.environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    start.environment.insert(u"DISPLAY"_s, QString::fromLatin1(desktop.Desktop().display));
    ChildProgram child(u"box"_s, QString(), QString(), ChildProgram::SameUser, start);
    QVERIFY2(child.finish(60000) == 0, qPrintable(child.errors()));
    const QString out = QString::fromUtf8(child.output());
    QVERIFY2(out.contains(u"PICTURE ff0000"_s), qPrintable(out + child.errors()));
    QVERIFY2(out.contains(u"BOX SHOWN"_s), qPrintable(out + child.errors()));
}

namespace {

// The child: a window filled by the picture, a red frame shown, then a box
// over it; says what the screen shows at the picture and in the box.
int showBoxOverPicture()
{
    QWidget window;
    window.setGeometry(0, 0, 640, 480);
    // A page under the picture, as the lesson page covers the main window's.
    auto* page = new HtmlView(&window);
    page->setGeometry(window.rect());
    auto* pane = new VideoPane(&window);
    pane->setGeometry(window.rect());
    QVideoSink sink;
    pane->Follow(&sink);
    window.show();
    if (!Spin::until([&] { return window.windowHandle()->isExposed(); })) return 3;
    QVideoFrame red(QVideoFrameFormat(QSize(320, 240), QVideoFrameFormat::Format_BGRX8888));
    if (!red.map(QVideoFrame::WriteOnly)) return 4;
    for (int y = 0; y < red.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(red.bits(0) + y * red.bytesPerLine(0));
        std::fill(line, line + red.width(), qToLittleEndian(quint32(0xffff0000)));
    }
    red.unmap();
    sink.setVideoFrame(red);
    Spin::until([&] { return ScreenReader::At({20, 240}) == QColor(Qt::red); });
    ChildProgram::Say("PICTURE " + ScreenReader::At({20, 240}).name().mid(1).toUtf8());

    QMessageBox box(QMessageBox::Information, u"Quillon"_s, u"played to its end"_s, QMessageBox::Ok,
                    &window);
    // Looked at from inside the box's own loop, as a message is shown.
    QTimer::singleShot(0, &box, [&] {
        Spin::until([&] { return box.windowHandle() && box.windowHandle()->isExposed(); });
        ChildProgram::Say(ScreenReader::BoxFace(box));
        box.accept();
    });
    box.exec();
    return 0;
}

}  // namespace

QUILLON_TEST_ENTRY(TestVideoPane, argc, argv)
{
    // As the program starts the web engine.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    LocalPageScheme::Register();
    QApplication app(argc, argv);
    if (ChildProgram::Scenario() == u"box"_s) return showBoxOverPicture();
    TestVideoPane test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_videopane.moc"
