#pragma once

#include <QImage>
#include <QPointer>
#include <QSize>
#include <functional>

#include "engine/CRunObject.h"
#include "scripts/CQuestionDesc.h"

class CFrame;
class QLabel;

// Dragging a small picture from a source rectangle onto a drop rectangle of a
// frame: the left button goes down in the source, the picture's top-left
// corner follows the pointer, and the release in the drop rectangle takes the
// step. Outside a drag the pointer is a cross over either rectangle and the
// arrow elsewhere. The frame's left-down, mouse-move and left-up slots hand
// their calls to the gesture, which reads the cursor itself. The run owns it.
class CDragGesture : public CRunObject {
public:
    using Dropped = std::function<void()>;

    // picture: the question's drag picture; white pixels become transparent
    // and only its top-left corner of the image size is used.
    CDragGesture(CFrame* pFrame, QSize imageSize, const QImage& picture,
                 const CQuestionDesc::Region& source, const CQuestionDesc::Region& drop,
                 Dropped onDrop);
    ~CDragGesture() override;

    void OnLButtonDown();
    void OnMouseMove();
    void OnLButtonUp();

    bool IsDragging() const { return m_bDragging; }
    bool IsCrossShown() const { return m_bCross; }
    // The drag picture while a drag runs; none otherwise.
    QLabel* DragImage() const;
    const QImage& Image() const { return m_image; }

private:
    QPoint Cursor() const;
    void SetPointer(Qt::CursorShape shape);

    QPointer<CFrame> m_pFrame;
    QImage m_image;
    CQuestionDesc::Region m_source;
    CQuestionDesc::Region m_drop;
    Dropped m_onDrop;
    bool m_bDragging = false;
    bool m_bCross = false;  // the frame shows the cross
    QPointer<QLabel> m_pDragImage;
};
