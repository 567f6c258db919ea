#pragma once

#include <QList>
#include <QString>

#include "platform/web/HtmlDialog.h"

class CTM;

// The exercise list page of the main window: the questions of the course,
// filtered by chapter (from the left menu), by progress state and by a keyword
// or question number, written as .exer.htm. A click on a row chooses the
// start position; the start button hands the rows shown to the exercise
// player and starts it there, unless a practice run is already active.
class CExerDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 109, IDR_HTML = 110 };
    CExerDlg();

    bool OnInitDialog() override;

    // Rebuilds and shows the list for a chapter (0: all chapters).
    void BuildExerPage(int nChapter);
    int OnButtonSearch();
    int OnFilterChange();
    int OnBtnHelp();
    // Fills the player's play list with the rows shown and starts it.
    int StartExercise();
    // Handlers of the page's template that no element calls; they do nothing.
    int OnButtonOK() { return 0; }
    int OnButtonCancel() { return 0; }

    QList<CTM*> m_arrShown;  // the questions of the rows, in row order
    int m_nStartSeq = -1;
    int m_nChapter = 0;
    QString m_strSeq;
    int m_nFilter = 0;
    QString m_strMatch;

    // Whether a question passes the chapter, keyword and progress filters.
    static bool Passes(const CTM& tm, int nChapter, const QString& strMatch, int nFilter);
};
