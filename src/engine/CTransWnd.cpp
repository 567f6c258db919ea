/*
 * Shows a picture of the parent taken in Create and shades part of it as the mouse moves. Each
 * move works on a new copy of the snapshot, so the tint does not build up, and paintEvent draws
 * that copy once there is one. A left press or release ends it through Done.
 */
#include "CTransWnd.h"

#include <QMouseEvent>
#include <QPainter>

#include "engine/CSimControl.h"
#include "engine/CTwoDraw.h"

CTransWnd::CTransWnd(QWidget* pParent) : m_pParent(pParent)
{
    CSimControl::Register(this);
    setMouseTracking(true);
}

CTransWnd::~CTransWnd() = default;

bool CTransWnd::Create(const QRect& rect)
{
    if (!m_pParent) return false;
    m_rect = rect;
    // The picture comes from the parent's own widgets, not from the screen.
    m_bmpSnapshot = m_pParent->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
    // Drops shading left from an earlier Create, so that paintEvent shows the new snapshot.
    m_bmpShaded = QImage();
    setParent(m_pParent);
    setWindowTitle(QStringLiteral("Trans"));
    setGeometry(rect);
    setCursor(Qt::ArrowCursor);
    show();
    raise();
    return true;
}

void CTransWnd::mouseMoveEvent(QMouseEvent* e)
{
    e->accept();
    const QPoint pos = e->position().toPoint();
    m_bmpShaded = m_bmpSnapshot.copy();
    // Strictly inside: the edges through the two points stay as they are.
    const QRect inside = QRect(m_ptStart, pos).normalized();
    // A drag from (10, 10) to (14, 13) shades rows 11 to 12 and columns 11 to 13.
    for (int y = inside.top() + 1; y < inside.bottom(); ++y) {
        if (y < 0 || y >= m_bmpShaded.height()) continue;
        auto* line = reinterpret_cast<QRgb*>(m_bmpShaded.scanLine(y));
        for (int x = inside.left() + 1; x < inside.right(); ++x) {
            if (x < 0 || x >= m_bmpShaded.width()) continue;
            // Moves a channel a fifth of the way to 128: 200 becomes 186, and 0 becomes 25.
            const auto blend = [](int c) { return c + (kGrey - c) * kShadePercent / 100; };
            const QRgb c = line[x];
            line[x] = qRgb(blend(qRed(c)), blend(qGreen(c)), blend(qBlue(c)));
        }
    }
    update();

    CTwoDraw::TrackCross(this, m_bCrossShown, pos, m_ptTarget);
}

void CTransWnd::Done(QMouseEvent* e)
{
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    // Already hidden when the callback runs; the object itself is not deleted here.
    hide();
    if (m_pfnOnDone) m_pfnOnDone(this);
}

void CTransWnd::mousePressEvent(QMouseEvent* e)
{
    Done(e);
}

void CTransWnd::mouseReleaseEvent(QMouseEvent* e)
{
    Done(e);
}

void CTransWnd::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.drawImage(0, 0, m_bmpShaded.isNull() ? m_bmpSnapshot : m_bmpShaded);
}
