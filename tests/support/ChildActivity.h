#pragma once

#include <QtTest>

#include "AppFixture.h"
#include "ChildProgram.h"
#include "HtmlViewTester.h"
#include "RunningQuestion.h"
#include "TestClickScript.h"
#include "TestGuard.h"
#include "TestPaper.h"
#include "app/CExamDlg.h"
#include "app/CExerDlg.h"
#include "app/CQuillonDlg.h"
#include "data/CKM.h"
#include "data/Globals.h"
#include "demodata/CLessonVideo.h"
#include "platform/base/IniFile.h"
#include "platform/base/Spin.h"
#include "platform/media/MediaGraph.h"
#include "video/CVideoDlg.h"
#include "video/CVideoPlayDlg.h"

// What the whole program does in a child process before something ends it:
// a lesson watched, a question practised or a test sat, on an app folder with
// a twenty-second lesson and the test paper; and what such a run kept. For
// the tests of the program's end and of its session manager. Header only:
// only tests that link the app use it.
class ChildActivity {
public:
    // The fixture's folder with a lesson of twenty seconds, the paper and the
    // questions; the setting NeedLogin, which only the end writes, off.
    static void Prepare(const AppFixture& f)
    {
        f.addVideoFolder();
        TestPaper::Write(f);
        f.put(QStringLiteral("dat/video/v.1-2.avi"),
              CLessonVideo::Make(QStringLiteral("第一课"), 20));
        f.put(QStringLiteral("cfg.ini"), "[Home]\r\nCustomerID=2\r\n[Test]\r\nNeedLogin=0\r\n");
    }

    // In the child: "lesson" plays the first lesson until three seconds of it
    // have been seen, "question" takes one step into question 1001, "test"
    // starts paper 1 at its first question; anything else does nothing. False,
    // said to the parent, when a step did not come.
    static bool Run(const QString& activity, CQuillonDlg& main)
    {
        if (activity == QLatin1String("lesson")) return watchALesson(main);
        if (activity == QLatin1String("question")) return practiseAQuestion(main);
        if (activity == QLatin1String("test")) return sitATest(main);
        return true;
    }

    // In the child: the learner's own end, by the caption's quit button; a
    // test takes the screen and the caption with it, so then a close request,
    // as a taskbar's close sends it, which ends the program the same way.
    static void Quit(CQuillonDlg& main)
    {
        if (main.IsInTestPlayMode()) {
            main.close();
            return;
        }
        main.repaint();
        if (!Step(!main.m_rcQuit.isEmpty(), "quit button")) return;
        QTest::mouseClick(&main, Qt::LeftButton, {}, main.mapFromGlobal(main.m_rcQuit.center()));
    }

    // What a run kept: the rows of each table, the lessons seen and the
    // setting only the end writes.
    static QStringList Kept(const AppFixture& f)
    {
        QStringList out;
        for (const char* table : {"tb_op_login", "tb_op_video", "tb_op_tm", "tb_op_tm_detail",
                                  "tb_op_test", "tb_st_tm", "tb_st_test"})
            out << QStringLiteral("%1: %2").arg(
                QLatin1String(table),
                f.rows(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)))
                    .join(u','));
        out << QStringLiteral("seen: ") +
                   f.rows(
                        QStringLiteral("select f_filename from tb_st_video where f_timeused >= 3"))
                       .join(u',');
        out << QStringLiteral("NeedLogin=") +
                   IniFile(f.read(QStringLiteral("cfg.ini")))
                       .value(QStringLiteral("Test"), QStringLiteral("NeedLogin"));
        return out;
    }

    // The child's exit code, the signal that ended it, its output and errors:
    // the message of a failure.
    static QByteArray Report(ChildProgram& child, int rc)
    {
        return QByteArray::number(rc) + " (signal " + QByteArray::number(child.signal()) + ")\n" +
               child.output() + child.errors().toUtf8();
    }

    // In the child: false, said to the parent, when a step did not come.
    static bool Step(bool ok, const char* what)
    {
        if (!ok) ChildProgram::Say(QByteArray("FAILED: ") + what);
        return ok;
    }

private:
    static bool watchALesson(CQuillonDlg& main)
    {
        CVideoDlg* list = main.m_pVideoDlg;
        CVideoPlayDlg* player = main.m_pVideoPlayDlg;
        const auto played = [player] {
            qint64 at = 0;
            return player->m_pGraph && player->m_pGraph->GetCurrentPosition(&at) &&
                   at >= 3 * 10000000LL;
        };
        return Step(HtmlViewTester::clickPage(&main, QStringLiteral("ButtonVideo")) &&
                        TestGuard::Until([&] { return list->isVisible(); }),
                    "lesson list") &&
               Step(HtmlViewTester::clickPage(list, QStringLiteral("btnStart")) &&
                        TestGuard::Until([&] { return player->isVisible(); }),
                    "lesson player") &&
               Step(TestGuard::Until(played), "three seconds played");
    }

    static bool practiseAQuestion(CQuillonDlg& main)
    {
        CExerDlg* list = main.m_pExerDlg;
        if (!Step(HtmlViewTester::clickPage(&main, QStringLiteral("ButtonExer")) &&
                      TestGuard::Until([&] { return list->isVisible(); }),
                  "exercise list") ||
            !Step(HtmlViewTester::clickPage(list, QStringLiteral("btnStart")) &&
                      TestGuard::Until([] { return currentFrame() == 1; }),
                  "question"))
            return false;
        QTest::mouseClick(Globals::m_pCurrentFrame, Qt::LeftButton, {},
                          TestClickScript::kMethod1.center());
        return Step(currentFrame() == 2, "step");
    }

    static bool sitATest(CQuillonDlg& main)
    {
        CExamDlg::m_bTestBusy = 1;
        CExamDlg::StartTestSequence(main.m_pKM->m_arrTest.first());
        return Step(
            TestGuard::Until([] { return TestPaper::Toolbar() && currentNumber() == 1001; }),
            "test");
    }
};
