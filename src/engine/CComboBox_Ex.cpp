#include "CComboBox_Ex.h"

#include <QAbstractItemView>
#include <QLineEdit>

#include "engine/CSimControl.h"
#include "platform/ui/WindowStyle.h"

CComboBox_Ex::CComboBox_Ex()
{
    CSimControl::Register(this);
    connect(this, &QComboBox::activated, this, &CComboBox_Ex::Chosen);
}

CComboBox_Ex::~CComboBox_Ex() = default;

bool CComboBox_Ex::Create(quint32 style, const QRect& rect, QWidget* pParent, int nID)
{
    m_nID = nID;
    if ((style & ComboStyle::TypeMask) != ComboStyle::DropDownList) {
        setEditable(true);
        // The edit part neither completes words nor adds typed entries, and
        // typing an entry's text does not choose it: Qt would choose it when
        // the edit part's editing finishes (Enter, the list dropped, another
        // box taking the focus).
        setCompleter(nullptr);
        setInsertPolicy(QComboBox::NoInsert);
        disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
            if (m_pfnOnEditChange) m_pfnOnEditChange(this);
        });
    }
    if (!CSimControl::Place(this, style, rect, pParent)) return false;
    if (lineEdit()) CSimControl::ApplyFont(lineEdit());

    // The box is one line high; the rest of the rectangle is the list.
    const QFontMetrics fm = fontMetrics();
    const int em = font().pixelSize() > 0 ? font().pixelSize() : fm.height();
    const int boxHeight = qMin(rect.height(), em + 8);
    resize(rect.width(), boxHeight);
    setMaxVisibleItems(qMax(1, (rect.height() - boxHeight) / qMax(1, fm.height())));
    return true;
}

void CComboBox_Ex::Chosen()
{
    if (m_pfnOnSelChange) m_pfnOnSelChange(this);
    if (m_pfnOnSelEndOk) m_pfnOnSelEndOk(this);
}

int CComboBox_Ex::AddString(const QString& text)
{
    return InsertString(-1, text);
}

int CComboBox_Ex::InsertString(int nIndex, const QString& text)
{
    if (nIndex > count()) return -1;
    const int at = nIndex < 0 ? count() : nIndex;
    // Qt selects the first entry of an empty list by itself; the box stays
    // without a selection until one is set.
    const bool wasEmpty = count() == 0;
    const QString editText = wasEmpty && lineEdit() ? lineEdit()->text() : QString();
    insertItem(at, text);
    if (wasEmpty) {
        setCurrentIndex(-1);
        if (lineEdit()) lineEdit()->setText(editText);
    }
    return at;
}

int CComboBox_Ex::DeleteString(int nIndex)
{
    if (nIndex < 0 || nIndex >= count()) return -1;
    removeItem(nIndex);
    return count();
}

void CComboBox_Ex::ResetContent()
{
    clear();
    if (lineEdit()) lineEdit()->clear();
}

int CComboBox_Ex::SetCurSel(int nSelect)
{
    if (nSelect < 0 || nSelect >= count()) {
        setCurrentIndex(-1);
        if (lineEdit()) lineEdit()->clear();
        return -1;
    }
    setCurrentIndex(nSelect);
    return nSelect;
}

void CComboBox_Ex::SetWindowText(const QString& text)
{
    if (lineEdit()) lineEdit()->setText(text);
}
