#pragma once

#include "platform/web/HtmlDialog.h"

class CTest;

// The test host page: the 800 by 600 stage of a test, on the fixed page
// testplay.htm. It runs one question of the paper at a time, as the owner of
// its frames: WM_EXAM_GOTO_QUESTION from the test toolbar records the
// attempt of the question left (a tb_op_tm row named after the test),
// deletes its script and starts the asked position; 41 only records and
// stops. A finished question only marks its record done in this test; the
// learner moves on with the toolbar.
class CTestPlayDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 165, IDR_HTML = 131 };
    // Positions of a paper; 41 asks to record and stop.
    enum { kMaxPosition = 40, kStopPosition = 41 };

    CTestPlayDlg();

    bool OnInitDialog() override;
    // Records and deletes the running question, then, for a position of the
    // paper (1 to 40), starts its question at frame 1; any other position
    // only records and stops.
    void RunQuestion(int n);
    void OnTimer(int nID) override;

    CTest* m_pTest = nullptr;  // the paper of the test; kept after it ends

protected:
    qintptr OnMessage(int nMsg, qintptr wParam, qintptr lParam) override;

private:
    // Positions asked for: what follows a message box checks it (CStepMark).
    quint64 m_nQuestionsAsked = 0;
};
