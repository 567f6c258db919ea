#pragma once

#include <QPoint>
#include <QPointer>
#include <functional>

#include "engine/CRunObject.h"
#include "scripts/CQuestionDesc.h"

class CFrame;
class CTwoDraw;
class DrawContext;

// Drawing a shape by dragging, on a frame: the pointer is a cross near the
// cross point; a left press near the start point (with Shift where the
// question asks) lays a drag-to-draw overlay over the frame, which draws the
// question's outline from the start point to the pointer on every move; the
// release over it ends the stroke, and near the end point takes the step.
// The frame's left-down and mouse-move slots hand their calls to the gesture;
// the overlay's draw and done callbacks find it through the running script's
// current frame. The run owns it; each overlay deletes itself.
class CDrawGesture : public CRunObject {
public:
    using Finished = std::function<void()>;

    CDrawGesture(CFrame* pFrame, const CQuestionDesc::DrawGesture& params, Finished onDone);
    ~CDrawGesture() override;

    void OnMouseMove();
    void OnLButtonDown();
    // The overlay's callbacks, for the gesture of the frame they belong to.
    void Draw(DrawContext& dc) const;
    void Done();

    // The overlay made last while it lives.
    CTwoDraw* Overlay() const;
    bool IsCrossShown() const { return m_bCross; }
    const CQuestionDesc::DrawGesture& Params() const { return m_params; }

    // The outline of a shape from s to c, as the drawing questions draw it.
    static void DrawShape(DrawContext& dc, CQuestionDesc::Shape shape, QPoint s, QPoint c);

private:
    QPoint Cursor() const;
    void SetPointer(Qt::CursorShape shape);

    QPointer<CFrame> m_pFrame;
    CQuestionDesc::DrawGesture m_params;
    Finished m_onDone;
    bool m_bCross = false;
    QPointer<CTwoDraw> m_pOverlay;
};
