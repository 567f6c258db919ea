/*
 * Replaces Qt's scroll steps with its own. Qt's actions reach Action, which turns them into scroll
 * codes for Notify; Notify tells the parent frame, then HScroll or VScroll sets the position found
 * by Step and calls the bar's callback. Mouse and key releases add an EndScroll, for which two
 * flags remember that an action was begun.
 */
#include "CScrollBarEx.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "engine/CFrame.h"
#include "engine/CSimControl.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowStyle.h"

CScrollBarEx::CScrollBarEx()
{
    CSimControl::Register(this);
    setRange(0, 100);
    // Qt moves the position first; the slot replaces the move with the bar's
    // own rule before Qt settles it.
    connect(this, &QAbstractSlider::actionTriggered, this, &CScrollBarEx::Action);
    // Emitted when a dragged thumb is let go; the moves before it arrive as ThumbTrack through
    // Action.
    connect(this, &QAbstractSlider::sliderReleased, this,
            [this] { Notify(ScrollCode::ThumbPosition, sliderPosition()); });
}

CScrollBarEx::~CScrollBarEx() = default;

bool CScrollBarEx::Create(quint32 style, const QRect& rect, QWidget* pParent, int nID)
{
    m_nID = nID;
    setOrientation((style & ScrollBarStyle::Vertical) ? Qt::Vertical : Qt::Horizontal);
    // Without a page size the thumb is as small as it gets.
    setPageStep(0);
    if (!CSimControl::Place(this, style, rect, pParent)) return false;
    // The bar takes no focus unless it is a tab stop.
    if (!(style & WindowStyle::TabStop)) setFocusPolicy(Qt::NoFocus);
    return true;
}

int CScrollBarEx::SetScrollPos(int nPos, int bRedraw)
{
    const int previous = value();
    setValue(nPos);
    if (bRedraw) update();
    return previous;
}

void CScrollBarEx::SetScrollRange(int nMinPos, int nMaxPos, int bRedraw)
{
    setRange(nMinPos, nMaxPos);
    if (bRedraw) update();
}

void CScrollBarEx::GetScrollRange(int* pMinPos, int* pMaxPos) const
{
    if (pMinPos) *pMinPos = minimum();
    if (pMaxPos) *pMaxPos = maximum();
}

// Works out the new position from the present one and changes nothing. With a maximum of 100,
// PageDown at 97 gives 100, since 103 is past the end; PageUp at 4 gives 0.
int CScrollBarEx::Step(int nSBCode, int nPos) const
{
    const int p = GetScrollPos();
    // The limit is one above the maximum, so this is the maximum itself.
    const int last = GetScrollLimit() - 1;
    switch (nSBCode) {
    case ScrollCode::LineUp:
        return p - 1 > 0 ? p - 1 : 0;
    case ScrollCode::LineDown:
        return p + 1 < last ? p + 1 : last;
    case ScrollCode::PageUp:
        return p - kPage > 0 ? p - kPage : 0;
    case ScrollCode::PageDown:
        return p + kPage < last ? p + kPage : last;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
        return nPos;
    case ScrollCode::Top:
        return 0;
    case ScrollCode::Bottom:
        return last;
    default:
        // EndScroll lands here: the position stays, yet the callbacks still run.
        return p;
    }
}

void CScrollBarEx::HScroll(int nSBCode, int nPos)
{
    // The position is set first, so the callback reads the new one; setValue also holds it within
    // the range.
    SetScrollPos(Step(nSBCode, nPos), 1);
    if (m_pfnOnHScroll) m_pfnOnHScroll(this);
}

void CScrollBarEx::VScroll(int nSBCode, int nPos)
{
    SetScrollPos(Step(nSBCode, nPos), 1);
    if (m_pfnOnVScroll) m_pfnOnVScroll(this);
}

void CScrollBarEx::Notify(int nSBCode, int nPos)
{
    const bool vertical = orientation() == Qt::Vertical;
    // The frame's handler runs before the bar steps, so GetScrollPos still gives the old position
    // there. A parent that is not a CFrame is passed over.
    if (auto* frame = qobject_cast<CFrame*>(parentWidget())) {
        if (vertical)
            frame->OnVScroll();
        else
            frame->OnHScroll();
    }
    if (vertical)
        VScroll(nSBCode, nPos);
    else
        HScroll(nSBCode, nPos);
}

// Step uses the carried position for thumb codes alone, so the other actions pass 0. For a drag,
// sliderPosition() already holds the new place while value() is still the old one.
void CScrollBarEx::Action(int nAction)
{
    switch (nAction) {
    case SliderSingleStepSub:
        return Notify(ScrollCode::LineUp, 0);
    case SliderSingleStepAdd:
        return Notify(ScrollCode::LineDown, 0);
    case SliderPageStepSub:
        return Notify(ScrollCode::PageUp, 0);
    case SliderPageStepAdd:
        return Notify(ScrollCode::PageDown, 0);
    case SliderToMinimum:
        return Notify(ScrollCode::Top, 0);
    case SliderToMaximum:
        return Notify(ScrollCode::Bottom, 0);
    case SliderMove:
        return Notify(ScrollCode::ThumbTrack, sliderPosition());
    default:
        return;
    }
}

void CScrollBarEx::mousePressEvent(QMouseEvent* e)
{
    QScrollBar::mousePressEvent(e);
    // Set after Qt's handler, which may already have sent the first step of this press.
    if (e->button() == Qt::LeftButton) m_bMouseScroll = true;
}

void CScrollBarEx::mouseReleaseEvent(QMouseEvent* e)
{
    // A thumb let go reports its position here, before the end.
    QScrollBar::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && m_bMouseScroll) {
        m_bMouseScroll = false;
        Notify(ScrollCode::EndScroll, 0);
    }
}

void CScrollBarEx::keyPressEvent(QKeyEvent* e)
{
    QScrollBar::keyPressEvent(e);
    // Qt ignores keys the bar has no use for, so only a key it accepted calls for an EndScroll.
    if (e->isAccepted()) m_bKeyScroll = true;
}

void CScrollBarEx::keyReleaseEvent(QKeyEvent* e)
{
    QScrollBar::keyReleaseEvent(e);
    // A held key sends releases marked as auto-repeat; only the real one ends the scroll.
    if (m_bKeyScroll && !e->isAutoRepeat()) {
        m_bKeyScroll = false;
        Notify(ScrollCode::EndScroll, 0);
    }
}

void CScrollBarEx::wheelEvent(QWheelEvent* e)
{
    // An ignored wheel event goes on to the parent widget.
    e->ignore();
}
