#include "CTwoDraw.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include "engine/CFrameMgr.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/InputState.h"
#include "platform/ui/VirtualKey.h"

CTwoDraw::CTwoDraw()
{
    CFrameMgr::WatchOverlay(this);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CTwoDraw::~CTwoDraw()
{
    LetGoOfTheMouse();
}

bool CTwoDraw::Create(QWidget* pParent)
{
    if (!pParent) return false;
    m_pParent = pParent;
    // The picture comes from the frame's own widgets, before the overlay lies
    // on them.
    m_dcSaved = QPixmap(kWidth, kHeight);
    m_dcSaved.fill(Qt::white);
    {
        QPainter dc(&m_dcSaved);
        dc.drawPixmap(0, 0, pParent->grab(QRect(0, 0, kWidth, kHeight)));
    }
    m_canvas = m_dcSaved;

    setParent(pParent);
    setWindowTitle(QStringLiteral("TwoDraw"));
    setGeometry(0, 0, kWidth, kHeight);
    setCursor(Qt::ArrowCursor);
    show();
    raise();
    // Qt leaves a press with the widget that took it, but the moves of the
    // drag belong to the overlay, which now lies under the cursor. Qt gives
    // the pointer no enter under a held button either, so the window would
    // keep the cursor of the widget pressed: the overlay's own cursor goes
    // over every other until the mouse is let go.
    if (InputState::IsKeyDown(VirtualKey::LButton)) {
        grabMouse();
        QGuiApplication::setOverrideCursor(cursor());
        m_bCursorOverridden = true;
    }
    return true;
}

void CTwoDraw::LetGoOfTheMouse()
{
    if (mouseGrabber() == this) releaseMouse();
    if (m_bCursorOverridden) QGuiApplication::restoreOverrideCursor();
    m_bCursorOverridden = false;
}

bool CTwoDraw::IsOver(const QMouseEvent* e) const
{
    if (!rect().contains(e->position().toPoint())) return false;
    const QWidget* top = window();
    return top->childAt(top->mapFromGlobal(e->globalPosition().toPoint())) == this;
}

void CTwoDraw::mousePressEvent(QMouseEvent* e)
{
    // Nothing of the drag reaches the frame below.
    e->accept();
}

void CTwoDraw::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
}

void CTwoDraw::mouseMoveEvent(QMouseEvent* e)
{
    e->accept();
    if (m_bEnded || !IsOver(e)) return;

    // Every move starts from the untouched picture, so the last band goes.
    m_canvas = m_dcSaved;
    if (m_pfnOnDraw) {
        QPainter painter(&m_canvas);
        DrawContext dc(painter);
        m_pfnOnDraw(&dc);
    }
    update();

    TrackCross(this, m_bCrossShown, e->position().toPoint(), m_ptTarget);
    if (m_bCursorOverridden) QGuiApplication::changeOverrideCursor(cursor());
}

void CTwoDraw::TrackCross(QWidget* pWnd, int& bShown, const QPoint& pos, const QPoint& target)
{
    const bool near = qAbs(pos.x() - target.x()) <= kCrossDistance &&
                      qAbs(pos.y() - target.y()) <= kCrossDistance;
    if (!bShown && near) {
        pWnd->setCursor(Qt::CrossCursor);
        bShown = 1;
    } else if (bShown && !near) {
        pWnd->setCursor(Qt::ArrowCursor);
        bShown = 0;
    }
}

void CTwoDraw::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    if (m_bEnded || e->button() != Qt::LeftButton) return;
    if (!IsOver(e)) {
        // Let go outside: the overlay stays and the mouse is free again.
        LetGoOfTheMouse();
        return;
    }
    End();
}

void CTwoDraw::End()
{
    m_bEnded = true;
    LetGoOfTheMouse();
    hide();
    m_dcSaved = QPixmap();
    m_canvas = QPixmap();
    QPointer<CTwoDraw> guard(this);
    if (m_pfnOnDone) m_pfnOnDone(this);
    // Deleted once the release is handled: Qt still holds the receiver.
    if (guard) deleteLater();
}

void CTwoDraw::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.drawPixmap(0, 0, m_canvas);
}
