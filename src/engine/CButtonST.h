#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "platform/base/ColorRef.h"
#include "platform/ui/PopupMenu.h"

// The button of every simulated surface: its face is the out-picture, or the
// in-picture while the mouse is over it or it is pressed; pixels of the colour
// 0xFFEEFF are transparent. It reports through plain callbacks (click, hover,
// leave, right button), can carry a tool tip, can be a two-state button and
// draws a blinking outline while its frame's hint blinks. Made while a
// question script runs, it registers with the run, which destroys it.
class CButtonST : public QAbstractButton {
    Q_OBJECT
public:
    using Callback = int (*)(CButtonST*);

    static constexpr ColorRef kKeyColor = MakeColorRef(255, 238, 255);

    // Indexes of m_crStateColors: background and text while hovered or
    // pressed, at rest, and focused.
    enum {
        ColorBkHover,
        ColorTextHover,
        ColorBkNormal,
        ColorTextNormal,
        ColorBkFocus,
        ColorTextFocus,
        ColorCount
    };
    // m_nImageAlign: the picture left of the caption, above it, right of it.
    enum { ImageLeft, ImageAbove, ImageRight };

    CButtonST();
    ~CButtonST() override;

    // Makes the window: a child of pParent at rect with a window style
    // (WindowStyle bits and a button type) and a control id.
    bool Create(const QString& caption, quint32 style, const QRect& rect, QWidget* pParent,
                int nID);
    int GetDlgCtrlID() const { return m_nID; }

    // The pictures stay untouched; the button masks copies of them. The
    // colour arguments are ignored: the key colour is always 0xFFEEFF.
    int SetStateBitmaps(const QImage& in, ColorRef crIn, const QImage& out, ColorRef crOut);
    int SetBitmapResources(const QString& in, ColorRef crIn, const QString& out, ColorRef crOut);
    // Icons carry their own transparency; with bGreyOut the out-icon is a grey
    // copy of the in-icon.
    int SetIconPair(const QImage& in, const QImage& out, bool bGreyOut = false);
    int SetIconResources(const QString& in, const QString& out);
    void FitToBitmap();

    int SetChecked(int nCheck, int bRepaint);
    void SetCheck(int nCheck);
    int GetCheck() const { return m_nCheckState; }
    void SetButtonStyle(quint32 type, int bRedraw);

    void SetTipText(const QString& text, int bActivate);
    int ActivateTip(int bActivate);
    int SetFlatLook(int bFlat, int bRepaint);
    int SetImageAlign(int nAlign, int bRepaint);
    int SetStateColor(int nIndex, ColorRef crColor, int bRepaint);
    int GetStateColor(int nIndex, ColorRef* pColor) const;
    int ShiftStateColor(int nIndex, int nShade, int bRepaint);
    int SetTrackInactive(int bTrack);
    int SetHoverCursor(const QString& resource, int bRepaint);
    int SetHoverBorder(int bBorder, int bRepaint);
    int SetFlatFocusRect(int bFlatFocus, int bRepaint);
    int IsDefaultButton() const { return m_bDefaultButton; }
    int SetCopyParentBk(int bRepaint);
    int SetLink(const QString& link);
    // A menu registered with PopupMenu::Register; its first sub-menu opens on a
    // click and the chosen command is posted to pTarget as WM_MENU_COMMAND.
    int SetPopupMenu(int nMenuID, QObject* pTarget, int bRepaint);

    virtual int PaintBackground(QPainter& dc, const QRect& rect);
    virtual int PaintBorder(QPainter& dc, const QRect& rect);

    Callback m_pfnOnHover = nullptr;
    Callback m_pfnOnClick = nullptr;
    Callback m_pfnOnLeave = nullptr;
    Callback m_pfnOnRButtonDown = nullptr;
    int m_bBlink = 0;
    ColorRef m_crBlink = MakeColorRef(255, 0, 0);
    int m_bGreyWhenDisabled = 1;
    int m_bFlatLook = 1;
    int m_bHover = 0;
    int m_bCopyParentBk = 0;
    int m_bPressed = 0;
    int m_bFocused = 0;
    int m_bDisabled = 0;
    int m_bDefaultButton = 0;
    int m_bCheckMode = 0;
    int m_nImageAlign = ImageLeft;
    int m_bHoverBorder = 1;
    int m_bFlatFocusRect = 0;
    ColorRef m_crStateColors[ColorCount] = {};
    QPointer<QObject> m_hMenuTarget;
    int m_bMenuOpen = 0;
    std::optional<PopupMenu> m_hPopupMenu;
    std::optional<QCursor> m_hHoverCursor;
    struct Tip {
        bool created = false;
        bool hasTool = false;
        bool active = false;
        QString text;
    } m_tip;
    QPixmap m_bmpParentBk;  // copy of the parent behind the button, when cached
    int m_bTrackInactive = 1;
    int m_nCheckState = 0;
    int m_nButtonType = 31;
    QString m_szLink;
    struct Picture {
        QImage image;  // a transparent copy of the picture handed in
        int width = 0;
        int height = 0;
        ColorRef key = kKeyColor;
    };
    Picture m_icons[2];   // in, out
    Picture m_images[2];  // in, out

protected:
    void PreSubclassWindow(quint32 style);
    virtual void DrawItem(QPainter& dc);

    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void OnClicked();
    // Hovers the button while pos lies on it, and reports the hover after
    // 1 ms unless bReport is false.
    void TrackHover(const QPoint& pos, bool bReport = true);
    // Whether the button left the pointer rather than the pointer the button:
    // hidden, or covered by a sibling, with the pointer still on its place.
    bool GoneFromUnderPointer() const;
    void CancelHover();
    void ReleasePictures();
    void RefreshTip();
    void Redraw(int bRepaint);

    int m_nID = 0;
    bool m_bTrackingLeave = false;  // a hover was started: its leave is reported
    QTimer m_hoverTimer;
    // Where the button went from under the pointer after its hover was
    // reported (hidden or covered while the pointer stood still), and the
    // count of mouse moves then: back under that pointer is no new entry.
    struct StillPointer {
        QPoint at;
        quint64 moves = 0;
    };
    std::optional<StillPointer> m_leftUnderStillPointer;
};
