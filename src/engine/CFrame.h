#pragma once

#include <QPointer>

#include "engine/CBkDialog.h"

class CButtonST;
class CFinishDlg;
class CFrameInfo;
class CFrameMgr;
class CHelpDlg;

// One frame of a question: a skinned dialog showing one screenshot that turns
// the learner's mouse input into calls of the callback slots the script filled
// in its SetupFrame. The frame decides nothing; a wrong action reaches a
// callback that does nothing. Keys go to the script's key callback through the
// key routing; Enter and Escape end at the frame. The frame also carries its
// hint window and, on the last frame, the finish panel.
class CFrame : public CBkDialog {
    Q_OBJECT
public:
    explicit CFrame(QWidget* pParent = nullptr);
    CFrame(int nTemplate, QWidget* pParent);

    // Timer IDT_DEFERRED_CLICK delivers a held-back single click; others go to
    // the skinned dialog (IDT_BLINK is one blink step). Callers may call it
    // directly with IDT_BLINK.
    void OnTimer(int nID) override;
    // Called before a hint window is shown; a hook for subclasses.
    virtual void OnBeforeShowHint() {}

    // Scroll notifications: a scroll bar placed on the frame calls these.
    void OnHScroll();
    void OnVScroll();

    // Places the popups registered on any skinned dialog: a relative popup at
    // the dialog's top-left corner on the screen plus its offset, a fixed one
    // at its offset in the dialog's client area. Sizes and stacking stay.
    static void RepositionPopups(CBkDialog* pDialog);
    void RepositionPopups() { RepositionPopups(this); }

    // The frame's hint window, made hidden on first need and placed at the
    // hint position; none while the description has no hint line.
    CHelpDlg* CreateHintDlg();
    // Shows the hint window (reloading its page) when there is one, makes one
    // blink step at once and blinks every 800 ms from then on.
    void StartHint();
    // Stops blinking, hides the hint window and clears the outlines and the
    // blink windows.
    void PutHintAway();

    // A help button at (720, 500) whose hovering or clicking shows the hint of
    // the current frame and whose leaving puts it away.
    void CreateHelpButton();
    static int ShowHint(CButtonST* pButton);
    static int HideHint(CButtonST* pButton);

    CFrameMgr* m_pFrameMgr = nullptr;
    QPointer<CButtonST> m_pHelpButton;
    QPointer<CHelpDlg> m_pHintDlg;
    QPointer<CFinishDlg> m_pFinishDlg;
    CFrameInfo* m_pFrameInfo = nullptr;
    int m_bHintShown = 0;
    // Single clicks wait for the double-click time plus 20 ms, so that a
    // double click can replace them.
    int m_bWaitDblClk = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    // A key the frame's controls leave ends here; it never reaches the host.
    void keyPressEvent(QKeyEvent* e) override;

private:
    // A left press: held back on a frame that waits for double clicks.
    void LeftPress();
    // The first press of a double click came to this frame while it was shown.
    bool m_bLeftPressed = false;

    void Call(Callback pfn)
    {
        if (pfn) pfn(this);
    }
};
