/*
 * Runs one drag-to-draw stroke on a frame. A left press near the configured start creates a
 * CTwoDraw overlay and stores the gesture in g_active, the shared pointer through which the
 * overlay's two plain-function callbacks reach it. While the stroke runs, Draw outlines the shape
 * from the start to the pointer. On release, Done tests the pointer against the end point and
 * calls the finish handler only if it is close enough.
 */
#include "scripts/CDrawGesture.h"

#include "engine/CFrame.h"
#include "engine/CTwoDraw.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/InputState.h"
#include "platform/ui/VirtualKey.h"

using Shape = CQuestionDesc::Shape;

namespace {

// The tolerance is a square, not a circle, with its bounds included: d = 20 around (100, 100)
// accepts 80 to 120 on each axis, corners too.
bool within(QPoint p, const CQuestionDesc::Point& centre, int d)
{
    return p.x() >= centre.x - d && p.x() <= centre.x + d && p.y() >= centre.y - d &&
           p.y() <= centre.y + d;
}

void rectangle(DrawContext& dc, QPoint s, QPoint c)
{
    dc.MoveTo(s.x(), s.y());
    dc.LineTo(s.x(), c.y());
    dc.LineTo(c.x(), c.y());
    dc.LineTo(c.x(), s.y());
    dc.LineTo(s.x(), s.y());
}

// Sorts the corners so a drag up or to the left still gives left, top, right, bottom: (200, 150)
// and (100, 50) become 100, 50, 200, 150.
void ellipse(DrawContext& dc, QPoint a, QPoint b)
{
    dc.Ellipse(qMin(a.x(), b.x()), qMin(a.y(), b.y()), qMax(a.x(), b.x()), qMax(a.y(), b.y()));
}

// The gesture whose stroke runs: one at a time, since a stroke holds the
// mouse until its release.
CDrawGesture* g_active = nullptr;

int drawCallback(DrawContext* pDC)
{
    if (g_active && pDC) g_active->Draw(*pDC);
    return 0;
}

int doneCallback(CTwoDraw* pOverlay)
{
    // The overlay must be the gesture's latest one, so a notification from an earlier overlay
    // cannot finish the current stroke.
    if (g_active && g_active->Overlay() == pOverlay) g_active->Done();
    return 0;
}

}  // namespace

CDrawGesture::CDrawGesture(CFrame* pFrame, const CQuestionDesc::DrawGesture& params,
                           Finished onDone)
    : m_pFrame(pFrame), m_params(params), m_onDone(std::move(onDone))
{
}

CDrawGesture::~CDrawGesture()
{
    // Keeps the callbacks from reaching a destroyed gesture; a pointer that another gesture has
    // since taken over is left alone.
    if (g_active == this) g_active = nullptr;
}

CTwoDraw* CDrawGesture::Overlay() const
{
    return m_pOverlay;
}

QPoint CDrawGesture::Cursor() const
{
    return InputState::CursorPos(m_pFrame);
}

void CDrawGesture::SetPointer(Qt::CursorShape shape)
{
    // The frame keeps the shape set last until the gesture changes it again.
    if (m_pFrame) m_pFrame->setCursor(shape);
}

void CDrawGesture::OnMouseMove()
{
    const bool near = within(Cursor(), m_params.cross, m_params.crossTolerance);
    // m_bCross remembers what is shown, so the cursor is set only when the pointer crosses the
    // edge of the tolerance square.
    if (!m_bCross && near) {
        m_bCross = true;
        SetPointer(Qt::CrossCursor);
    } else if (m_bCross && !near) {
        m_bCross = false;
        SetPointer(Qt::ArrowCursor);
    }
}

void CDrawGesture::OnLButtonDown()
{
    if (!m_pFrame) return;
    if (!within(Cursor(), m_params.start, m_params.pressTolerance)) return;
    if (m_params.needShift && !InputState::IsKeyDown(VirtualKey::Shift)) return;
    auto* overlay = new CTwoDraw;
    m_pOverlay = overlay;
    // The stroke is anchored at the configured start, not at the pressed pixel, so a press that is
    // a few pixels off still draws the expected outline.
    overlay->m_ptStart = QPoint(m_params.start.x, m_params.start.y);
    overlay->Create(m_pFrame);
    overlay->m_pfnOnDraw = &drawCallback;
    overlay->m_ptTarget = QPoint(m_params.target.x, m_params.target.y);
    overlay->m_pfnOnDone = &doneCallback;
    g_active = this;
    overlay->show();
}

void CDrawGesture::Draw(DrawContext& dc) const
{
    const CTwoDraw* overlay = m_pOverlay;
    const QPoint s = overlay ? overlay->m_ptStart : QPoint(m_params.start.x, m_params.start.y);
    const unsigned rgb = m_params.pen;
    dc.SelectPen(MakeColorRef((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF), 3);
    DrawShape(dc, m_params.shape, s, Cursor());
}

void CDrawGesture::Done()
{
    if (!within(Cursor(), m_params.end, m_params.releaseTolerance)) return;
    SetPointer(Qt::ArrowCursor);
    if (m_onDone) m_onDone();
}

void CDrawGesture::DrawShape(DrawContext& dc, Shape shape, QPoint s, QPoint c)
{
    // Every halving truncates toward zero, as integer division does.
    const int mx = (s.x() + c.x()) / 2;
    const int my = (s.y() + c.y()) / 2;
    // The inner corners lie a quarter of the way in from s and from c: s = (100, 100) and c =
    // (200, 180) give the middle (150, 140), then (125, 120) and (175, 160).
    const QPoint inner1((mx + s.x()) / 2, (my + s.y()) / 2);
    const QPoint inner2((mx + c.x()) / 2, (my + c.y()) / 2);
    switch (shape) {
    case Shape::Line:
        dc.MoveTo(s.x(), s.y());
        dc.LineTo(c.x(), c.y());
        break;
    case Shape::Rectangle:
        rectangle(dc, s, c);
        break;
    case Shape::RightTriangle:
        // The right angle sits at (s.x, c.y), and the line from s to c is the long side.
        dc.MoveTo(s.x(), s.y());
        dc.LineTo(c.x(), c.y());
        dc.LineTo(s.x(), c.y());
        dc.LineTo(s.x(), s.y());
        break;
    case Shape::Diamond:
        dc.MoveTo(s.x(), my);
        dc.LineTo(mx, s.y());
        dc.LineTo(c.x(), my);
        dc.LineTo(mx, c.y());
        dc.LineTo(s.x(), my);
        break;
    case Shape::Ellipse:
        ellipse(dc, s, c);
        break;
    case Shape::InnerRectangle: {
        rectangle(dc, s, c);
        rectangle(dc, inner1, inner2);
        const int xl = inner1.x(), yt = inner1.y(), xr = inner2.x(), yb = inner2.y();
        // inner1 is always on the side of s and inner2 on the side of c, so each spoke joins
        // matching corners whichever way the drag went.
        const QList<std::pair<QPoint, QPoint>> spokes = {
            {s, {xl, yt}}, {{s.x(), c.y()}, {xl, yb}}, {c, {xr, yb}}, {{c.x(), s.y()}, {xr, yt}}};
        for (const auto& [from, to] : spokes) {
            dc.MoveTo(from.x(), from.y());
            dc.LineTo(to.x(), to.y());
        }
        break;
    }
    case Shape::InnerEllipse:
        ellipse(dc, s, c);
        ellipse(dc, inner1, inner2);
        break;
    }
}
