/*
 * Draws and runs a native-looking push button, radio button or check box, its kind taken from the
 * style bits given to Create. A click goes through nextCheckState, which settles the check marks,
 * before the clicked signal reaches the script callback. Create must run first, since painting and
 * checking both depend on the kind it stores.
 */
#include "CButtonEx.h"

#include <QPainter>
#include <QStyleOptionButton>

#include "engine/CSimControl.h"
#include "platform/ui/WindowStyle.h"

CButtonEx::CButtonEx()
{
    CSimControl::Register(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_pfnOnClick) m_pfnOnClick(this);
    });
}

CButtonEx::~CButtonEx() = default;

bool CButtonEx::Create(const QString& caption, quint32 style, const QRect& rect, QWidget* pParent,
                       int nID)
{
    m_nType = style & 0x0F;
    m_nID = nID;
    setText(caption);
    setCheckable(m_nType != ButtonType::PushButton && m_nType != ButtonType::DefPushButton);
    // Radio buttons and check boxes sit on the dialog's face colour.
    setAutoFillBackground(isCheckable());
    return CSimControl::Place(this, style, rect, pParent);
}

bool CButtonEx::IsRadio() const
{
    return m_nType == ButtonType::RadioButton || m_nType == ButtonType::AutoRadioButton;
}

bool CButtonEx::IsAuto() const
{
    return m_nType == ButtonType::AutoRadioButton || m_nType == ButtonType::AutoCheckBox;
}

void CButtonEx::SetCheck(int nCheck)
{
    // setChecked emits toggled but not clicked, so a state set from code does not run
    // m_pfnOnClick.
    if (isCheckable()) setChecked(nCheck != 0);
}

void CButtonEx::nextCheckState()
{
    if (!IsAuto()) return;
    if (!IsRadio()) {
        setChecked(!isChecked());
        return;
    }
    setChecked(true);
    if (!parentWidget()) return;
    // Direct children only: radio buttons inside a nested panel form a group of their own.
    // Clearing a sibling emits no clicked signal, so its callback stays quiet.
    const QList<CButtonEx*> siblings =
        parentWidget()->findChildren<CButtonEx*>(Qt::FindDirectChildrenOnly);
    for (CButtonEx* b : siblings)
        if (b != this && b->m_nType == ButtonType::AutoRadioButton) b->setChecked(false);
}

void CButtonEx::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.text = text();
    opt.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (isDown()) opt.state |= QStyle::State_Sunken;
    if (!isCheckable()) {
        if (!isDown()) opt.state |= QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButton, &opt, &dc, this);
        return;
    }
    style()->drawControl(IsRadio() ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, &opt, &dc, this);
}
