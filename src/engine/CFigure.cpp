/*
 * Draws a figure as an unfilled outline, either a rectangle or a polyline through an array of
 * points that the figure owns. The painter's state is saved and put back around the drawing.
 */
#include "CFigure.h"

#include <QPainter>
#include <QPolygonF>

CFigure::CFigure() = default;

CFigure::CFigure(const EdgeRect& rect, ColorRef crColor) : m_crColor(crColor), m_rect(rect) {}

CFigure::CFigure(int left, int top, int right, int bottom, ColorRef crColor)
    : CFigure(EdgeRect{left, top, right, bottom}, crColor)
{
}

CFigure::CFigure(std::unique_ptr<QPoint[]> pPoints, int nPoints, ColorRef crColor)
    : m_nKind(Polyline), m_crColor(crColor), m_pPoints(std::move(pPoints)), m_nPoints(nPoints)
{
}

CFigure::~CFigure() = default;

void CFigure::Draw(QPainter& dc) const
{
    dc.save();
    // The pen runs through the centres of the edge pixels, as wide on both
    // sides of the outline.
    QPen pen(ColorRefToQColor(m_crColor), 3);
    pen.setJoinStyle(Qt::MiterJoin);
    dc.setPen(pen);
    dc.setBrush(Qt::NoBrush);
    if (m_nKind == Rectangle) {
        // One less than the width joins the centres of the outer pixels: left 20 and width 10 give
        // a line from 20.5 to 29.5.
        dc.drawRect(
            QRectF(m_rect.left + 0.5, m_rect.top + 0.5, m_rect.width() - 1, m_rect.height() - 1));
    } else if (m_pPoints && m_nPoints > 0) {
        QPolygonF line;
        for (int i = 0; i < m_nPoints; ++i) line << QPointF(m_pPoints[i]) + QPointF(0.5, 0.5);
        dc.drawPolyline(line);
    }
    dc.restore();
}
