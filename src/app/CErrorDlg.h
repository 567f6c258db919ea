#pragma once

#include <QList>
#include <QString>

#include "platform/ui/HtmlDialog.h"

class CTM;

// The review list page of the main window. Only what the main window uses of
// it is here yet; the list follows with the exercise flow.
class CErrorDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 122, IDR_HTML = 123 };
    CErrorDlg();
    bool OnInitDialog() override;

    void BuildErrorPage();

    QList<CTM*> m_arrShown;
    QString m_strSeq = QStringLiteral("1");
};
