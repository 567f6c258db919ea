/*
 * Keeps the selected pen and brush in the painter itself and only the line position in this
 * object, so whatever a callback selects stays on the painter afterwards. MoveTo and LineTo alone
 * change that position; the shapes leave it as it was.
 */
#include "DrawContext.h"

#include <QPainter>

DrawContext::DrawContext(QPainter& painter) : m_dc(painter)
{
    m_dc.setRenderHint(QPainter::Antialiasing, false);
    SelectPen(MakeColorRef(0, 0, 0));
    SelectHollowBrush();
}

void DrawContext::SelectPen(ColorRef crColor, int nWidth, Qt::PenStyle style)
{
    // Qt takes width 0 as a cosmetic pen, so widths below 1 are raised to 1.
    QPen pen(ColorRefToQColor(crColor), qMax(1, nWidth), style);
    if (nWidth > 1) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    m_dc.setPen(pen);
}

void DrawContext::SelectNullPen()
{
    m_dc.setPen(Qt::NoPen);
}

void DrawContext::SelectBrush(ColorRef crColor)
{
    m_dc.setBrush(ColorRefToQColor(crColor));
}

void DrawContext::SelectHollowBrush()
{
    m_dc.setBrush(Qt::NoBrush);
}

QPoint DrawContext::MoveTo(int x, int y)
{
    const QPoint previous = m_pos;
    m_pos = QPoint(x, y);
    return previous;
}

void DrawContext::LineTo(int x, int y)
{
    m_dc.drawLine(m_pos, QPoint(x, y));
    m_pos = QPoint(x, y);
}

// A painter's outline of (x, y, w, h) covers x to x + w; the edges given end
// one pixel before right and bottom.
void DrawContext::Rectangle(int left, int top, int right, int bottom)
{
    // For edges 10 and 20 the width passed is 9, and the outline covers pixels 10 to 19.
    m_dc.drawRect(QRect(left, top, right - left - 1, bottom - top - 1).normalized());
}

void DrawContext::Ellipse(int left, int top, int right, int bottom)
{
    m_dc.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1).normalized());
}

void DrawContext::Polygon(const QList<QPoint>& points)
{
    m_dc.drawPolygon(points.constData(), int(points.size()));
}
