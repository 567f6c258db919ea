#pragma once

#include <QString>

#include "platform/ui/HtmlDialog.h"

// The exercise player page of the main window. Only what the main window
// uses of it is here yet: the page and its settings from cfg.ini, which the
// main window writes back; the player follows with the exercise flow.
class CExerPlayDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 105, IDR_HTML = 118 };
    CExerPlayDlg();

    int m_bAutoNext = 0;
    int m_bAutoHelp = 0;
    int m_nReturnMode = 1;
    int m_nSlideInterval = 5;
};
