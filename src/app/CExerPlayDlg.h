#pragma once

#include <QList>
#include <QString>

#include "platform/web/HtmlDialog.h"

class CFrameMgr;
class CTM;

// The exercise player: the page in which the learner practises the questions
// of a play list one after another. The running question's frames cover the
// page from (0, 2); the fixed page exerplay.htm beside them offers the
// navigation, the demonstration, the hint button, the automatic-advance and
// automatic-hint boxes and the question's requirement. Leaving a question
// writes its attempt row and keeps its state before the script is deleted. A
// finished question posts WM_QUESTION_FINISHED here, which keeps its state and
// moves on when automatic advance is on. The two check boxes are written to
// cfg.ini as they change.
class CExerPlayDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 105, IDR_HTML = 118 };
    // Where the stop returns to.
    enum { ReturnToExercises = 0, ReturnToTests = 1, ReturnToReview = 2 };

    CExerPlayDlg();

    bool OnInitDialog() override;

    void ClearPlayList() { m_arrPlayList.clear(); }
    void AddToPlayList(CTM* pTM) { m_arrPlayList.append(pTM); }
    // The main window's player with its play list made of the given
    // questions, in order; none without a main window.
    static CExerPlayDlg* FillPlayList(const QList<CTM*>& arrTM);

    // Records and deletes the running question, then starts the question at
    // position n (1 to the play list's size) and pushes its values into the
    // page, which stays loaded. When the page is not in and its file cannot
    // be read, the learner is told and the player stops instead. False when a
    // message box on the way let the learner choose another page: the player
    // is then not to be shown (a start's run has ended).
    bool LoadQuestion(int n);
    // The position a list's start asks for when it lies in the play list,
    // else 1.
    int StartPosition(int nAsked) const;
    // Shows the player started by a list in place of the list and the left
    // pane; the stop returns as nReturnMode says.
    void ShowStarted(int nReturnMode);

    // Ends the run as the stop does, without showing the page it returns
    // to: the running question's attempt is written and its state kept, the
    // full-screen layout is left and the next start is free to begin. False
    // when the box of a state not kept let the learner go on meanwhile: a
    // question chosen as it closed runs (the run goes on), a page chosen
    // stands.
    bool EndRun();
    // A question of this player runs, or a start has claimed the player.
    bool IsRunning() const;

    // Page buttons; each answers 0.
    int OnButtonPrev();
    int OnButtonNext();
    int GoToNextQuestion();
    int OnButtonRedo();
    int OnButtonGoto();
    int OnButtonBack();
    int OnButtonStop();
    int OnButtonHelp();
    int OnButtonSlide();
    int OnAutoNext();
    int OnAutoHelp();
    // 0: the script reached its last frame; n > 0: start position n.
    qintptr OnQuestionFinished(qintptr wParam);

    // Timer IDT_SLIDE_DEMO shows the next frame of the demonstration, which
    // ends with its question: loading any question stops it.
    void OnTimer(int nID) override;

    QString m_strTmNo;
    QString m_strTmTotal;
    QString m_strTmGoto;
    int m_bAutoNext = 0;
    int m_bAutoHelp = 0;
    QString m_strTmDesc;
    int m_nReturnMode = ReturnToTests;
    int m_nCurrent = 0;
    CTM* m_pCurrentTM = nullptr;
    QList<CTM*> m_arrPlayList;  // records owned by Globals::m_arrTM
    int m_nSlideInterval = 5;   // seconds per demonstration step
    int m_nSlideStep = 0;       // frame of the last demonstration step
    // Counts the demonstrations started and the questions loaded: the box at
    // a demonstration's end runs the event loop, and a click it takes as it
    // closes may start another demonstration or load another question.
    quint64 m_nDemoChanges = 0;

protected:
    qintptr OnMessage(int nMsg, qintptr wParam, qintptr lParam) override;

private:
    // The attempt row of a script that is left (m_tEnd set); with bTrace its
    // SQL text also goes to the trace log.
    static void WriteAttemptRow(const CFrameMgr& script, bool bTrace);
    // Keeps the state of the script's question now (CProgressStore::SaveTMState).
    static void SaveState(const CFrameMgr& script);
    static void SaveSettings();
    // The running question is left: recorded (its SQL text traced with
    // bTrace) and its state kept when its run had begun, then deleted.
    static void LeaveQuestion(bool bTrace);
    static void Notice(const QString& text);

    // Questions loaded and runs ended: what follows a message box checks it
    // (CStepMark).
    quint64 m_nQuestionChanges = 0;
    bool m_bPageLoaded = false;  // the view shows exerplay.htm
    bool m_bLeaving = false;     // a start without its page is being undone
};
