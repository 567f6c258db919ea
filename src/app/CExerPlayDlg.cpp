#include "CExerPlayDlg.h"

#include <QFile>
#include <QMutexLocker>
#include <QTimer>
#include <cerrno>
#include <limits>

#include "app/CAttemptRow.h"
#include "app/CHtmlDlg.h"
#include "app/CQuillonDlg.h"
#include "app/CStepMark.h"
#include "data/CProgressStore.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "engine/CFrame.h"
#include "engine/CFrameMgr.h"
#include "engine/CreateTM.h"
#include "platform/base/Clock.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/base/RegularFile.h"
#include "platform/base/TextFile.h"
#include "platform/ui/ChildPopup.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlView.h"
#include "platform/web/PageFileReply.h"

using namespace Qt::StringLiterals;

namespace {

// Where the frames of a question lie in the page.
constexpr int kFrameLeft = 0;
constexpr int kFrameTop = 2;

QString pagePath()
{
    return Globals::DataPath(u"exerplay.htm"_s);
}

QString pageUrl()
{
    return u"file://"_s + pagePath();
}

// Why the page cannot be read, as the view would be refused it; empty when
// it can. It is opened without waiting and not read.
QString unreadablePage()
{
    QFile file;
    errno = 0;
    const RegularFile::Status status = PageFileReply::OpenFile(file, pagePath());
    const int errnum = errno;
    return status == RegularFile::Ok ? QString() : RegularFile::reasonText(status, errnum);
}

}  // namespace

CExerPlayDlg::CExerPlayDlg() : HtmlDialog(IDD, ChildPage)
{
    const QString cfg = CQuillonDlg::CfgPath();
    const QString section = u"ExerPlay"_s;
    m_bAutoNext = IniFile::readInt(cfg, section, u"AutoNext"_s, 0);
    m_bAutoHelp = IniFile::readInt(cfg, section, u"AutoHelp"_s, 0);
    m_nSlideInterval = IniFile::readInt(cfg, section, u"SlideInterval"_s, 5);

    // The question's popups are children of this page; keys typed anywhere in
    // it reach the question once, and Enter and Escape end here.
    ChildPopup::SetPopupHost(this);
    KeyRouter::SetRoute(this, KeyRouter::ForwardConsumeEnterEscape);
    // Tab never leads into the pages it covers.
    KeyRouter::SetTabScope(this);

    HtmlView* view = View();
    view->setKeyHook([](int vk) { CFrameMgr::ForwardKey(vk); });
    view->bindInnerText(u"tmdesc"_s, &m_strTmDesc);
    view->bindValue(u"tmno"_s, &m_strTmNo);
    view->bindValue(u"tmtotal"_s, &m_strTmTotal);
    view->bindValue(u"tmgoto"_s, &m_strTmGoto);
    view->bindCheckBox(u"autonext"_s, &m_bAutoNext);
    view->bindCheckBox(u"autohelp"_s, &m_bAutoHelp);

    const auto bind = [this, view](const QString& id, int (CExerPlayDlg::*handler)()) {
        view->onClick(id, [this, handler](const HtmlView::Event&) { (this->*handler)(); });
    };
    bind(u"ButtonPrev"_s, &CExerPlayDlg::OnButtonPrev);
    bind(u"ButtonNext"_s, &CExerPlayDlg::OnButtonNext);
    bind(u"ButtonRedo"_s, &CExerPlayDlg::OnButtonRedo);
    bind(u"ButtonBack"_s, &CExerPlayDlg::OnButtonBack);
    bind(u"ButtonStop"_s, &CExerPlayDlg::OnButtonStop);
    bind(u"ButtonHelp"_s, &CExerPlayDlg::OnButtonHelp);
    bind(u"ButtonGoto"_s, &CExerPlayDlg::OnButtonGoto);
    bind(u"ButtonSlide"_s, &CExerPlayDlg::OnButtonSlide);
    bind(u"autonext"_s, &CExerPlayDlg::OnAutoNext);
    bind(u"autohelp"_s, &CExerPlayDlg::OnAutoHelp);
    connect(view, &HtmlView::loadFinished, this, [this](bool ok) {
        m_bPageLoaded = ok && View()->url() == QUrl::fromLocalFile(pagePath());
    });
}

