#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include "platform/desktop/InputMethods.h"
#include "platform/ui/Window.h"

class CHtmlDlg;
class CTest;
class QLabel;
class QPlainTextEdit;
class QProgressBar;

// The test toolbar: a small tool window over the main window that steers a
// test. It shows the current question's number and requirement, the minutes
// left and a bar of the minutes gone, moves among the paper's questions
// (asking the test host page with WM_EXAM_GOTO_QUESTION), marks a question,
// opens the question grid and the operation help, and ends the test. It owns
// the test clock: 3000 seconds from its initialisation, read from the wall
// clock at every 5-second tick; when the time is up the test ends by itself.
//
// A test ends once: from the moment it ends (or its time-out message shows)
// every button, tick and confirmation left open does nothing. Ending hands
// over to the result page and lets the toolbar go, with its grid and notes
// popups; Globals::m_pTestToolbar is cleared then.
class CTest4Dlg : public Window {
    Q_OBJECT
public:
    enum { IDD = 158 };
    enum ControlID {
        IDC_PREV = 1101,
        IDC_NEXT = 1102,
        IDC_REDO = 1103,
        IDC_MARK = 1095,
        IDC_GRID = 1105,
        IDC_END = 1106,
        IDC_CANDIDATE = 1107,
        IDC_HINT = 1108,
        IDC_INPUT_METHOD = 1109,
        IDC_TIME = 1110,
        IDC_PROGRESS = 1094,
        IDC_TMTEXT = 1111,
    };
    static constexpr int kTestSeconds = 3000;
    static constexpr int kClockPeriod = 5000;

    // A tool window owned by pParent (the main window); it becomes
    // Globals::m_pTestToolbar.
    explicit CTest4Dlg(QWidget* pParent);
    ~CTest4Dlg() override;

    // Builds the controls and initialises the test (OnInitDialog); the paper
    // must be set. The window stays hidden.
    bool Create();
    bool OnInitDialog();
    // The control of that id; none for an unknown id.
    QWidget* GetDlgItem(int nID) const { return m_controls.value(nID); }

    // Makes position n (1 to the paper's size) current and asks the host
    // page for its question.
    void GoToQuestion(int n);

    void OnRedoQuestion();
    void OnPrevQuestion();
    void OnNextQuestion();
    void OnCandidateInfo();
    void OnMarkQuestion();
    void EndExam();
    void ShowOperationHint();
    void ShowQuestionGrid();
    void ChooseInputMethod();

    // IDT_EXAM_CLOCK: the time-out, or the minutes left.
    void OnTimer(int nID) override;
    bool IsEnded() const { return m_nState != Running; }

    // The page of the question grid for a paper: a button per position,
    // coloured by its visit state.
    static QString GridPage(const CTest& test);

    QProgressBar* m_pProgress = nullptr;
    QString m_strTime = QStringLiteral("剩余50分钟");
    QString m_strTmText;
    int m_nCurrent = 1;
    qint64 m_tEnd = 0;
    CTest* m_pTest = nullptr;
    QPointer<CHtmlDlg> m_pGrid;   // the question grid, one at a time
    QPointer<CHtmlDlg> m_pNotes;  // the operation notes, one at a time
    // The time the input-method menu's list and switch have (InputMethods).
    std::chrono::milliseconds m_inputMethodDeadline = InputMethods::kDeadline;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    enum State { Running, TimingOut, Ended };

    // Steps of the end shared by the end button and the time-out: the host
    // records and stops, the main window leaves the test layout, the result
    // page scores, stores and shows the test, the toolbar goes.
    void FinishExam();
    // The time text and bar at a moment before the end.
    void ShowTimeLeft(qint64 now);
    // Display number and requirement of position n; empty without a record.
    QString QuestionText(int n) const;
    // Pushes the texts into the controls.
    void UpdateControls();
    void AddButton(int nID, const QString& text, void (CTest4Dlg::*handler)(), QPoint at);

    QHash<int, QWidget*> m_controls;
    QLabel* m_pTimeLabel = nullptr;
    QPlainTextEdit* m_pTmEdit = nullptr;
    State m_nState = Running;
};
