#include "CHtmlPopupDlg.h"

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
    HtmlDialog::resizeEvent(e);
    // Left of the page's vertical scroll bar, above the page.
    m_pCloseControl->move(width() - kCloseSize - kCloseRight, kCloseTop);
    m_pCloseControl->raise();
}

int CHtmlPopupDlg::ShowForPage(const QWidget* pPage, const QString& strFile)
{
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

void CHtmlPopupDlg::PlaceFrame(const QRect& frame)
{
    m_rcFrame = frame;
    // The frame's own size is known once the window shows; until then the
    // client area takes the whole size.
    const QRect current = frameGeometry();
    const QMargins margins(geometry().left() - current.left(), geometry().top() - current.top(),
                           current.right() - geometry().right(),
                           current.bottom() - geometry().bottom());
    resize(frame.size().shrunkBy(margins));
    move(frame.topLeft());
}

void CHtmlPopupDlg::showEvent(QShowEvent* e)
{
    HtmlDialog::showEvent(e);
    if (m_rcFrame.isValid()) PlaceFrame(m_rcFrame);
}

void CHtmlPopupDlg::OnTimer(int nID)
{
    if (nID == 1000) ++m_nTicks;
    HtmlDialog::OnTimer(nID);
}

qintptr CHtmlPopupDlg::OnMessage(int nMsg, qintptr wParam, qintptr lParam)
{
    if (nMsg != WM_POPUP_SHOW_AT) return HtmlDialog::OnMessage(nMsg, wParam, lParam);
    PlaceFrame(QRect(int(wParam), int(lParam), 800, 600));
    show();
    raise();
    activateWindow();
    return 0;
}
