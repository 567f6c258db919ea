#include "CBkDialog.h"

#include <QBitmap>
#include <QPaintEvent>
#include <QPainter>

#include "data/Globals.h"
#include "engine/CButtonST.h"
#include "engine/CFigure.h"
#include "engine/CFrameMgr.h"
#include "engine/CPopupInfo.h"
#include "platform/ui/ChildPopup.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/WindowMessages.h"

namespace {

// Sizes of the templates in pixels, from their dialog units and fonts. Every
// user sizes the window to its picture, so they show only without one.
QSize templateSize(int nTemplate)
{
    switch (nTemplate) {
    case CBkDialog::IDD_POPUP:
        return {374, 188};
    case CBkDialog::IDD_HINT:
        return {374, 192};
    case CBkDialog::IDD_STARTMENU_PAGE:
        return {411, 486};
    default:
        return {474, 294};
    }
}

}  // namespace

CBkDialog::CBkDialog(QWidget* pParent) : CBkDialog(IDD_CHILD, pParent) {}

CBkDialog::CBkDialog(int nTemplate, QWidget* pParent) : Window(pParent), m_nTemplate(nTemplate)
{
    KeyRouter::SetRoute(this, KeyRouter::Forward);
    CFrameMgr::RegisterWindow(this);
}

CBkDialog::~CBkDialog() = default;

bool CBkDialog::IsPopupTemplate(int nTemplate)
{
    return nTemplate == IDD_POPUP || nTemplate == IDD_HINT;
}

bool CBkDialog::Create(int nTemplate, QWidget* pParent)
{
    m_nTemplate = nTemplate;
    QWidget* parent = IsPopupTemplate(nTemplate) ? ChildPopup::HostFor(pParent) : pParent;
    if (nTemplate == IDD_HINT) {
        // A hint placed past its host's edge shows whole: a window of its
        // own, kept over the program's, that never takes the focus from
        // where the learner types.
        setParent(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
    } else if (parentWidget() != parent) {
        setParent(parent);
    }
    hide();
    resize(templateSize(nTemplate));
    if (Globals::m_pFont) setFont(*Globals::m_pFont);
    if (IsPopupTemplate(nTemplate)) raise();
    return OnInitDialog();
}

void CBkDialog::SetBackground(const QImage& bitmap, int bOwn, int bRedraw)
{
    m_hBkBitmap = bitmap;
    m_bOwnBitmap = bOwn;
    m_nBkWidth = bitmap.isNull() ? 0 : bitmap.width();
    m_nBkHeight = bitmap.isNull() ? 0 : bitmap.height();
    if (bRedraw) repaint();
}

void CBkDialog::FitToBackground()
{
    if (!m_hBkBitmap.isNull()) resize(m_nBkWidth, m_nBkHeight);
}

namespace {

CPopupInfo* popupRecord(QWidget* pWnd, int x, int y)
{
    auto* info = new CPopupInfo;
    info->m_nX = x;
    info->m_nY = y;
    info->m_pWnd = pWnd;
    return info;
}

}  // namespace

void CBkDialog::AddPopup(QWidget* pWnd, int x, int y)
{
    m_arrPopups.append(popupRecord(pWnd, x, y));
}

void CBkDialog::AddRelativePopup(QWidget* pWnd, int x, int y)
{
    m_arrRelativePopups.append(popupRecord(pWnd, x, y));
}

void CBkDialog::DrawFigures(QPainter& dc)
{
    for (const CFigure* f : std::as_const(m_arrFigures)) f->Draw(dc);
}

QPixmap CBkDialog::CreateMaskedImageList(const QRect& rect) const
{
    if (rect.isEmpty()) return {};
    QPixmap pixmap(rect.size());
    pixmap.fill(QColor(0, 255, 0));
    pixmap.setMask(pixmap.createMaskFromColor(QColor(0, 255, 0)));
    return pixmap;
}

void CBkDialog::OnTimer(int nID)
{
    if (nID != IDT_BLINK) return;
    m_bBlinkOn = !m_bBlinkOn;
    for (const CFigure* f : std::as_const(m_arrFigures)) {
        // The 3-pixel pen reaches one pixel beyond the rectangle.
        if (f->m_nKind == CFigure::Rectangle) update(f->m_rect.toQRect().adjusted(-1, -1, 1, 1));
    }
    for (const QPointer<CButtonST>& b : std::as_const(m_arrBlinkWnds)) {
        if (!b) continue;
        b->m_bBlink = m_bBlinkOn;
        b->repaint();
    }
}

void CBkDialog::showEvent(QShowEvent* e)
{
    // A popup stays above the frames it belongs to.
    if (IsPopupTemplate(m_nTemplate)) raise();
    Window::showEvent(e);
}

void CBkDialog::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    if (m_hBkBitmap.isNull())
        dc.fillRect(rect(), palette().window());
    else
        dc.drawImage(0, 0, m_hBkBitmap);
    if (m_bBlinkOn) DrawFigures(dc);
}
