/*
 * Turns mouse events into calls of the script's callback slots and runs the frame's hint. Presses
 * go through LeftPress, which either calls the slot at once or starts a timer that OnTimer ends
 * and a double click cancels. The help button's static callbacks act on the current frame:
 * ShowHint starts the hint window and the blinking, HideHint puts both away.
 */
#include "CFrame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "data/CKM.h"
#include "data/Globals.h"
#include "engine/CButtonST.h"
#include "engine/CFrameInfo.h"
#include "engine/CFrameMgr.h"
#include "engine/CHelpDlg.h"
#include "engine/CHelpLine.h"
#include "engine/CPopupInfo.h"
#include "platform/ui/ChildPopup.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowStyle.h"

namespace {
constexpr int kBlinkPeriod = 800;
constexpr int kHelpButtonID = 1030;
}  // namespace

CFrame::CFrame(QWidget* pParent) : CFrame(IDD_CHILD, pParent) {}

CFrame::CFrame(int nTemplate, QWidget* pParent) : CBkDialog(nTemplate, pParent)
{
    KeyRouter::SetRoute(this, KeyRouter::ForwardConsumeEnterEscape);
    // The scripts' move callbacks expect every move, not only those of a drag.
    setMouseTracking(true);
}

// A frame that was left while the mouse was busy on it (its press took a step)
// may still get the rest of that input; a hidden frame ignores it.

void CFrame::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    if (isHidden()) return;
    if (e->button() == Qt::LeftButton)
        LeftPress();
    else if (e->button() == Qt::RightButton)
        Call(m_pfnOnRButtonDown);
}

void CFrame::LeftPress()
{
    // Remembered so that a double click can tell whether its first press came to this frame.
    m_bLeftPressed = true;
    // With a double-click time of 400 ms the click is delivered after 420 ms, unless
    // mouseDoubleClickEvent stops the timer first.
    if (m_bWaitDblClk)
        SetTimer(IDT_DEFERRED_CLICK, QApplication::doubleClickInterval() + 20);
    else
        Call(m_pfnOnLButtonDown);
}

void CFrame::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    if (isHidden()) return;
    if (e->button() == Qt::LeftButton)
        Call(m_pfnOnLButtonUp);
    else if (e->button() == Qt::RightButton)
        Call(m_pfnOnRButtonUp);
}

void CFrame::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click; a right one has no slot.
    e->accept();
    if (isHidden() || e->button() != Qt::LeftButton) return;
    // The first press went to the frame that was current then and took it
    // away: on this frame the second press is a press of its own.
    if (!m_bLeftPressed) return LeftPress();
    // The pair is used up; the next double click needs a first press of its own. On a frame that
    // does not wait, m_pfnOnLButtonDown has already run for the first press, and this call comes
    // on top of it.
    m_bLeftPressed = false;
    if (m_bWaitDblClk) KillTimer(IDT_DEFERRED_CLICK);
    Call(m_pfnOnLButtonDblClk);
}

void CFrame::mouseMoveEvent(QMouseEvent* e)
{
    e->accept();
    if (isHidden()) return;
    Call(m_pfnOnMouseMove);
}

void CFrame::hideEvent(QHideEvent* e)
{
    // A press from before the frame was hidden must not count as the first half of a double click
    // after it is shown again.
    m_bLeftPressed = false;
    CBkDialog::hideEvent(e);
}

void CFrame::keyPressEvent(QKeyEvent* e)
{
    e->accept();
}

void CFrame::OnHScroll()
{
    Call(m_pfnOnHScroll);
}

void CFrame::OnVScroll()
{
    Call(m_pfnOnVScroll);
}

void CFrame::OnTimer(int nID)
{
    if (nID == IDT_DEFERRED_CLICK) {
        // The timer repeats until it is killed, and one press may give only one click. It is
        // stopped before the callback, which may take the learner to another frame.
        KillTimer(IDT_DEFERRED_CLICK);
        Call(m_pfnOnLButtonDown);
        return;
    }
    CBkDialog::OnTimer(nID);
}

