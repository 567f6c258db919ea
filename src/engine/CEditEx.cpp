/*
 * Builds one Qt editor inside the box, a QLineEdit or a QPlainTextEdit as the style asks, and
 * drives it through the same few methods. Create must run first: until then there is no editor,
 * text that is set is dropped and text that is read is empty. Text changes reach the owner through
 * TextChanged, while Enter and the colour refresh before painting come through the event filter.
 */
#include "CEditEx.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>

#include "engine/CSimControl.h"
#include "platform/ui/WindowStyle.h"

namespace {

// A line without auto-scroll takes no more text than its width shows.
class FitsWidth : public QValidator {
public:
    explicit FitsWidth(QLineEdit* line) : QValidator(line), m_line(line) {}

    State validate(QString& input, int&) const override
    {
        // The line's own margin of 2 pixels on each side, and the caret.
        const int room = m_line->contentsRect().width() - 5;
        // Invalid makes the line refuse the keystroke or paste as a whole. With a contents width
        // of 100 the text may measure up to 95 pixels.
        return m_line->fontMetrics().horizontalAdvance(input) <= room ? Acceptable : Invalid;
    }

private:
    QLineEdit* m_line;
};

}  // namespace

CEditEx::CEditEx()
{
    CSimControl::Register(this);
}

CEditEx::~CEditEx() = default;

bool CEditEx::Create(quint32 style, const QRect& rect, QWidget* pParent, int nID)
{
    m_nID = nID;
    QWidget* editor = nullptr;
    if (style & EditStyle::MultiLine) {
        m_pText = new QPlainTextEdit(this);
        m_pText->setFrameShape(QFrame::NoFrame);
        m_pText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_pText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_pText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        m_pText->setTabChangesFocus(true);
        m_pText->setReadOnly(style & EditStyle::ReadOnly);
        // A text edit paints on its viewport but gets its keys itself, so both are filtered; this
        // one is for the Paint event.
        m_pText->viewport()->installEventFilter(this);
        connect(m_pText, &QPlainTextEdit::textChanged, this, &CEditEx::TextChanged);
        editor = m_pText;
    } else {
        m_pLine = new QLineEdit(this);
        m_pLine->setFrame(false);
        m_pLine->setReadOnly(style & EditStyle::ReadOnly);
        if (style & EditStyle::Password) m_pLine->setEchoMode(QLineEdit::Password);
        if (!(style & EditStyle::AutoHScroll)) m_pLine->setValidator(new FitsWidth(m_pLine));
        connect(m_pLine, &QLineEdit::textChanged, this, &CEditEx::TextChanged);
        editor = m_pLine;
    }
    editor->installEventFilter(this);
    setFocusProxy(editor);
    if (!CSimControl::Place(this, style, rect, pParent)) return false;
    editor->setFocusPolicy(focusPolicy());
    editor->setGeometry(QRect(QPoint(), rect.size()));
    editor->show();
    CtlColor();
    return true;
}

QWidget* CEditEx::Editor() const
{
    // At most one of the two pointers is set; before Create both are null, and so is the result.
    if (m_pLine) return m_pLine;
    return m_pText;
}

void CEditEx::SetWindowText(const QString& text)
{
    // A line takes the whole text from the program, whatever its width.
    if (m_pLine)
        m_pLine->setText(text);
    else if (m_pText)
        m_pText->setPlainText(text);
}

QString CEditEx::GetWindowText() const
{
    if (m_pLine) return m_pLine->text();
    if (m_pText) return m_pText->toPlainText();
    return {};
}

void CEditEx::TextChanged()
{
    // A text edit also reports changes of format; only the text counts.
    const QString text = GetWindowText();
    // m_strLast starts empty, so setting an empty text on a new box reports nothing. It is updated
    // before the callback, so a callback that sets the text again is compared with the newest
    // text.
    if (text == m_strLast) return;
    m_strLast = text;
    if (m_pfnOnChange) m_pfnOnChange(this);
}

QBrush CEditEx::CtlColor()
{
    m_brBk = QBrush(ColorRefToQColor(m_crBk));
    QWidget* editor = Editor();
    if (!editor) return m_brBk;
    const QColor text = ColorRefToQColor(m_crText);
    QPalette pal = editor->palette();
    // Setting a palette asks for a repaint, and the repaint runs CtlColor again; without this
    // comparison the box would never stop painting.
    if (pal.color(QPalette::Base) != m_brBk.color() || pal.color(QPalette::Text) != text) {
        pal.setBrush(QPalette::Base, m_brBk);
        pal.setColor(QPalette::Text, text);
        editor->setPalette(pal);
    }
    return m_brBk;
}

void CEditEx::RedrawBehind()
{
    if (QWidget* parent = parentWidget())
        parent->update(geometry().adjusted(-2, -2, 2, 2));
    else
        update();
}

bool CEditEx::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Paint) {
        CtlColor();
    } else if (e->type() == QEvent::KeyPress && watched == Editor() && m_pfnOnEnter) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key is swallowed here, so a text edit gets no line break. Nothing touches the
            // box after the callback.
            m_pfnOnEnter(this);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void CEditEx::resizeEvent(QResizeEvent* e)
{
    if (QWidget* editor = Editor()) editor->setGeometry(rect());
    QWidget::resizeEvent(e);
}
