/*
 * A trackbar that leaves position, range and steps to QSlider and adds two callbacks. A left
 * button release calls m_pfnOnReleasedCapture, while OnHScroll and OnVScroll both lead to
 * m_pfnOnScroll.
 */
#include "CSliderCtrlEx.h"

#include <QMouseEvent>

#include "engine/CSimControl.h"
#include "platform/ui/WindowStyle.h"

CSliderCtrlEx::CSliderCtrlEx()
{
    CSimControl::Register(this);
    setRange(0, 100);
    // A fifth of the starting range; SetRange does not adjust it.
    setPageStep(20);
}

CSliderCtrlEx::~CSliderCtrlEx() = default;

bool CSliderCtrlEx::Create(quint32 style, const QRect& rect, QWidget* pParent, int nID)
{
    m_nID = nID;
    setOrientation((style & TrackbarStyle::Vertical) ? Qt::Vertical : Qt::Horizontal);
    return CSimControl::Place(this, style, rect, pParent);
}

void CSliderCtrlEx::SetRange(int nMin, int nMax, int bRedraw)
{
    setRange(nMin, nMax);
    if (bRedraw) update();
}

void CSliderCtrlEx::GetRange(int& nMin, int& nMax) const
{
    nMin = minimum();
    nMax = maximum();
}

int CSliderCtrlEx::SetLineSize(int nSize)
{
    const int previous = singleStep();
    setSingleStep(nSize);
    return previous;
}

int CSliderCtrlEx::SetPageSize(int nSize)
{
    const int previous = pageStep();
    setPageStep(nSize);
    return previous;
}

// The code and position are not used: the callback gets the trackbar and can ask it for its
// position.
void CSliderCtrlEx::OnHScroll(int, int)
{
    if (m_pfnOnScroll) m_pfnOnScroll(this);
}

void CSliderCtrlEx::OnVScroll(int, int)
{
    if (m_pfnOnScroll) m_pfnOnScroll(this);
}

void CSliderCtrlEx::mouseReleaseEvent(QMouseEvent* e)
{
    // QSlider ends the drag first, so the callback reads the settled position.
    QSlider::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && m_pfnOnReleasedCapture) m_pfnOnReleasedCapture(this);
}