void CFrame::RepositionPopups(CBkDialog* pDialog)
{
    if (!pDialog) return;
    // Relative popups are placed in screen coordinates: a dialog at (100, 50) and an offset of
    // (30, 20) give (130, 70). They have to be placed again whenever the dialog moves. The fixed
    // ones below use the offset as it is. Entries without a window are skipped.
    const QPoint origin = ChildPopup::ScreenTopLeft(pDialog);
    for (const CPopupInfo* info : std::as_const(pDialog->m_arrRelativePopups))
        if (info->m_pWnd)
            ChildPopup::MoveToScreen(info->m_pWnd, origin + QPoint(info->m_nX, info->m_nY));
    for (const CPopupInfo* info : std::as_const(pDialog->m_arrPopups))
        if (info->m_pWnd) info->m_pWnd->move(info->m_nX, info->m_nY);
}

CHelpDlg* CFrame::CreateHintDlg()
{
    // Repeated calls give the same window. The result is null while there is no frame description
    // or it has no hint lines, so callers must check it.
    if (m_pHintDlg || !m_pFrameInfo || m_pFrameInfo->m_helpInfo.m_arrLines.isEmpty())
        return m_pHintDlg;
    auto* hint = new CHelpDlg(m_pFrameInfo);
    m_pHintDlg = hint;
    hint->Create(IDD_HINT, this);
    hint->hide();
    RepositionPopups();
    return hint;
}

void CFrame::StartHint()
{
    // The hint window is not made here; without an earlier CreateHintDlg only the blinking starts.
    if (m_pHintDlg) {
        m_pHintDlg->show();
        if (m_pFrameMgr) m_pHintDlg->Navigate(CHelpDlg::HintPagePath(m_pFrameMgr->m_nCurFrame));
    }
    OnTimer(IDT_BLINK);
    SetTimer(IDT_BLINK, kBlinkPeriod);
}

void CFrame::PutHintAway()
{
    KillTimer(IDT_BLINK);
    m_bHintShown = 0;
    m_bBlinkOn = 0;
    if (m_pHintDlg) m_pHintDlg->hide();
    // No outline may stay drawn.
    if (!m_arrFigures.isEmpty()) repaint();
    // The list holds guarded pointers, because a button may be destroyed while it is still listed;
    // such entries are null and are passed over.
    for (const QPointer<CButtonST>& b : std::as_const(m_arrBlinkWnds)) {
        if (!b) continue;
        b->m_bBlink = 0;
        b->repaint();
    }
}

void CFrame::CreateHelpButton()
{
    auto* button = new CButtonST;
    button->Create(QString(), WindowStyle::Child, QRect(720, 500, 0, 0), this, kHelpButtonID);
    if (CKM* km = Globals::m_pCurrentKM) {
        button->SetStateBitmaps(km->GetImage(QStringLiteral("help\\btn_help_in.jpg")), 0,
                                km->GetImage(QStringLiteral("help\\btn_help_out.jpg")), 0);
    }
    // The button was created with no size, so this has to come after the pictures are set.
    button->FitToBitmap();
    button->setVisible(m_pFrameMgr && m_pFrameMgr->GetShowHelpButton());
    button->m_pfnOnHover = &CFrame::ShowHint;
    button->m_pfnOnClick = &CFrame::ShowHint;
    button->m_pfnOnLeave = &CFrame::HideHint;
    m_pHelpButton = button;
    m_arrChildren.append(button);
}

int CFrame::ShowHint(CButtonST*)
{
    // The hint shown is that of the current frame, whichever frame the button sits on. A click
    // while hovering comes here a second time and starts the hint again, with another blink step
    // and a fresh 800 ms.
    CFrame* frame = Globals::m_pCurrentFrame;
    if (!frame) return 0;
    // Runs before StartHint looks at m_pHintDlg, so an override can still make the window.
    frame->OnBeforeShowHint();
    frame->m_bHintShown = 1;
    frame->StartHint();
    return 0;
}

int CFrame::HideHint(CButtonST*)
{
    if (CFrame* frame = Globals::m_pCurrentFrame) frame->PutHintAway();
    return 0;
}
