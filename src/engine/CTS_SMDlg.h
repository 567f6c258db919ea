#pragma once

#include <QPointer>

#include "engine/CBkDialog.h"

class CButtonST;
class QRadioButton;

// The start-menu page of the simulated taskbar and start-menu properties
// window: the choice between the start menu and the classic start menu, each
// with its customise button, the help and close buttons at the top right and
// OK, Cancel and Apply. The question it acts for decides which buttons step
// the running script.
class CTS_SMDlg : public CBkDialog {
    Q_OBJECT
public:
    enum {
        IDC_RADIO_MENU = 1001,
        IDC_RADIO_CLASSIC = 1002,
        IDC_CUSTOM_MENU = 1003,
        IDC_CUSTOM_CLASSIC = 1004,
        IDC_HELP_BUTTON = 1011,
        IDC_EXIT_BUTTON = 1012,
        IDC_OK = 1013,
        IDC_CANCEL = 1014,
        IDC_APPLY = 1015
    };
    enum { IDOK = 1, IDCANCEL = 2 };

    explicit CTS_SMDlg(QWidget* pParent = nullptr);

    bool OnInitDialog() override;
    // Controls to fields (bSave) or fields to controls.
    void UpdateData(bool bSave);
    // Closes the page with a result.
    void EndDialog(int nResult);

    void OnRadioMenu();
    void OnRadioClassic();
    void OnOK();
    void OnCustomMenu();
    void OnHelpButton();
    void OnCancel();

    QPointer<CButtonST> m_btnCancel;         // 1014
    QPointer<CButtonST> m_btnOK;             // 1013
    QPointer<CButtonST> m_btnHelp;           // 1011
    QPointer<CButtonST> m_btnExit;           // 1012
    QPointer<CButtonST> m_btnCustomMenu;     // 1003
    QPointer<CButtonST> m_btnCustomClassic;  // 1004
    int m_nRadio = 0;                        // 0 the start menu, 1 the classic one
    int m_nTMID = 0;                         // the question the page acts for; nothing sets it
    int m_nResult = 0;

private:
    QPointer<QRadioButton> m_radioMenu;
    QPointer<QRadioButton> m_radioClassic;
    QPointer<CButtonST> m_btnApply;
};
