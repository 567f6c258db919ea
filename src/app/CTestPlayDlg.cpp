#include "CTestPlayDlg.h"

#include "app/CAttemptRow.h"
#include "app/CStepMark.h"
#include "data/CProgressStore.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CTestTM.h"
#include "data/Globals.h"
#include "engine/CFrameMgr.h"
#include "engine/CreateTM.h"
#include "platform/base/Clock.h"
#include "platform/ui/ChildPopup.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

CTestPlayDlg::CTestPlayDlg() : HtmlDialog(IDD, ChildPage)
{
    // The question's popups are children of the stage; keys typed anywhere
    // in it reach the question once, and Enter and Escape end here.
    ChildPopup::SetPopupHost(this);
    KeyRouter::SetRoute(this, KeyRouter::ForwardConsumeEnterEscape);
    // Tab never leads into the pages it covers.
    KeyRouter::SetTabScope(this);
    View()->setKeyHook([](int vk) { CFrameMgr::ForwardKey(vk); });
}

bool CTestPlayDlg::OnInitDialog()
{
    Navigate(u"file://"_s + Globals::DataPath(u"testplay.htm"_s));
    return true;
}

void CTestPlayDlg::RunQuestion(int n)
{
    // A message box on the way (the state of the question left not kept, a
    // pack missing) runs the event loop: the clock may end the test, or the
    // learner choose another question, as it closes. The question asked for
    // last runs; nothing more is done for one asked for before.
    const CStepMark began(++m_nQuestionsAsked);
    Globals::StopStepTimer();
    // Left before anything shows a box: what is chosen as it closes finds no
    // question to leave again.
    CFrameMgr* running = std::exchange(Globals::m_pCurrentFrameMgr, nullptr);
    Globals::m_pCurrentFrame = nullptr;
    // One left while it was being built never ran: nothing to record.
    if (running && running->m_tStart > 0) {
        running->m_tEnd = Clock::now();
        const int paperID = m_pTest ? m_pTest->m_nID : 0;
        const QString start = Clock::localText(m_pTest ? m_pTest->m_tStart : 0);
        const QString opid = u"test_%1_%2_%3"_s.arg(paperID).arg(start).arg(running->m_nNumber);
        CAttemptRow::Write(*running, opid, running->m_pTM ? running->m_pTM->m_bDoneInTest : 0);
        // The question's state is kept as it is left, so that a crash or a
        // kill later in the test loses nothing.
        if (running->m_pTM) CProgressStore::SaveTMState(*running->m_pTM);
    }
    delete running;
    if (!began.Unchanged()) return;

    if (!m_pTest || n < 1 || n > kMaxPosition || n > m_pTest->m_arrTestTM.size()) return;
    CTestTM* slot = m_pTest->m_arrTestTM[n - 1];
    slot->m_nState = 1;
    const QRect page = geometry();
    CFrameMgr* script =
        CreateTM(this, (page.width() - 800) / 2, (page.height() - 600) / 2, 1, slot->m_nTmid);
    // None when the one asked for next took its place meanwhile.
    if (!began.Unchanged()) return;
    Globals::m_pCurrentFrameMgr = script;
    if (!script) return;
    script->m_tStart = Clock::now();
    script->SetTM(slot->m_pTM);
    script->SetOwner(this);
    script->SetShowHelpButton(0);
    script->m_bTestMode = 1;
    script->StartQuestion();
}

void CTestPlayDlg::OnTimer(int nID)
{
    // Nothing starts the step timer here; were it running, each tick would
    // advance the running question.
    if (nID == IDT_STEP_TICK && Globals::m_pCurrentFrameMgr)
        Globals::m_pCurrentFrameMgr->NextFrame();
    HtmlDialog::OnTimer(nID);
}

qintptr CTestPlayDlg::OnMessage(int nMsg, qintptr wParam, qintptr lParam)
{
    if (nMsg == WM_EXAM_GOTO_QUESTION) {
        RunQuestion(int(wParam));
        return 0;
    }
    return HtmlDialog::OnMessage(nMsg, wParam, lParam);
}