bool CExerPlayDlg::OnInitDialog()
{
    Navigate(pageUrl());
    return true;
}

void CExerPlayDlg::Notice(const QString& text)
{
    MsgBox::show(text, u"重要提示"_s, MsgBox::Ok, MsgBox::Information);
}

void CExerPlayDlg::WriteAttemptRow(const CFrameMgr& script, bool bTrace)
{
    const CTM* tm = script.m_pTM;
    const QString sql = CAttemptRow::Write(script, u"op"_s + Clock::localText(script.m_tStart),
                                           tm ? tm->m_nStatus : 0);
    if (bTrace) Globals::WriteLog(sql);
}

void CExerPlayDlg::SaveState(const CFrameMgr& script)
{
    if (script.m_pTM) CProgressStore::SaveTMState(*script.m_pTM);
}

void CExerPlayDlg::LeaveQuestion(bool bTrace)
{
    Globals::StopStepTimer();
    // No longer the running one before its state is kept (which may show a
    // box): a click taken as the box closes finds no question to leave again.
    CFrameMgr* running = std::exchange(Globals::m_pCurrentFrameMgr, nullptr);
    Globals::m_pCurrentFrame = nullptr;
    if (!running) return;
    // One left while it was being built never ran: nothing to record.
    if (running->m_tStart > 0) {
        running->m_tEnd = Clock::now();
        WriteAttemptRow(*running, bTrace);
        SaveState(*running);
    }
    delete running;
}

bool CExerPlayDlg::LoadQuestion(int n)
{
    if (n < 1 || n > m_arrPlayList.size() || m_bLeaving) return true;
    // Without its page the player has no buttons: the learner is told which
    // file and why, and is taken back to where the player was started from,
    // once the start has run to its end.
    if (!m_bPageLoaded) {
        if (const QString reason = unreadablePage(); !reason.isEmpty()) {
            m_bLeaving = true;
            MsgBox::show(TextFile::failureMessage(u"读取exerplay.htm失败，请与技术支持联系！"_s,
                                                  pagePath(), reason));
            QTimer::singleShot(0, this, [this] {
                m_bLeaving = false;
                OnButtonStop();
            });
            return true;
        }
    }
    const CStepMark began(++m_nQuestionChanges);
    m_nCurrent = n;
    m_pCurrentTM = m_arrPlayList[n - 1];
    // A demonstration belongs to the question it was started on: it must not
    // go on through a question the learner has not seen.
    KillTimer(IDT_SLIDE_DEMO);
    ++m_nDemoChanges;

    LeaveQuestion(true);
    CFrameMgr* script = began.StillWanted()
                            ? CreateTM(this, kFrameLeft, kFrameTop, 1, m_pCurrentTM->m_nID)
                            : nullptr;
    if (!began.StillWanted()) {
        // Another page chosen as a box closed, the player not shown yet: the
        // run ends (the question built for it with it). A question or a stop
        // chosen meanwhile has done all there is.
        if (began.Unchanged()) EndRun();
        return began.PageStands();
    }
    Globals::m_pCurrentFrameMgr = script;
    if (script) {
        script->m_tStart = Clock::now();
        script->SetOwner(this);
        script->SetShowHelpButton(1);
        script->m_bAutoHelp = m_bAutoHelp;
        script->StartQuestion();
    }

    // The page stays; the question's values are pushed into it (as page
    // values, never as markup or script). Only a page not shown yet, or one
    // that a link replaced, is loaded, and receives them once it has.
    if (View()->url() != QUrl::fromLocalFile(pagePath()) ||
        (!m_bPageLoaded && !View()->isLoading()))
        Navigate(pageUrl());
    QString desc = m_pCurrentTM->m_strTmDesc;
    desc.replace(u"<BR>"_s, u"\r\n"_s).replace(u"<br>"_s, u"\r\n"_s);
    m_strTmDesc = m_pCurrentTM->m_strNo + u'.' + desc;
    m_strTmNo = QString::number(n);
    m_strTmTotal = QString::number(m_arrPlayList.size());
    m_strTmGoto.clear();
    UpdateData(false);
    return true;
}

