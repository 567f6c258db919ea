#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>

#include "platform/ui/Window.h"

class CButtonST;
class CFigure;
class CPopupInfo;
class QPainter;

// The window every simulated surface of a question is made of: its face is
// one picture, painted unscaled at the client origin, with outline figures
// over it while it blinks. It forwards key presses to the running script
// (Enter and Escape travel on to the windows below, so a panel never closes
// on them), keeps the popups that must follow it, and registers with the
// running script, which destroys it when the run ends.
class CBkDialog : public Window {
    Q_OBJECT
public:
    // Plain callbacks, called with the dialog; the result is ignored. The
    // skinned dialog only stores them; frames call them.
    using Callback = int (*)(CBkDialog*);

    // Templates: a hidden child window, and a popup that here becomes a child
    // of the question's host window (see ChildPopup); the hint window's
    // popup, a window of its own that belongs to the host, and the start-menu
    // page of the subclasses.
    enum { IDD_CHILD = 129, IDD_POPUP = 130, IDD_HINT = 135, IDD_STARTMENU_PAGE = 137 };

    explicit CBkDialog(QWidget* pParent = nullptr);
    CBkDialog(int nTemplate, QWidget* pParent);
    ~CBkDialog() override;

    // Makes the window from a template with a parent, hidden; then applies the
    // shared control font and runs OnInitDialog. False when OnInitDialog fails.
    bool Create(int nTemplate, QWidget* pParent);
    bool Create(QWidget* pParent) { return Create(m_nTemplate, pParent); }
    virtual bool OnInitDialog() { return true; }
    // Whether a template makes a popup (130, and the hint window's 135).
    static bool IsPopupTemplate(int nTemplate);

    // Pictures are shared values: a replaced or destroyed background frees
    // nothing that another holder still uses, whatever bOwn says.
    void SetBackground(const QImage& bitmap, int bOwn, int bRedraw);
    // Resizes the window to its picture without moving it; nothing without one.
    void FitToBackground();
    // Registers a popup that CFrame::RepositionPopups places at (x, y) of this
    // dialog's client area, or at this dialog's top-left corner on the screen
    // plus (x, y).
    void AddPopup(QWidget* pWnd, int x, int y);
    void AddRelativePopup(QWidget* pWnd, int x, int y);

    virtual void DrawFigures(QPainter& dc);
    // A transparent picture of the rectangle's size (pure green, masked).
    QPixmap CreateMaskedImageList(const QRect& rect) const;

    // IDT_BLINK toggles the blink state and repaints the rectangle figures and
    // the blink windows.
    void OnTimer(int nID) override;

    Callback m_pfnOnRButtonDown = nullptr;
    Callback m_pfnOnRButtonUp = nullptr;
    Callback m_pfnOnLButtonDown = nullptr;
    Callback m_pfnOnLButtonUp = nullptr;
    Callback m_pfnOnLButtonDblClk = nullptr;
    Callback m_pfnOnMouseMove = nullptr;
    Callback m_pfnOnHScroll = nullptr;
    Callback m_pfnOnVScroll = nullptr;
    QImage m_hBkBitmap;  // null: no background
    int m_nBkWidth = 0;
    int m_nBkHeight = 0;
    int m_bOwnBitmap = 0;
    int m_bBlinkOn = 0;
    QList<QPointer<QWidget>> m_arrChildren;
    QList<CPopupInfo*> m_arrPopups;
    QList<CPopupInfo*> m_arrRelativePopups;
    QList<CFigure*> m_arrFigures;
    QList<QPointer<CButtonST>> m_arrBlinkWnds;

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    int m_nTemplate = IDD_CHILD;
};
