#pragma once

#include "platform/web/HtmlDialog.h"

// A child page of the main window on its own starting page; nothing shows it.
class CIndexDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 126, IDR_HTML = 127 };
    CIndexDlg();
    bool OnInitDialog() override;
};