CExerPlayDlg* CExerPlayDlg::FillPlayList(const QList<CTM*>& arrTM)
{
    CQuillonDlg* main = CQuillonDlg::Main();
    CExerPlayDlg* player = main ? main->m_pExerPlayDlg : nullptr;
    if (!player) return nullptr;
    player->ClearPlayList();
    for (CTM* tm : arrTM) player->AddToPlayList(tm);
    return player;
}

int CExerPlayDlg::StartPosition(int nAsked) const
{
    return nAsked >= 1 && nAsked <= m_arrPlayList.size() ? nAsked : 1;
}

void CExerPlayDlg::ShowStarted(int nReturnMode)
{
    m_nReturnMode = nReturnMode;
    // A start whose page cannot be read goes back at once.
    if (m_bLeaving) return;
    if (CQuillonDlg* main = CQuillonDlg::Main()) {
        if (main->m_pLeftHtmlDlg) main->m_pLeftHtmlDlg->hide();
        main->ShowPage(this);
    }
    repaint();
    update();
}

int CExerPlayDlg::OnButtonPrev()
{
    if (m_nCurrent > 1)
        LoadQuestion(m_nCurrent - 1);
    else
        Notice(u"已到第一题!"_s);
    return 0;
}

int CExerPlayDlg::OnButtonNext()
{
    if (m_nCurrent < m_arrPlayList.size())
        LoadQuestion(m_nCurrent + 1);
    else
        Notice(u"已到最后一题!"_s);
    return 0;
}

int CExerPlayDlg::GoToNextQuestion()
{
    return OnButtonNext();
}

int CExerPlayDlg::OnButtonRedo()
{
    LoadQuestion(m_nCurrent);
    return 0;
}

int CExerPlayDlg::OnButtonGoto()
{
    UpdateData(true);
    const int m = IniFile::atoi(m_strTmGoto);
    if (m >= 1 && m <= m_arrPlayList.size())
        LoadQuestion(m);
    else
        Notice(u"您要跳转到的题目超出范围!"_s);
    return 0;
}

int CExerPlayDlg::OnButtonBack()
{
    CFrameMgr* script = Globals::m_pCurrentFrameMgr;
    if (!script) return 0;
    if (script->m_nCurFrame < 2)
        MsgBox::show(u"当前是第一步，不能后退!"_s);
    else
        script->ShowFrame(script->m_nCurFrame - 1);
    return 0;
}

int CExerPlayDlg::OnButtonStop()
{
    if (!EndRun()) return 0;
    if (CQuillonDlg* main = CQuillonDlg::Main()) {
        switch (m_nReturnMode) {
        case ReturnToExercises:
            main->OnButtonExer();
            break;
        case ReturnToTests:
            main->OnButtonTest();
            break;
        case ReturnToReview:
            main->OnButtonErrors();
            break;
        default:
            break;
        }
    }
    return 0;
}

bool CExerPlayDlg::EndRun()
{
    const CStepMark began(++m_nQuestionChanges);
    // Its state is kept now, not only at exit, so that a crash or a kill after
    // the stop loses nothing.
    LeaveQuestion(false);
    // A question chosen as a box of it closed runs on.
    if (!began.Unchanged()) return false;
    if (CQuillonDlg* main = CQuillonDlg::Main(); main && main->IsSmallScreen())
        main->LeaveTestPlayMode();
    {
        // The demonstration timer stops at its next tick, finding no question.
        QMutexLocker lock(&Globals::m_csExerRunning);
        Globals::m_bExerRunning = 0;
    }
    // So does a page chosen meanwhile.
    return began.PageStands();
}

