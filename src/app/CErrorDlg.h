#pragma once

#include <QList>
#include <QString>

#include "platform/web/HtmlDialog.h"

class CTM;

// The review page of the main window: every question started but not
// finished, of all chapters, written as .error.htm; its start hands them to
// the exercise player, whose stop comes back here with the list rebuilt.
class CErrorDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 122, IDR_HTML = 123 };
    CErrorDlg();
    bool OnInitDialog() override;

    // Rebuilds the list and shows it in the page.
    void BuildErrorPage();
    // Fills the player's play list with the rows and starts it.
    int StartReview();
    int OnBtnHelp();

    QList<CTM*> m_arrShown;  // the questions of the rows, in row order
    QString m_strSeq = QStringLiteral("1");
};
