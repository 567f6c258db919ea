#pragma once

#include <QLineEdit>

// An IP address box for a frame: four fields of 0 to 255 between fixed dots,
// each blank until typed. It reports nothing.
class CIPAddressCtrlEx : public QLineEdit {
    Q_OBJECT
public:
    CIPAddressCtrlEx();
    ~CIPAddressCtrlEx() override;

    bool Create(quint32 style, const QRect& rect, QWidget* pParent, int nID);
    int GetDlgCtrlID() const { return m_nID; }

    void SetAddress(int nField0, int nField1, int nField2, int nField3);
    // The address with the first field in the high byte (a blank field counts
    // 0); returns the number of fields that are not blank.
    int GetAddress(quint32& dwAddress) const;
    void ClearAddress();
    bool IsBlank() const;

private:
    QStringList Fields() const;
    int m_nID = 0;
};
