/*
 * An edit box that reports changes of its plain text and the loss of focus through callbacks. The
 * slot on textChanged compares the text with m_strLast, so only a real difference reaches the
 * callbacks. Create turns style bits into wrapping, scroll bar, frame and read-only settings.
 */
#include "CRichEditCtrlEx.h"

#include "engine/CSimControl.h"
#include "platform/ui/WindowStyle.h"
#include "platform/web/LocalTextDocument.h"

CRichEditCtrlEx::CRichEditCtrlEx()
{
    CSimControl::Register(this);
    // A page pasted in names its pictures by path: read only from regular files.
    setDocument(new LocalTextDocument(this));
    connect(this, &QTextEdit::textChanged, this, [this] {
        // Changes of format alone are no change of the text.
        const QString text = toPlainText();
        if (text == m_strLast) return;
        // Stored before the callbacks run, so a callback that sets the same text again does not
        // start another round.
        m_strLast = text;
        if (m_pfnOnUpdate) m_pfnOnUpdate(this);
        if (m_pfnOnChange) m_pfnOnChange(this);
    });
}

CRichEditCtrlEx::~CRichEditCtrlEx() = default;

bool CRichEditCtrlEx::Create(quint32 style, const QRect& rect, QWidget* pParent, int nID)
{
    m_nID = nID;
    const bool multiLine = style & EditStyle::MultiLine;
    setLineWrapMode(multiLine ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy((style & WindowStyle::VScroll) ? Qt::ScrollBarAsNeeded
                                                              : Qt::ScrollBarAlwaysOff);
    setFrameShape((style & WindowStyle::Border) ? QFrame::Box : QFrame::NoFrame);
    setReadOnly(style & EditStyle::ReadOnly);
    // Tab leaves the box instead of being typed into it.
    setTabChangesFocus(true);
    return CSimControl::Place(this, style, rect, pParent);
}

void CRichEditCtrlEx::focusOutEvent(QFocusEvent* e)
{
    // Qt finishes its own focus handling before the callback runs.
    QTextEdit::focusOutEvent(e);
    if (m_pfnOnKillFocus) m_pfnOnKillFocus(this);
}
