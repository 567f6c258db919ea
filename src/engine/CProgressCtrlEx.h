#pragma once

#include <QProgressBar>

// A progress bar for a frame, without text. It reports nothing.
class CProgressCtrlEx : public QProgressBar {
    Q_OBJECT
public:
    CProgressCtrlEx();
    ~CProgressCtrlEx() override;

    // ProgressStyle::Vertical makes it vertical. The range starts at 0 to 100,
    // the step at 10.
    bool Create(quint32 style, const QRect& rect, QWidget* pParent, int nID);
    int GetDlgCtrlID() const { return m_nID; }

    void SetRange(int nLower, int nUpper);
    // Each returns the previous position.
    int SetPos(int nPos);
    int GetPos() const { return value(); }
    int OffsetPos(int nPos);
    int SetStep(int nStep);  // returns the previous step
    // Past the top the bar starts again from the bottom.
    int StepIt();

private:
    int m_nID = 0;
    int m_nStep = 10;
};
