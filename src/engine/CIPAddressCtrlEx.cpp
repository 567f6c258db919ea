/*
 * An IP address box whose only store is the text of a masked line edit: SetAddress writes the four
 * fields, while GetAddress and IsBlank read them back through Fields. Leaving the box runs the
 * same path, so fields above 255 are rewritten by SetAddress.
 */
#include "CIPAddressCtrlEx.h"

#include "engine/CSimControl.h"

CIPAddressCtrlEx::CIPAddressCtrlEx()
{
    CSimControl::Register(this);
    setInputMask(QStringLiteral("000.000.000.000;_"));
    // A field above 255 becomes 255 when the learner leaves the box.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        const QStringList fields = Fields();
        bool over = false;
        for (const QString& f : fields) over = over || f.toInt() > 255;
        // Only an excess rewrites the box, and then blank fields become 0: 300, blank, 1, blank
        // turns into 255.0.1.0.
        if (over)
            SetAddress(fields[0].toInt(), fields[1].toInt(), fields[2].toInt(), fields[3].toInt());
    });
}

CIPAddressCtrlEx::~CIPAddressCtrlEx() = default;

bool CIPAddressCtrlEx::Create(quint32 style, const QRect& rect, QWidget* pParent, int nID)
{
    m_nID = nID;
    return CSimControl::Place(this, style, rect, pParent);
}

QStringList CIPAddressCtrlEx::Fields() const
{
    QStringList fields = text().split(u'.');
    // Mask blanks go, so an untyped field is an empty string; padding to four keeps the fixed
    // indexes valid.
    for (QString& f : fields) f.remove(u'_').remove(u' ');
    while (fields.size() < 4) fields.append(QString());
    return fields;
}

void CIPAddressCtrlEx::SetAddress(int nField0, int nField1, int nField2, int nField3)
{
    const auto f = [](int n) { return QString::number(qBound(0, n, 255)); };
    setText(f(nField0) + u'.' + f(nField1) + u'.' + f(nField2) + u'.' + f(nField3));
}

int CIPAddressCtrlEx::GetAddress(quint32& dwAddress) const
{
    dwAddress = 0;
    int filled = 0;
    for (const QString& f : Fields().mid(0, 4)) {
        dwAddress = (dwAddress << 8) | quint32(f.toInt() & 0xFF);
        if (!f.isEmpty()) ++filled;
    }
    return filled;
}

void CIPAddressCtrlEx::ClearAddress()
{
    clear();
}

bool CIPAddressCtrlEx::IsBlank() const
{
    for (const QString& f : Fields())
        if (!f.isEmpty()) return false;
    return true;
}
