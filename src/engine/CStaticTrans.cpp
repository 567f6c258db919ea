#include "CStaticTrans.h"

#include <QPainter>

CStaticTrans::CStaticTrans(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    // Drawn as plain words below; course text that reads as a page would
    // otherwise be laid out as one, its pictures opened from wherever it names.
    setTextFormat(Qt::PlainText);
}

CStaticTrans::~CStaticTrans() = default;

void CStaticTrans::SetTextColor(ColorRef crText)
{
    m_crText = crText;
    RedrawBehind();
}

void CStaticTrans::SetBkColor(ColorRef crBk)
{
    m_crBk = crBk;
    RedrawBehind();
}

void CStaticTrans::RedrawBehind()
{
    if (QWidget* parent = parentWidget())
        parent->update(geometry().adjusted(-2, -2, 2, 2));
    else
        update();
}

void CStaticTrans::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    m_brBk = m_crBk == kTransparent ? QBrush(Qt::NoBrush) : QBrush(ColorRefToQColor(m_crBk));
    dc.fillRect(rect(), m_brBk);
    dc.setPen(ColorRefToQColor(m_crText));
    dc.setFont(font());
    const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    dc.drawText(contentsRect().adjusted(margin(), margin(), -margin(), -margin()), flags, text());
}
