#pragma once

#include <QList>
#include <QString>

#include "platform/ui/HtmlDialog.h"

class CTM;

// The exercise list page of the main window. Only what the main window and
// the left pane use of it is here yet: the page, its filter fields and the
// rebuild entry; the list itself follows with the exercise flow.
class CExerDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 109, IDR_HTML = 110 };
    CExerDlg();

    // Rebuilds the list for a chapter (0: all chapters).
    void BuildExerPage(int nChapter);

    QList<CTM*> m_arrShown;
    int m_nStartSeq = -1;
    int m_nChapter = 0;
    QString m_strSeq;
    int m_nFilter = 0;
    QString m_strMatch;
};
