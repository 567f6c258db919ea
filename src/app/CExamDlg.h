#pragma once

#include "platform/ui/HtmlDialog.h"

class CTest;

// The test paper page of the main window. Only what the main window and the
// login page use of it is here yet: the page, its settings from cfg.ini
// (written back by the main window), the rebuild entry and the test start;
// the paper list and the test follow with the test flow.
class CExamDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 111, IDR_HTML = 112 };
    CExamDlg();

    void BuildTestListPage();
    // Starts the timed test on a paper (after the login page, or at once).
    static void StartTestSequence(CTest* pTest);

    int m_bQuickTest = 0;  // "NeedLogin": set, a test starts without the login page
    int m_bShowHelp = 0;   // "ShowHelp"
    int m_nPaperNo = 1;
};
