#pragma once

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include "platform/web/HtmlDialog.h"

class CHtmlDlg;
class CTest;

// The test paper page of the main window: `.test.htm` lists the papers of
// the main window's subject with the result of their last test, the two
// options (the hints during a test, and the quick test without login), the
// paper number and the start and help buttons. Starting goes through the
// login page, or with the quick test straight into the test start sequence.
// One test runs at a time: from an accepted start until the test ends or its
// login is cancelled, m_bTestBusy turns further starts away.
class CExamDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 111, IDR_HTML = 112 };
    CExamDlg();

    bool OnInitDialog() override;
    // Writes `.test.htm` and shows it (from memory, after "文件创建失败!", when
    // it cannot be written).
    void BuildTestListPage();
    // The start button: checks the paper number, then the login page or the
    // test. 1 when refused, else 0.
    int StartExam();
    int OnBtnHelp();
    // A click on either option box: the options go to cfg.ini.
    int OnOptionChange();
    // The operation notes czts.htm in a borderless 350 by 420 popup pane.
    // Nothing calls it; the test toolbar has its own.
    void ShowOperationNotes();

    // Starts the timed test on a paper (after the login page, or at once):
    // the host page, the full-screen layout, the toolbar and the stage in
    // their places, question 1.
    static void StartTestSequence(CTest* pTest);
    // Where the toolbar (of that size, frame included) and the 800 by 600
    // stage go, relative to the screen's top-left corner: right of and below
    // a centred stage when there is room, else against the screen's edges.
    static QPoint ToolbarPlace(QSize screen, QSize toolbar);
    static QPoint StagePlace(QSize screen, QSize toolbar);
    // A paper's row of the list with the result of its last test; the time
    // of that test in full, or short as month-day hour:minute.
    static QString PaperRow(const CTest& test, bool bShortTime = false);

    int m_bQuickTest = 0;  // "NeedLogin": set, a test starts without the login page
    int m_bShowHelp = 0;   // "ShowHelp": the toolbar's hint button shows the step hint
    int m_nPaperNo = 1;
    QString m_strSeq = QStringLiteral("1");  // the page's paper number box
    // A test is under way (login page, or the test itself).
    static inline int m_bTestBusy = 0;

private:
    QString Page() const;
    QPointer<CHtmlDlg> m_pNotes;
};
