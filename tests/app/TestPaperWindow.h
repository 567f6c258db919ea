#pragma once

#include <QDateTime>
#include <QRect>
#include <QtTest>

#include "AppFixture.h"
#include "RunningQuestion.h"
#include "TestGuard.h"
#include "TestPaper.h"
#include "app/CExamDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CQuillonDlg.h"
#include "app/CTest5Dlg.h"
#include "app/CTestPlayDlg.h"
#include "data/CDbRow.h"
#include "data/CKM.h"
#include "data/CTest.h"
#include "data/CTestTM.h"
#include "data/Globals.h"
#include "platform/base/Clock.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/desktop/InputMethods.h"
#include "platform/ui/PopupMenu.h"

// One main window on the app folder of the four-slot paper, with an open
// database, for a whole test class; each row leaves no test running and no
// attempt stored. A test's initTestCase, init, cleanup and cleanupTestCase
// call startCase, startRow, endRow and endCase.
class TestPaperWindow : public QObject {
protected:
    void startCase()
    {
        m_fixture = new AppFixture;
        m_main = TestPaper::OpenMainWindow(*m_fixture);
        QVERIFY(m_main);
        m_normal = m_main->m_rcSaved;
        QCOMPARE(paper()->m_arrTestTM.size(), TestPaper::kSlots);
    }
    void startRow()
    {
        MsgBox::clear();
        TestClickScript::keys().clear();
    }
    void endRow()
    {
        PopupMenu::SetTestHook({});
        InputMethods::Desktop::SetForTest(std::nullopt);
        Clock::setNowForTest({});
        MsgBox::clear();
        if (TestPaper::Toolbar()) end();
        Spin::until([] { return false; }, 50);
        for (CTest5Dlg* page : m_main->Client()->findChildren<CTest5Dlg*>()) delete page;
        if (Globals::m_pCurrentFrameMgr) m_main->m_pExerPlayDlg->OnButtonStop();
        m_main->m_pExamDlg->m_bShowHelp = 0;
        m_main->m_pExamDlg->m_bQuickTest = 0;
        QCOMPARE(CExamDlg::m_bTestBusy, 0);
        for (CTestTM* slot : std::as_const(paper()->m_arrTestTM)) slot->m_nState = 0;
        Globals::ExecuteSQL(QStringLiteral("delete from tb_op_tm"));
        Globals::ExecuteSQL(QStringLiteral("delete from tb_op_test"));
        MsgBox::clear();
    }
    void endCase()
    {
        delete m_main;
        QVERIFY(!Globals::m_pTestToolbar);
        Globals::CloseConnection();
        delete m_fixture;
    }

    CTest* paper() const { return m_main->m_pKM->m_arrTest.first(); }
    CTestPlayDlg* host() const { return m_main->m_pTestPlayDlg; }
    // A quick test on the paper, question 1 running.
    void start()
    {
        MsgBox::clear();
        m_main->m_pExamDlg->m_bTestBusy = 1;
        CExamDlg::StartTestSequence(paper());
        QVERIFY(TestPaper::Toolbar());
        QVERIFY(TestGuard::Until([] { return TestPaper::CurrentNumber() == 1001; }));
    }
    // Ends the running test with Yes to every question.
    void end()
    {
        TestPaper::EndTest();
        QVERIFY(!TestPaper::Toolbar());
        QVERIFY(TestGuard::Until([] { return !Globals::m_pCurrentFrameMgr; }));
    }

    static inline const QString kTimeQuestion =
        QStringLiteral("考试时间询问:考试时间未到,您确定要交卷吗");

    // The attempts stored, as "id|result", and the number of tests stored.
    static QStringList attemptRows()
    {
        QStringList out;
        Globals::ReadSQL(QStringLiteral("select f_id, f_result from tb_op_tm order by rowid"), {},
                         [&](const CDbRow& row) {
                             out << row.Text(QStringLiteral("f_id")) + u'|' +
                                        row.Text(QStringLiteral("f_result"));
                         });
        return out;
    }
    static int testRows()
    {
        int n = 0;
        Globals::ReadSQL(QStringLiteral("select * from tb_op_test"), {},
                         [&](const CDbRow&) { ++n; });
        return n;
    }

    // A clock that stands still at a moment the test moves.
    struct FixedClock {
        qint64 now = 0;
        FixedClock() : now(QDateTime::currentSecsSinceEpoch())
        {
            Clock::setNowForTest([this] { return now; });
        }
        ~FixedClock() { Clock::setNowForTest({}); }
    };

    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
    QRect m_normal;
};
