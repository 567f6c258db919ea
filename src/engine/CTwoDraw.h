#pragma once

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class DrawContext;

// The overlay of a drag-to-draw step. A script makes it in its frame's
// left-button-down callback: it lies over the whole frame (800 by 600 at the
// frame's origin) and, made while the button is held, takes the mouse from the
// frame for the rest of the drag, and its cursor with it. Each move over it
// shows the frame's picture as it was when the overlay was made and lets
// m_pfnOnDraw draw the rubber band on it; the cursor is the arrow, and the
// cross within 20 pixels of m_ptTarget. Letting
// go of the left button over it hides it, calls m_pfnOnDone and deletes it;
// nothing may use it after the done callback. A release outside the frame
// leaves it in place, redrawing on every move over it, until a release over
// it. It is not one of the run's windows: a live overlay goes when the run is
// deleted, without its done callback.
class CTwoDraw : public QWidget {
    Q_OBJECT
public:
    using DrawCallback = int (*)(DrawContext* pDC);
    using DoneCallback = int (*)(CTwoDraw* pOverlay);

    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    static constexpr int kCrossDistance = 20;

    CTwoDraw();
    ~CTwoDraw() override;

    // The window, shown over pParent, and the saved picture of pParent.
    virtual bool Create(QWidget* pParent);

    // Shows the cross cursor on a window while pos lies within kCrossDistance
    // of target on both axes (bounds included) and the arrow elsewhere,
    // changing it only when pos crosses that edge; bShown says which is set.
    static void TrackCross(QWidget* pWnd, int& bShown, const QPoint& pos, const QPoint& target);

    DrawCallback m_pfnOnDraw = nullptr;
    DoneCallback m_pfnOnDone = nullptr;
    QPoint m_ptStart;  // for the draw callback; the overlay does not use it
    QPoint m_ptTarget{0, 0};
    int m_bCrossShown = 0;
    QPixmap m_dcSaved;  // the frame's picture under the overlay
    QPointer<QWidget> m_pParent;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // Whether the event happened over the overlay: the mouse is taken for the
    // whole drag, so events from elsewhere arrive too.
    bool IsOver(const QMouseEvent* e) const;
    void End();
    // Ends the drag's hold on the mouse and its cursor.
    void LetGoOfTheMouse();

    QPixmap m_canvas;  // the saved picture with the last rubber band
    bool m_bEnded = false;
    bool m_bCursorOverridden = false;  // its cursor shows over every window while held
};
