#pragma once

#include <QPointer>

class CBkDialog;
class CTS_SMDlg;
class QWidget;

// The simulated taskbar and start-menu properties window: a first page on
// the parent, a second page on the first, and the start-menu page on the
// first, all hidden until shown. The pages are the run's windows; this object
// belongs to whoever makes it. The newest one is Globals::m_pTaskAndSM.
class CTaskAndSM {
public:
    explicit CTaskAndSM(QWidget* pParent);
    ~CTaskAndSM();
    CTaskAndSM(const CTaskAndSM&) = delete;
    CTaskAndSM& operator=(const CTaskAndSM&) = delete;

    QPointer<QWidget> m_pParent;
    QPointer<CBkDialog> m_pPage1;
    QPointer<CBkDialog> m_pPage2;
    QPointer<CTS_SMDlg> m_pStartMenuPage;
};
