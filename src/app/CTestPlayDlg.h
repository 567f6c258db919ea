#pragma once

#include "platform/ui/HtmlDialog.h"

// The test host page of the main window. Only the page is here yet; the
// stage follows with the test flow.
class CTestPlayDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 165, IDR_HTML = 131 };
    CTestPlayDlg();
};