bool CExerPlayDlg::IsRunning() const
{
    const CFrameMgr* running = Globals::m_pCurrentFrameMgr;
    return (running && running->m_pOwner == this) || Globals::m_bExerRunning;
}

int CExerPlayDlg::OnButtonHelp()
{
    CFrameMgr* script = Globals::m_pCurrentFrameMgr;
    if (script && script->m_nCurFrame >= script->m_arrFrames.size()) return 0;
    CFrame* frame = Globals::m_pCurrentFrame;
    if (!frame) return 0;

    frame->OnBeforeShowHint();
    frame->m_bHintShown = !frame->m_bHintShown;
    if (!frame->m_bHintShown) {
        // Stops blinking with the outlines and blink windows cleared, which
        // one more blink step would leave drawn half of the time.
        frame->PutHintAway();
        return 0;
    }
    if (!frame->CreateHintDlg()) return 0;
    frame->StartHint();
    return 0;
}

int CExerPlayDlg::OnButtonSlide()
{
    ++m_nDemoChanges;
    m_nSlideStep = 0;
    // Whole seconds up to the longest period the timer takes (nearly 25
    // days); 0 and below run at the shortest.
    const int seconds = qBound(0, m_nSlideInterval, std::numeric_limits<int>::max() / 1000);
    SetTimer(IDT_SLIDE_DEMO, seconds * 1000);
    OnTimer(IDT_SLIDE_DEMO);
    return 0;
}

void CExerPlayDlg::OnTimer(int nID)
{
    if (nID != IDT_SLIDE_DEMO) {
        HtmlDialog::OnTimer(nID);
        return;
    }
    ++m_nSlideStep;
    CFrameMgr* script = Globals::m_pCurrentFrameMgr;
    if (!script) {
        KillTimer(IDT_SLIDE_DEMO);
        return;
    }
    if (m_nSlideStep > script->m_arrFrames.size()) {
        KillTimer(IDT_SLIDE_DEMO);
        const quint64 demo = m_nDemoChanges;
        MsgBox::show(u"全程演示结束!下面程序将从第一步开始练习！"_s);
        // The message box let other messages through; the question may be
        // gone, another one loaded or another demonstration under way.
        script = Globals::m_pCurrentFrameMgr;
        if (!script || demo != m_nDemoChanges) return;
        script->m_bAutoHelp = m_bAutoHelp;
        script->ShowFirstFrameAfterDemonstration();
        return;
    }
    // Each frame is shown with its hint window.
    script->m_bAutoHelp = 1;
    script->ShowFrame(m_nSlideStep);
}

int CExerPlayDlg::OnAutoNext()
{
    UpdateData(true);
    SaveSettings();
    return 0;
}

int CExerPlayDlg::OnAutoHelp()
{
    UpdateData(true);
    if (CFrameMgr* script = Globals::m_pCurrentFrameMgr) script->m_bAutoHelp = m_bAutoHelp;
    SaveSettings();
    return 0;
}

void CExerPlayDlg::SaveSettings()
{
    // A changed setting is kept at once; closing writes the settings again.
    if (CQuillonDlg* main = CQuillonDlg::Main()) main->SaveSettings();
}

qintptr CExerPlayDlg::OnQuestionFinished(qintptr wParam)
{
    if (wParam != 0) {
        LoadQuestion(int(wParam));
        return 0;
    }
    const CStepMark began(m_nQuestionChanges);
    // The finished state is kept at once.
    if (Globals::m_pCurrentFrameMgr) SaveState(*Globals::m_pCurrentFrameMgr);
    if (m_bAutoNext && began.StillWanted()) GoToNextQuestion();
    return 0;
}

qintptr CExerPlayDlg::OnMessage(int nMsg, qintptr wParam, qintptr lParam)
{
    if (nMsg == WM_QUESTION_FINISHED) return OnQuestionFinished(wParam);
    return HtmlDialog::OnMessage(nMsg, wParam, lParam);
}
