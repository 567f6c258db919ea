#pragma once

#include <QString>

#include "platform/web/HtmlDialog.h"

class CTest;

// The general page pane: the main window's left and right panes, the
// candidate login of a test, and the test toolbar's question grid and
// operation notes. Every instance binds the same element events, so any page
// shown in it may use them.
class CHtmlDlg : public HtmlDialog {
    Q_OBJECT
public:
    // Templates: a hidden child page, and a borderless popup.
    enum { IDD_PANE = 119, IDD_POPUP = 130, IDR_HTML = 106 };

    explicit CHtmlDlg(QWidget* pParent = nullptr, int bFlatScroll = 1);
    ~CHtmlDlg() override;

    using HtmlDialog::Create;
    bool Create(int nTemplate, QWidget* pParent);
    bool OnInitDialog() override;
    void OnTimer(int nID) override;

    // Element handlers; each returns 0.
    int OnBtnKSJS(const QString& id);
    int OnBtnKSDG(const QString& id);
    int OnBtnVideo(const QString& id);
    int OnBtnExer(const QString& id);
    int OnBtnHelp(const QString& id);
    int OnBtnAna(const QString& id);
    int OnBtnSelTM(const QString& id);
    int OnLogin();
    int OnLoginCancel();
    int OnCZTSCancel();
    int OnBtnSelectTM();
    int MakeRandomPaper();

    // The study reports of the analysis menu.
    void BuildTimeReport();
    void BuildActivityReport();
    void BuildProgressReport();
    // Writes a report as `.analysis.htm` and shows it in the main window's
    // right pane; one that cannot be written shows from memory, after
    // "文件创建失败!" with the file and the reason.
    static void ShowReport(const QString& html);

    int m_bFlatScroll;
    CTest* m_pTest = nullptr;  // the paper of the login page
    QString m_strSeat = QStringLiteral("12");
    QString m_strSfzid = QStringLiteral("123456789012345678");
    int m_nTicks = 0;
    // The login page of one test start: it goes once the test has started
    // or the login is cancelled.
    int m_bLoginPane = 0;
};
