/*
 * A pair of arrow buttons that moves a number through a range and can rewrite the text of a buddy
 * widget. Each click runs Step, which sets m_nDelta, calls m_pfnOnDeltaPos, passes the delta to
 * RewriteBuddy and only then moves m_nPos. The buddy counts from its own text, not from m_nPos,
 * and Format writes the result.
 */
#include "CSpinButtonCtrlEx.h"

#include <QBoxLayout>
#include <QRegularExpression>
#include <QToolButton>
#include <QVariant>

#include "engine/CSimControl.h"
#include "platform/ui/WindowStyle.h"

namespace {

// Leading digits (after blanks and a sign) as a number; 0 without any.
int leadingNumber(const QString& text)
{
    // "12 ms" gives 12 and "-3" gives -3; digits too large for an int give 0, as toInt does on
    // failure.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Whether a format has exactly one integer conversion and nothing else to
// fill, so that formatting with one number is safe.
bool isIntegerFormat(const QString& format)
{
    // "%03d" and "%d%%" pass; "%d/%d" has two conversions, and "%s" or "%ld" a letter outside the
    // list.
    static const QRegularExpression conversion(
        QStringLiteral("%[-+ #0]*\\d*(?:\\.\\d+)?([a-zA-Z%])"));
    int integers = 0;
    for (const QRegularExpressionMatch& m : conversion.globalMatch(format)) {
        const QString kind = m.captured(1);
        if (kind == u"%") continue;
        if (!QStringLiteral("diuxXo").contains(kind)) return false;
        ++integers;
    }
    return integers == 1;
}

}  // namespace

CSpinButtonCtrlEx::CSpinButtonCtrlEx()
{
    CSimControl::Register(this);
    m_pUp = new QToolButton(this);
    m_pDown = new QToolButton(this);
    for (QToolButton* b : {m_pUp, m_pDown}) {
        // A button held down keeps sending clicks, each one a step.
        b->setAutoRepeat(true);
        // Clicking an arrow leaves the focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        // Lets the layout shrink the buttons to whatever rectangle the control gets, below their
        // own size hints.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    }
    connect(m_pUp, &QToolButton::clicked, this, [this] { Step(true); });
    connect(m_pDown, &QToolButton::clicked, this, [this] { Step(false); });
}

CSpinButtonCtrlEx::~CSpinButtonCtrlEx() = default;

bool CSpinButtonCtrlEx::Create(quint32 style, const QRect& rect, QWidget* pParent, int nID)
{
    m_nID = nID;
    m_bWrap = style & UpDownStyle::Wrap;
    const bool horizontal = style & UpDownStyle::Horizontal;
    auto* box =
        new QBoxLayout(horizontal ? QBoxLayout::RightToLeft : QBoxLayout::TopToBottom, this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_pUp);
    box->addWidget(m_pDown);
    m_pUp->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
    m_pDown->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
    return CSimControl::Place(this, style, rect, pParent);
}

QWidget* CSpinButtonCtrlEx::SetBuddy(QWidget* pBuddy)
{
    QWidget* previous = m_pBuddy;
    m_pBuddy = pBuddy;
    return previous;
}

void CSpinButtonCtrlEx::SetRange(int nLower, int nUpper)
{
    m_nLower = nLower;
    m_nUpper = nUpper;
    // Pulls the present position into the new range.
    SetPos(m_nPos);
}

void CSpinButtonCtrlEx::GetRange(int& nLower, int& nUpper) const
{
    nLower = m_nLower;
    nUpper = m_nUpper;
}

int CSpinButtonCtrlEx::SetPos(int nPos)
{
    const int previous = m_nPos;
    // The range may run downwards, as from 10 to 0, but qBound needs its lower bound first.
    m_nPos = qBound(qMin(m_nLower, m_nUpper), nPos, qMax(m_nLower, m_nUpper));
    return previous;
}

void CSpinButtonCtrlEx::Step(bool bUp)
{
    // The up arrow moves towards the upper end of the range, whichever way
    // round the range is.
    const int towardsUpper = m_nUpper >= m_nLower ? 1 : -1;
    // In a range from 10 to 0 the up arrow therefore subtracts 1.
    m_nDelta = bUp ? towardsUpper : -towardsUpper;
    if (m_pfnOnDeltaPos) m_pfnOnDeltaPos(this);
    // m_nDelta is read again after the callback, so a value set there counts for both the buddy
    // and the position.
    RewriteBuddy(m_nDelta);

    const int low = qMin(m_nLower, m_nUpper);
    const int high = qMax(m_nLower, m_nUpper);
    int next = m_nPos + m_nDelta;
    // At 10 in a range of 0 to 10, a step up gives 11, which becomes 0 with wrapping and stays 10
    // without.
    if (next < low) next = m_bWrap ? high : low;
    if (next > high) next = m_bWrap ? low : high;
    m_nPos = next;
    m_nDelta = 0;
}

void CSpinButtonCtrlEx::RewriteBuddy(int nDelta)
{
    // A delta larger than one step leaves the buddy's text as it is.
    if (!m_pBuddy || qAbs(nDelta) > 1) return;
    // Works by property name, so the buddy may be of any class with a "text" property; without one
    // the text comes back empty and nothing is written.
    const QString text = m_pBuddy->property("text").toString();
    if (text.isEmpty()) return;
    // With the format "%02d", "07" and a step up become "08".
    m_pBuddy->setProperty("text", Format(leadingNumber(text) + nDelta));
}

QString CSpinButtonCtrlEx::Format(int nValue) const
{
    // A format the program got wrong falls back to the plain number rather
    // than reading arguments that are not there.
    const QString format = isIntegerFormat(m_strFormat) ? m_strFormat : QStringLiteral("%d");
    // The temporary UTF-8 buffer lasts until the call is over.
    return QString::asprintf(format.toUtf8().constData(), nValue);
}
