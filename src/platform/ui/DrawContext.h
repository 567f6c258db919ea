#pragma once

#include <QList>
#include <QPoint>

#include "platform/base/ColorRef.h"

class QPainter;

// The drawing calls that the scripts' draw callbacks make, on a painter: a
// selected pen and brush, and a current position for lines. Shapes take their
// edges as the scripts give them (right and bottom exclusive). Until a brush
// is selected shapes are outlines only; the pen starts black and one pixel
// wide. Nothing is smoothed: outlines stay single pixels over the screenshots.
class DrawContext {
public:
    explicit DrawContext(QPainter& painter);

    // A pen of the colour and width (0 and 1 both draw one pixel wide); a wide
    // pen has round ends and joins.
    void SelectPen(ColorRef crColor, int nWidth = 1, Qt::PenStyle style = Qt::SolidLine);
    void SelectNullPen();
    void SelectBrush(ColorRef crColor);
    void SelectHollowBrush();

    // Moves the current position; returns the previous one.
    QPoint MoveTo(int x, int y);
    // A line from the current position, which then moves to (x, y).
    void LineTo(int x, int y);
    void Rectangle(int left, int top, int right, int bottom);
    // The ellipse inscribed in the rectangle.
    void Ellipse(int left, int top, int right, int bottom);
    // A closed outline through the points, filled with the brush.
    void Polygon(const QList<QPoint>& points);

    QPainter& Painter() { return m_dc; }

private:
    QPainter& m_dc;
    QPoint m_pos;
};
