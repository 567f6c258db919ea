#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "AppFixture.h"
#include "ChildProgram.h"
#include "HtmlViewTester.h"
#include "PrivateDesktop.h"
#include "ProgramRunner.h"
#include "ScreenReader.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestPaper.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/Globals.h"
#include "demodata/CLessonVideo.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/ui/WidgetMsgBox.h"
#include "video/CVideoDlg.h"
#include "video/CVideoPlayDlg.h"

using namespace Qt::StringLiterals;

// A lesson as the learner sees it on a real X server: the screen itself is
// read, where the picture and the boxes over it stand.
class TestLessonScreen : public QObject {
    Q_OBJECT
private slots:
    void pictureAndEndBoxShow();
};

namespace {

// The child: the first lesson from the list, played to its end with the
// program's own message boxes; says whether its picture was on the screen
// while it played, and whether the box at its end showed its face.
void WatchToTheEnd(CQuillonDlg& main)
{
    WidgetMsgBox::install(Globals::m_strProductName);
    CVideoDlg* list = main.m_pVideoDlg;
    CVideoPlayDlg* player = main.m_pVideoPlayDlg;
    if (!HtmlViewTester::clickPage(&main, u"ButtonVideo"_s) ||
        !TestGuard::Until([&] { return list->isVisible(); }) ||
        !HtmlViewTester::clickPage(list, u"btnStart"_s) ||
        !TestGuard::Until([&] { return player->isVisible(); })) {
        ChildProgram::Say("FAILED: lesson player");
        return;
    }
    // The lesson's pictures are a title on a blue ground, never black.
    const QPoint picture = player->m_pPlayer->mapToGlobal(QPoint(20, 20));
    const bool shown = TestGuard::Until([&] {
        const QColor c = ScreenReader::At(picture);
        return c.isValid() && c.blue() > 60;
    });
    ChildProgram::Say(shown ? "PICTURE SHOWN"
                            : "PICTURE " + ScreenReader::At(picture).name().mid(1).toUtf8());
    // Looked at from inside the box's own loop, once it has been up a while.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
        poll.stop();
        ChildProgram::Say(ScreenReader::BoxFace(*box));
        box->accept();
    });
    poll.start(50);
    if (!TestGuard::Until([&] { return !poll.isActive(); }))
        ChildProgram::Say("FAILED: no box at the end");
    MsgBox::setPresenter({});
}

}  // namespace

void TestLessonScreen::pictureAndEndBoxShow()
{
    PrivateDesktop desktop;
    // The size of a common desktop, the box over the middle of the picture.
    QVERIFY(desktop.StartX(u"us"_s, u"1280x1024x24"_s));
    AppFixture f;
    f.addVideoFolder();
    TestPaper::Write(f);
    f.put(u"dat/video/v.1-2.avi"_s, CLessonVideo::Make(u"第一课"_s, 5));
    f.put(u"cfg.ini"_s, "[Home]\r\nCustomerID=2\r\n[Test]\r\nNeedLogin=0\r\n");
    ChildProgram::Start start;
    start.environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    start.environment.insert(u"DISPLAY"_s, QString::fromLatin1(desktop.Display()));
    ChildProgram child(u"watch"_s, f.path(), QString(), ChildProgram::SameUser, start);
    const int rc = child.finish();
    const QString out = QString::fromUtf8(child.output());
    QVERIFY2(rc == 0 && !out.contains(u"FAILED"_s), qPrintable(out + child.errors()));
    QVERIFY2(out.contains(u"PICTURE SHOWN"_s), qPrintable(out));
    QVERIFY2(out.contains(u"BOX SHOWN"_s), qPrintable(out));
}

QUILLON_TEST_ENTRY(TestLessonScreen, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestPaper::RegisterScripts();
    if (ChildProgram::Scenario() == u"watch")
        return ProgramRunner::Run(ChildProgram::Folder(), WatchToTheEnd);
    TestLessonScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lessonscreen.moc"
