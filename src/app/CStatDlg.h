#pragma once

#include "platform/web/HtmlDialog.h"

// The statistics page of the main window (stat.htm of the data folder).
class CStatDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 120, IDR_HTML = 121 };
    CStatDlg();
    bool OnInitDialog() override;
    void ShowStatPage();
};
