#pragma once

#include <QString>

class QAbstractButton;

#include "platform/web/HtmlDialog.h"

// The help popup: a captioned window "帮助" on a fixed page of the data
// folder, run modally by the help buttons of the list pages.
class CHtmlPopupDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 271, IDR_HTML = 106 };
    // Moves the popup to (wParam, lParam), 800 by 600, and brings it forward.
    static constexpr int WM_POPUP_SHOW_AT = 0x83EB;

    // The popup on "about:blank" at (0, 0).
    CHtmlPopupDlg();
    // url: the page; x, y: screen position of the top-left corner.
    CHtmlPopupDlg(const QString& strUrl, int x, int y, QWidget* pParent, int bFlatScroll);

    // The modal help of a list page: a fixed page of the data folder, at the
    // page's top-left corner, with flat scroll bars.
    static int ShowForPage(const QWidget* pPage, const QString& strFile);

    bool OnInitDialog() override;
    void OnTimer(int nID) override;

    // The popup's own close button in its top-right corner, for desktops
    // without a window manager, where the window has no caption.
    QAbstractButton* CloseControl() const { return m_pCloseControl; }

    int m_bFlatScroll;
    int m_nTicks = 0;
    QString m_strUrl;
    int m_nX;
    int m_nY;

protected:
    qintptr OnMessage(int nMsg, qintptr wParam, qintptr lParam) override;
    void showEvent(QShowEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Gives the window, frame included, its size at its place.
    void PlaceFrame(QRect frame);
    // The window manager frames the window only after it shows: once the
    // frame's size is known, or changes, the whole window is placed again.
    void FollowFrame();
    QMargins FrameMargins() const;
    QRect m_rcFrame;
    QMargins m_placedMargins;
    bool m_bPlacing = false;
    QAbstractButton* m_pCloseControl = nullptr;
};
