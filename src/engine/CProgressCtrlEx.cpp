/*
 * A bar that keeps its position in QProgressBar and adds clamped setting and a step that wraps
 * round. SetPos and OffsetPos stop at the ends of the range, while StepIt carries the excess over
 * to the other end.
 */
#include "CProgressCtrlEx.h"

#include "engine/CSimControl.h"
#include "platform/ui/WindowStyle.h"

CProgressCtrlEx::CProgressCtrlEx()
{
    CSimControl::Register(this);
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
}

CProgressCtrlEx::~CProgressCtrlEx() = default;

bool CProgressCtrlEx::Create(quint32 style, const QRect& rect, QWidget* pParent, int nID)
{
    m_nID = nID;
    setOrientation((style & ProgressStyle::Vertical) ? Qt::Vertical : Qt::Horizontal);
    return CSimControl::Place(this, style, rect, pParent);
}

void CProgressCtrlEx::SetRange(int nLower, int nUpper)
{
    setRange(nLower, nUpper);
}

int CProgressCtrlEx::SetPos(int nPos)
{
    const int previous = value();
    // QProgressBar ignores a value outside its range, so it is clamped first.
    setValue(qBound(minimum(), nPos, maximum()));
    return previous;
}

int CProgressCtrlEx::OffsetPos(int nPos)
{
    return SetPos(value() + nPos);
}

int CProgressCtrlEx::SetStep(int nStep)
{
    const int previous = m_nStep;
    m_nStep = nStep;
    return previous;
}

int CProgressCtrlEx::StepIt()
{
    const int previous = value();
    int next = previous + m_nStep;
    // In 0 to 100 with step 10, 95 goes to 105 and so to 5; with step -10, 5 goes to 95.
    if (next > maximum()) next = minimum() + (next - maximum());
    if (next < minimum()) next = maximum() - (minimum() - next);
    setValue(qBound(minimum(), next, maximum()));
    return previous;
}
