// The main window as a window: the caption and frame it paints itself, its
// minimise and quit buttons, dragging it, following its moves, and the close
// requests it takes (Alt+F4 belongs to the running question; only the quit
// button or the session's end closes it).

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWindow>

#include "app/CExerPlayDlg.h"
#include "app/CQuillonDlg.h"
#include "app/CTestPlayDlg.h"
#include "data/Globals.h"
#include "engine/CFrameMgr.h"
#include "platform/ui/AltF4Watch.h"
#include "platform/ui/InputState.h"
#include "platform/ui/VirtualKey.h"

bool CQuillonDlg::ForwardCloseAsAltF4()
{
    // While F4 is held the window manager keeps the keyboard, and the program
    // counts as inactive, its recorded keys let go, from the grab's first
    // moments; F4's repeats then bring more close requests. Alt is still down
    // all the while: the window system's own state says so (the raw key
    // events on X, which need no round trip).
    const bool altHeld =
        InputState::IsKeyDown(VirtualKey::Alt) ||
        (AltF4Watch::Active() ? AltF4Watch::AltHeld()
                              : bool(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier));
    if (!altHeld) return false;
    ForwardAltF4();
    return true;
}

void CQuillonDlg::ForwardAltF4()
{
    CFrameMgr* run = Globals::m_pCurrentFrameMgr;
    const bool inPlayer = run && run->m_pOwner &&
                          (run->m_pOwner == m_pExerPlayDlg || run->m_pOwner == m_pTestPlayDlg);
    if (!inPlayer || !run->m_pfnOnKeyDown) return;
    // The question reads the keys held as they were at the press: Alt and F4
    // down, however late the window manager's close request came.
    const int f4 = VirtualKey::F1 + 3;
    InputState::WithKeysHeld({VirtualKey::Alt, f4}, [f4] { CFrameMgr::ForwardKey(f4); });
}

void CQuillonDlg::EndSession()
{
    m_bEnding = true;
    close();
    // A window shown again (under test) takes Alt+F4 as before.
    m_bEnding = false;
}

void CQuillonDlg::closeEvent(QCloseEvent* e)
{
    // Without a window manager Alt+F4 reaches the question as a key; with
    // one, it comes as a close request, which AltF4Watch keeps from the window
    // when the X server told of the press, and which arrives here otherwise.
    // Either way it never closes the window.
    if (!m_bEnding && ForwardCloseAsAltF4()) {
        e->ignore();
        return;
    }
    SaveSettings();
    HtmlDialog::closeEvent(e);
}

void CQuillonDlg::moveEvent(QMoveEvent* e)
{
    HtmlDialog::moveEvent(e);
    // The popups of the question's current frame follow the window.
    if (Globals::m_pCurrentFrameMgr) Globals::m_pCurrentFrameMgr->RepositionCurrentPopups();
}

void CQuillonDlg::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    DrawCaption(dc);
}

void CQuillonDlg::DrawCaption(QPainter& dc)
{
    const int w = width();
    const int h = height();
    dc.fillRect(0, 0, w, kFrame + 1, kFrameColor);
    dc.fillRect(0, 0, kFrame, h, kFrameColor);
    dc.fillRect(0, h - kFrame, w, kFrame, kFrameColor);
    dc.fillRect(w - kFrame, 0, kFrame, h, kFrameColor);
    const QRect title(kFrame, kFrame, w - 2 * kFrame, kCaption);
    dc.fillRect(title, kFrameColor);
    if (!m_bmpTitle.isNull()) {
        dc.save();
        dc.setClipRect(title);
        dc.drawImage(title.topLeft(), m_bmpTitle);
        dc.restore();
    }
    const QRect quit(title.right() + 1 - 40, title.top() + 3, 34, 25);
    const QRect min(quit.left() - 38, quit.top(), 34, 25);
    const QImage& quitPicture = m_bQuitHover ? m_bmpQuitIn : m_bmpQuitOut;
    const QImage& minPicture = m_bMinHover ? m_bmpMinIn : m_bmpMinOut;
    if (!quitPicture.isNull()) dc.drawImage(quit, quitPicture);
    if (!minPicture.isNull()) dc.drawImage(min, minPicture);
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    m_rcQuit = quit.translated(origin);
    m_rcMin = min.translated(origin);
}

void CQuillonDlg::SetCaptionHover(bool bQuit, bool bMin)
{
    if (bQuit == m_bQuitHover && bMin == m_bMinHover) return;
    m_bQuitHover = bQuit;
    m_bMinHover = bMin;
    update(0, 0, width(), kFrame + kCaption);
}

void CQuillonDlg::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        HtmlDialog::mousePressEvent(e);
        return;
    }
    const QPoint global = e->globalPosition().toPoint();
    if (m_rcQuit.contains(global)) {
        // A click, with Alt held or not: never Alt+F4.
        EndSession();
        return;
    }
    if (m_rcMin.contains(global)) {
        showMinimized();
        return;
    }
    // The caption, the frame and any other point no child covers drag the
    // window. A press a child left alone comes here too (Qt hands it on to
    // the parents): the lesson picture, a label, a page.
    if (childAt(e->position().toPoint())) {
        HtmlDialog::mousePressEvent(e);
        return;
    }
    // The move starts once the pointer has gone the platform's drag distance
    // with the button down: a click, whose release may come before the window
    // manager has taken the pointer for a move, never starts one.
    m_ptPressed = global;
    m_bDragPending = true;
}

void CQuillonDlg::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint global = e->globalPosition().toPoint();
    // A release that never came (the pointer left the window, a grab took
    // it) ends the drag as one would.
    if (!(e->buttons() & Qt::LeftButton)) m_bDragPending = m_bDragging = false;
    if (m_bDragging) {
        move(global - m_ptDragOffset);
        return;
    }
    if (m_bDragPending) {
        if ((global - m_ptPressed).manhattanLength() <
            QGuiApplication::styleHints()->startDragDistance())
            return;
        m_bDragPending = false;
        if (windowHandle() && windowHandle()->startSystemMove()) return;
        // Without a window manager that moves windows, the window follows the
        // pointer itself from where it was pressed.
        m_bDragging = true;
        m_ptDragOffset = m_ptPressed - pos();
        move(global - m_ptDragOffset);
        return;
    }
    SetCaptionHover(m_rcQuit.contains(global), m_rcMin.contains(global));
    HtmlDialog::mouseMoveEvent(e);
}

void CQuillonDlg::mouseReleaseEvent(QMouseEvent* e)
{
    m_bDragPending = m_bDragging = false;
    HtmlDialog::mouseReleaseEvent(e);
}

void CQuillonDlg::leaveEvent(QEvent* e)
{
    SetCaptionHover(false, false);
    HtmlDialog::leaveEvent(e);
}
