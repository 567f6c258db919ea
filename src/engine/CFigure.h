#pragma once

#include <QPoint>
#include <memory>

#include "engine/CRunObject.h"
#include "platform/base/ColorRef.h"
#include "platform/base/EdgeRect.h"

class QPainter;

// One outline figure drawn over a skinned dialog's picture while it blinks: a
// rectangle or a polyline, 3 pixels wide.
class CFigure : public CRunObject {
public:
    enum Kind { Rectangle = 0, Polyline = 1 };

    // A rectangle figure with an empty rectangle, pure red; the frame loader
    // fills it.
    CFigure();
    CFigure(const EdgeRect& rect, ColorRef crColor);
    CFigure(int left, int top, int right, int bottom, ColorRef crColor);
    // A polyline figure that takes the points over.
    CFigure(std::unique_ptr<QPoint[]> pPoints, int nPoints, ColorRef crColor);
    ~CFigure() override;

    void Draw(QPainter& dc) const;

    int m_nKind = Rectangle;
    ColorRef m_crColor = MakeColorRef(255, 0, 0);
    EdgeRect m_rect;  // client pixels of the dialog
    std::unique_ptr<QPoint[]> m_pPoints;
    int m_nPoints = 0;
};
