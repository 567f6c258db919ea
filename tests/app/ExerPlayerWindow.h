#pragma once

#include <QtTest>
#include <functional>

#include "AppFixture.h"
#include "AppMainWindow.h"
#include "HtmlViewTester.h"
#include "ProgressNotKept.h"
#include "RunningQuestion.h"
#include "TestClickScript.h"
#include "TestQuestion.h"
#include "app/CExerDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CQuillonDlg.h"
#include "data/CDbRow.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

// One main window on a small app folder with an open database; its exercise
// list, player and review list are driven through their pages. A test's
// initTestCase, init, cleanup and cleanupTestCase call startCase, startRow,
// endRow and endCase.
class ExerPlayerWindow : public QObject {
protected:
    static inline const QString kImportant = u"重要提示"_s;
    static inline const QString kOutOfRange = u"您要跳转到的题目超出范围!"_s;
    static inline const QString kDemoOver = u"全程演示结束!下面程序将从第一步开始练习！"_s;
    // A question that only shows its frames (its script has no steps), four of
    // them, none with a hint line.
    static constexpr int kFrameOnly = 1086;

    static CTM* record(int id)
    {
        for (CTM* tm : std::as_const(Globals::m_arrTM))
            if (tm->m_nID == id) return tm;
        return nullptr;
    }

    // The frames a real press on method 1 steps through until frame n shows.
    static void stepTo(int n)
    {
        for (int guard = 0; currentFrame() < n && guard < 30; ++guard)
            QTest::mouseClick(Globals::m_pCurrentFrame, Qt::LeftButton, {},
                              TestClickScript::kMethod1.center());
        QCOMPARE(currentFrame(), n);
    }

    // A real click on an element of the player's page, once it has loaded.
    static bool clickPlayer(const QString& id)
    {
        return HtmlViewTester::clickPage(CQuillonDlg::Main()->m_pExerPlayDlg, id);
    }

    static QStringList attemptRows()
    {
        QStringList out;
        Globals::ReadSQL(u"select f_id, f_zsdid, f_result from tb_op_tm order by rowid"_s, {},
                         [&](const CDbRow& row) {
                             out << u"%1|%2|%3"_s.arg(row.Text(u"f_id"_s), row.Text(u"f_zsdid"_s),
                                                      row.Text(u"f_result"_s));
                         });
        return out;
    }

    static QString messages()
    {
        QStringList out;
        for (const MsgBox::Message& m : MsgBox::recorded())
            out << (m.caption.isEmpty() ? m.text : m.caption + u':' + m.text);
        return out.join(u';');
    }

    // The ids of a list page's question rows with their state pictures; a state
    // cell of another class than the one the data folder's style sheets style is
    // shown in brackets.
    static QString listedRows(HtmlDialog* page, const QString& table)
    {
        HtmlViewTester::waitForLoaded(page->View());
        return HtmlViewTester::evaluate(
                   page->View(),
                   u"Array.from(document.getElementById('%1').rows).slice(1).map(function(r){"
                   "var c=r.cells[0],i=c.querySelector('img');"
                   "return r.id+(c.matches('[class=\"spec\"]')?'':'['+c.className+']')"
                   "+(i?'='+i.getAttribute('src'):'');}).join(' ')"_s.arg(table))
            .toString();
    }

    void startCase()
    {
        m_fixture = new AppFixture;
        QVERIFY(TestQuestion::WritePack(m_fixture->path(), 1001, TestQuestion::FrameFile({2, 1, 0}),
                                        TestQuestion::Pictures(3)));
        QVERIFY(TestQuestion::WritePack(m_fixture->path(), 1002, TestQuestion::FrameFile({1, 0, 0}),
                                        TestQuestion::Pictures(3)));
        QVERIFY(TestQuestion::WritePack(m_fixture->path(), kFrameOnly,
                                        TestQuestion::FrameFile({0, 0, 0, 0}),
                                        TestQuestion::Pictures(4)));
        TestClickScript::Register(1001);
        TestClickScript::Register(1002);
        m_main = AppMainWindow::Open(*m_fixture);
        QVERIFY(m_main);
        m_normal = m_main->m_rcSaved;
        Globals::StartLog(QString());  // the run's trace, which names the refusals
    }
    void startRow()
    {
        MsgBox::clear();
        TestClickScript::keys().clear();
    }
    void endRow()
    {
        if (Globals::m_pCurrentFrameMgr) player()->OnButtonStop();
        player()->KillTimer(IDT_SLIDE_DEMO);
        Globals::m_bExerRunning = 0;
        player()->m_bAutoNext = 0;
        player()->m_bAutoHelp = 0;
        player()->m_nSlideInterval = 5;
        // The exercise list as it first shows, whatever filter or keyword a
        // row chose: no function depends on which ran before it.
        m_main->m_pExerDlg->m_nFilter = 0;
        m_main->m_pExerDlg->m_strMatch.clear();
        m_main->m_pExerDlg->UpdateData(false);
        m_main->m_rcSaved = m_normal;
        if (m_main->geometry() != m_normal) m_main->setGeometry(m_normal);
        setStates(u"1001:0 1002:0"_s);
        Globals::ExecuteSQL(u"delete from tb_op_tm"_s);
        Globals::ExecuteSQL(u"delete from tb_st_tm where f_id = ?"_s, {kFrameOnly});
        if (CTM* tm = record(kFrameOnly)) {
            Globals::m_arrTM.removeOne(tm);
            delete tm;
        }
    }
    void endCase()
    {
        delete m_main;
        Globals::CloseConnection();
        delete m_fixture;
    }

    CExerPlayDlg* player() const { return m_main->m_pExerPlayDlg; }
    // The player on the given questions, started at position n.
    void play(const QList<int>& ids, int n)
    {
        player()->ClearPlayList();
        for (int id : ids) player()->AddToPlayList(record(id));
        m_main->ShowPage(player());
        player()->LoadQuestion(n);
        QVERIFY(HtmlViewTester::waitForLoaded(player()->View()));
    }
    void setStates(const QString& states)
    {
        for (const QString& item : states.split(u' ', Qt::SkipEmptyParts)) {
            const QStringList pair = item.split(u':');
            record(pair[0].toInt())->m_nStatus = pair[1].toInt();
        }
    }
    // Puts the frame-only question into the course until cleanup (the lists
    // would show it to the other tests).
    void addFrameOnly()
    {
        if (!record(kFrameOnly)) TestQuestion::AddRecord(kFrameOnly);
    }
    // From now on until the returned guard goes: the states of questions
    // cannot be kept (the database refuses them, and a folder stands where
    // their text file would be written); the learner is told at the next
    // save. Or, with missing, question 1002's pack is gone.
    [[nodiscard]] QScopeGuard<std::function<void()>> failing(const QString& what)
    {
        if (what != u"missing"_s)
            return progressNotKept(u"tb_st_tm"_s, m_fixture->file(u"pf_blue/.tm.st"_s));
        const QString pack = m_fixture->file(u"dat/tmdb/1002.dat"_s);
        QFile::rename(pack, pack + u".moved"_s);
        return qScopeGuard(
            std::function<void()>([pack] { QFile::rename(pack + u".moved"_s, pack); }));
    }

    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
    QRect m_normal;
};
