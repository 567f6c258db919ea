#pragma once

#include "platform/web/HtmlDialog.h"

// The study-plan page of the main window (plan.htm of the data folder).
class CPlanDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 124, IDR_HTML = 125 };
    CPlanDlg();
    bool OnInitDialog() override;
};
