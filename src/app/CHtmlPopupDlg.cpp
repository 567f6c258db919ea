/*
 * Shows one page in a captioned window and keeps that window, frame included, at a requested size
 * and place. Initialisation places the window and then loads the page. Because the frame's
 * thickness can change after placement, the show, move and resize events lead back to the
 * placement code, which compares margins and corrects the client size. The requested rectangle,
 * the margins last used and a re-entry flag are the state they share.
 */
#include "CHtmlPopupDlg.h"

#include <QScopedValueRollback>
#include <QToolButton>

#include "data/Globals.h"
#include "platform/web/HtmlView.h"

namespace {
constexpr int kCloseSize = 22;
// Clear of a vertical scroll bar along the right edge.
constexpr int kCloseRight = 22;
constexpr int kCloseTop = 4;
}  // namespace

CHtmlPopupDlg::CHtmlPopupDlg() : CHtmlPopupDlg(QStringLiteral("about:blank"), 0, 0, nullptr, 1) {}

CHtmlPopupDlg::CHtmlPopupDlg(const QString& strUrl, int x, int y, QWidget* pParent, int bFlatScroll)
    : HtmlDialog(IDD, CaptionedPopup),
      m_bFlatScroll(bFlatScroll),
      m_strUrl(strUrl),
      m_nX(x),
      m_nY(y)
{
    if (pParent) setParent(pParent);
    setWindowTitle(QStringLiteral("帮助"));
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setCursor(Qt::PointingHandCursor);
    // Clicking the button leaves the keyboard focus where it was.
    close->setFocusPolicy(Qt::NoFocus);
    close->setFixedSize(kCloseSize, kCloseSize);
    close->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; background: rgba(20, 60, 120, 200); border: none;"
        " border-radius: 3px; font-size: 16px; font-weight: bold; }"
        "QToolButton:hover { background: rgb(200, 40, 40); }"));
    connect(close, &QToolButton::clicked, this, [this] { OnCancel(); });
    m_pCloseControl = close;
}

void CHtmlPopupDlg::resizeEvent(QResizeEvent* e)
{
    // FollowFrame may resize the window again, so the button's position is worked out afterwards
    // from the final width: at 763 wide, x is 763 - 22 - 22 = 719.
    HtmlDialog::resizeEvent(e);
    FollowFrame();
    // Left of the page's vertical scroll bar, above the page.
    m_pCloseControl->move(width() - kCloseSize - kCloseRight, kCloseTop);
    m_pCloseControl->raise();
}

int CHtmlPopupDlg::ShowForPage(const QWidget* pPage, const QString& strFile)
{
    // The page's own corner in screen coordinates, since the popup is placed on the screen.
    const QPoint origin = pPage->mapToGlobal(QPoint(0, 0));
    CHtmlPopupDlg dlg(Globals::DataPath(strFile), origin.x(), origin.y(), nullptr, 1);
    return dlg.DoModal();
}

bool CHtmlPopupDlg::OnInitDialog()
{
    PlaceFrame(QRect(m_nX, m_nY, 763, 562));
    if (m_bFlatScroll) View()->setFlatScrollBars(true);
    Navigate(m_strUrl);
    return false;
}

QMargins CHtmlPopupDlg::FrameMargins() const
{
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

void CHtmlPopupDlg::PlaceFrame(QRect frame)
{
    m_rcFrame = frame;
    // Until the window is framed the client area takes the whole size.
    m_placedMargins = FrameMargins();
    // The resize and move below can raise events that call FollowFrame; the flag makes it return
    // at once instead of recursing, and is restored on exit.
    const QScopedValueRollback placing(m_bPlacing, true);
    // Only the client area is resized: with margins of 1, 30, 1 and 1, a 763 by 562 frame leaves
    // 761 by 531.
    resize(frame.size().shrunkBy(m_placedMargins));
    move(frame.topLeft());
}

void CHtmlPopupDlg::FollowFrame()
{
    if (m_bPlacing || !m_rcFrame.isValid() || !isVisible()) return;
    // Equal margins mean an ordinary move or resize, which must not be undone.
    if (FrameMargins() == m_placedMargins) return;
    // Placed before it was framed: where it was asked to be; framed anew
    // later: where the learner has left it.
    const QPoint at = m_placedMargins.isNull() ? m_rcFrame.topLeft() : frameGeometry().topLeft();
    PlaceFrame(QRect(at, m_rcFrame.size()));
}

void CHtmlPopupDlg::showEvent(QShowEvent* e)
{
    HtmlDialog::showEvent(e);
    if (m_rcFrame.isValid()) PlaceFrame(m_rcFrame);
}

void CHtmlPopupDlg::moveEvent(QMoveEvent* e)
{
    HtmlDialog::moveEvent(e);
    FollowFrame();
}

void CHtmlPopupDlg::OnTimer(int nID)
{
    if (nID == 1000) ++m_nTicks;
    HtmlDialog::OnTimer(nID);
}

qintptr CHtmlPopupDlg::OnMessage(int nMsg, qintptr wParam, qintptr lParam)
{
    if (nMsg != WM_POPUP_SHOW_AT) return HtmlDialog::OnMessage(nMsg, wParam, lParam);
    // This replaces the stored rectangle, so later frame corrections keep 800 by 600.
    PlaceFrame(QRect(int(wParam), int(lParam), 800, 600));
    show();
    raise();
    activateWindow();
    return 0;
}
