#pragma once

#include <QString>

#include "platform/web/HtmlDialog.h"

class CTest;

// The test result page, made for one ended test as a child page of the main
// window. Its initialisation scores the paper (2.5 points per question whose
// last frame was reached in this test), stores the result in the paper,
// writes the tb_op_test row and saves the test progress, and only then writes
// and shows `.testresult.htm`: every question with whether it was done, the
// score, the time used, and the buttons to review the questions not done or
// to leave. Either button acts once and lets the page go.
class CTest5Dlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 159 };

    CTest5Dlg();

    bool OnInitDialog() override;
    // False when there was no test to show; a page whose file could not be
    // written shows from memory.
    bool IsPageShown() const { return m_bPageShown; }

    // The exercise player on the questions not done, back to the test page
    // when it stops.
    int ReviewWrongQuestions();
    // Back to the test page.
    int OnButtonExit();

    // "本次考试得分为: ..." for a count of correct questions.
    static QString ScoreText(int nCorrect);
    // "用时:..." for the seconds used.
    static QString TimeText(qint64 nSeconds);

    CTest* m_pTest = nullptr;

private:
    // Stores the scored result in the paper, the database and the progress.
    void StoreResult(int nCorrect);
    QString Page(const QString& strRows, int nCorrect, bool bReview) const;
    // True the first time a button acts; the page is then let go.
    bool TakeAction();

    bool m_bPageShown = false;
    bool m_bActed = false;
};
