#pragma once

#include <QtTest>

#include <QPushButton>

#include "AppFixture.h"
#include "AppMainWindow.h"
#include "HtmlViewTester.h"
#include "TestClickScript.h"
#include "TestQuestion.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "app/CTest4Dlg.h"
#include "app/CTest5Dlg.h"
#include "data/Globals.h"
#include "engine/CTMFactory.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/web/HtmlView.h"

// The app folder of the test-road tests: the fixture's subject with a third
// question and paper 1 of four slots: 1001 (three frames), 1002 (two
// frames), 1003 (a question without a script class) and 1099 (a number
// without a question record); and the real input of the tests on the toolbar.
// Header only: only tests that link the app use it.
class TestPaper {
public:
    static constexpr int kSlots = 4;

    static QString CourseText()
    {
        QString text = AppFixture::CourseText();
        text.replace(QStringLiteral("<type:test><kmid:1><testid:1><tmindex:1><tmid:1001>\r\n"),
                     QStringLiteral("<type:tm><tmid:1003><kmid:1><zjid:2><zsdid:2><diff:1>"
                                    "<disabled:1><jifen:2><zsddesc:编辑><tmdesc:删除文字。>\r\n"
                                    "<type:test><kmid:1><testid:1><tmindex:1><tmid:1001>\r\n"
                                    "<type:test><kmid:1><testid:1><tmindex:2><tmid:1002>\r\n"
                                    "<type:test><kmid:1><testid:1><tmindex:3><tmid:1003>\r\n"
                                    "<type:test><kmid:1><testid:1><tmindex:4><tmid:1099>\r\n"));
        return text;
    }

    // The course file and the packs of 1001 and 1002 in the fixture's folder.
    static void Write(const AppFixture& f)
    {
        f.put(QStringLiteral("dat/tmdb/0000.dat"), Gbk::encode(CourseText()));
        QVERIFY(TestQuestion::WritePack(f.path(), 1001, TestQuestion::FrameFile({2, 1, 0}),
                                        TestQuestion::Pictures(3)));
        QVERIFY(TestQuestion::WritePack(f.path(), 1002, TestQuestion::FrameFile({1, 0}),
                                        TestQuestion::Pictures(2)));
    }

    // 1001 and 1002 play the test script; 1003 has no class.
    static void RegisterScripts()
    {
        TestClickScript::Register(1001);
        TestClickScript::Register(1002);
        CTMFactory::Register(1003, nullptr);
    }

    // The folder of the paper made the app folder, its database open and a
    // main window made as the program makes it, shown; null when it does not
    // show.
    static CQuillonDlg* OpenMainWindow(const AppFixture& f)
    {
        Write(f);
        RegisterScripts();
        return AppMainWindow::Open(f);
    }

    // The paper rows of the test page, cells joined by '|' (pictures by their
    // file), rows by ';'.
    static QString PaperRows(HtmlView* view)
    {
        HtmlViewTester::waitForLoaded(view);
        return HtmlViewTester::evaluate(
                   view, QStringLiteral(
                             "Array.from(document.getElementById('examtable').rows).slice(1).map("
                             "function(r){return Array.from(r.cells).map(function(c){"
                             "var i=c.querySelector('img');return i?i.getAttribute('src'):"
                             "c.innerText.trim();}).join('|');}).join(';')"))
            .toString();
    }

    static CTest4Dlg* Toolbar() { return Globals::m_pTestToolbar; }

    // Ends the test running, if any, by its toolbar, both confirmations
    // answered yes.
    static void EndTest()
    {
        if (!Toolbar()) return;
        MsgBox::queueAnswer(MsgBox::IdYes);
        MsgBox::queueAnswer(MsgBox::IdYes);
        Toolbar()->EndExam();
    }

    // A real click on a button of the toolbar.
    static bool ClickToolbar(int nID)
    {
        CTest4Dlg* toolbar = Toolbar();
        auto* button = toolbar ? qobject_cast<QPushButton*>(toolbar->GetDlgItem(nID)) : nullptr;
        if (!button || !button->isVisible()) return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // The result page shown over the main window, if any.
    static CTest5Dlg* ResultPage()
    {
        CQuillonDlg* main = CQuillonDlg::Main();
        if (!main) return nullptr;
        for (CTest5Dlg* page : main->Client()->findChildren<CTest5Dlg*>(Qt::FindDirectChildrenOnly))
            if (page->isVisible()) return page;
        return nullptr;
    }

    static int ResultPages()
    {
        CQuillonDlg* main = CQuillonDlg::Main();
        return main ? int(main->Client()
                              ->findChildren<CTest5Dlg*>(Qt::FindDirectChildrenOnly)
                              .size())
                    : 0;
    }

    // The messages shown, "caption:text" (or the text alone), joined by ';'.
    static QString Messages()
    {
        QStringList out;
        for (const MsgBox::Message& m : MsgBox::recorded())
            out << (m.caption.isEmpty() ? m.text : m.caption + u':' + m.text);
        return out.join(u';');
    }

    static int CurrentNumber()
    {
        return Globals::m_pCurrentFrameMgr ? Globals::m_pCurrentFrameMgr->m_nNumber : 0;
    }
    static int CurrentFrame()
    {
        return Globals::m_pCurrentFrameMgr ? Globals::m_pCurrentFrameMgr->m_nCurFrame : -1;
    }

    // Real presses on method 1 until the running question shows frame n.
    static void StepTo(int n)
    {
        for (int guard = 0; CurrentFrame() < n && guard < 30; ++guard)
            QTest::mouseClick(Globals::m_pCurrentFrame, Qt::LeftButton, {},
                              TestClickScript::kMethod1.center());
        QCOMPARE(CurrentFrame(), n);
    }
};
