#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <functional>

#include "platform/net/HttpSession.h"
#include "platform/web/HtmlDialog.h"

class CKM;
class CHtmlDlg;
class CIndexDlg;
class CPlanDlg;
class CExerDlg;
class CExerPlayDlg;
class CVideoDlg;
class CVideoPlayDlg;
class CExamDlg;
class CTestPlayDlg;
class CStatDlg;
class CErrorDlg;

// The main window: a frameless window with a caption of its own (title
// picture, minimise and quit buttons; dragged by the caption, the frame and
// any point no child covers, once the pointer has moved) whose client
// area shows the home page. It owns the twelve child pages and switches among
// them, forwards keys and its moves to the running question, has the
// full-screen player layout, and writes the settings back when it closes.
class CQuillonDlg : public HtmlDialog {
    Q_OBJECT
public:
    enum { IDD = 102 };
    // Frame width and caption height; the caption's pictures are drawn in it.
    static constexpr int kFrame = 3;
    static constexpr int kCaption = 47;
    // The colour of the frame and caption, shown beside the players too.
    static constexpr QColor kFrameColor{8, 90, 192};
    // The exercise player holds an 800 by 600 frame two pixels below its top.
    static constexpr int kPlayerHeight = 602;

    CQuillonDlg();
    ~CQuillonDlg() override;

    // The main window while it exists.
    static CQuillonDlg* Main();
    // The settings file cfg.ini of the app folder.
    static QString CfgPath();
    // The screen's geometry.
    static QRect ScreenRect();
    // How long a window waits for its home page before it shows all the same
    // (a negative time: the program's own); a loaded test machine may need
    // longer than a learner's.
    static void SetShowAtLatestForTest(int ms);

    bool OnInitDialog() override;

    // Hides every child page but the left pane and the given one, then shows it.
    void ShowPage(QWidget* pPage);
    // Counts the pages shown: a step that shows a message box before it shows
    // its page can tell whether the learner chose another one meanwhile.
    quint64 PageChanges() const { return m_nPageChanges; }
    // The full-screen player layout: the client area covers the screen.
    void EnterTestPlayMode();
    void LeaveTestPlayMode();
    bool IsInTestPlayMode() const { return m_bTestPlayMode; }
    // Writes and shows the home page.
    void Refresh();
    // Writes the settings the learner can change back to cfg.ini, all in one
    // rewrite; false when they could not be written (the file stays as it was).
    // The rewrite of a file AddressSetting does not trust leaves its
    // addresses out.
    bool SaveSettings();
    // The main window's height at normal size is below 688: the players use
    // the full-screen layout and the lists their smaller heights.
    bool IsSmallScreen() const { return m_rcSaved.height() < 688; }
    // A window manager that takes Alt+F4 for itself turns the key into a close
    // request of the active window. Those it made of a press the X server
    // told of never reach this window or the test toolbar (AltF4Watch): the
    // key goes to the question instead. Any other close request that arrives
    // with Alt held is taken for Alt+F4 too: true is answered, and the key
    // goes to the question. Without Alt (a taskbar's close, a session's end)
    // false: the close is the window's own.
    bool ForwardCloseAsAltF4();
    // Alt+F4 to the question running in the exercise or test player, if one
    // runs; elsewhere the key does nothing.
    void ForwardAltF4();
    // Closes the window, never taken for Alt+F4 (the quit button, the end of
    // a signal or of the session).
    void EndSession();

    // Home-page buttons; 0 (a left menu that cannot be written is shown from
    // memory and told).
    int OnButtonVideo();
    int OnButtonExer();
    int OnButtonTest();
    int OnButtonErrors();
    int OnButtonKSDG();
    int OnButtonHelp();
    int OnButtonUpdate();
    int OnButtonPlan();
    int OnButtonStat();
    void OnCategoryChange();

    // The version check (CQuillonDlgUpdate.cpp), once per start, on this
    // thread without ever waiting for the network. The session is this
    // window's network access; opening answers 0 once it is open.
    int OpenInternetSession();
    int CloseInternetSession();
    // Asks the update server (UpdateUrl) for the newest version; 0 when the
    // request went out, -1 when there is no server or session. The answer is
    // compared by ReadVersionFile when it has arrived.
    int CheckForUpdate();
    // One GET through the session into a local file; done receives 0, or -1
    // when nothing could be fetched or written or the server did not answer
    // with success. The old file stays then, and only a file to write makes
    // its folder.
    void DownloadUrlToFile(const QUrl& url, const QString& path, std::function<void(int)> done);
    // Reads the local copy of the version file and, for a newer version,
    // makes the home page offer the upgrade; 0 when it was read and compared.
    int ReadVersionFile();
    void OnUpdateChecked(qintptr wParam, qintptr lParam);
    // The version file on the server of cfg.ini "Home" "UpdateServer" (a host,
    // or host:port); empty when none is set, which means no check.
    static QUrl UpdateUrl();
    // A setting of "Home" that names what the program asks for or opens (one
    // of AddressKeys), trimmed: from cfg.ini, else from the administrator's
    // SystemCfgPath, each taken only where RegularFile::trustOf trusts it
    // (no one but the user running the program or root could have written
    // it, or put it or a folder on its way where it stands); the default
    // (none) otherwise. A file not taken is traced.
    static QString AddressSetting(const QString& key);
    // The administrator's settings file for a shared app folder, whose
    // cfg.ini others may replace: /etc/quillon.ini; only AddressKeys are
    // read from it.
    static QString SystemCfgPath();
    // Test hook: the file SystemCfgPath answers (empty: the real one).
    static void SetSystemCfgPathForTest(const QString& path);
    // The keys of cfg.ini "Home" read by AddressSetting.
    static QStringList AddressKeys();
    // The local copy of the version file, update/version.txt of the app folder.
    static QString VersionFilePath();

    // Paints the frame and the caption (title, quit and minimise pictures).
    void DrawCaption(QPainter& dc);

    // The download site of the upgrade button ("Home" "DownloadUrl" of cfg.ini);
    // empty when none is set or it is no web address.
    QString DownloadUrl() const;
    QString FooterText() const;

    int m_nKmID = 1;
    QString m_strCategory = QStringLiteral("1");
    int m_nCustomerID = 0;
    CKM* m_pKM = nullptr;

    CHtmlDlg* m_pRightHtmlDlg = nullptr;
    CHtmlDlg* m_pLeftHtmlDlg = nullptr;
    CIndexDlg* m_pIndexDlg = nullptr;
    CPlanDlg* m_pPlanDlg = nullptr;
    CExerDlg* m_pExerDlg = nullptr;
    CExerPlayDlg* m_pExerPlayDlg = nullptr;
    CVideoDlg* m_pVideoDlg = nullptr;
    CVideoPlayDlg* m_pVideoPlayDlg = nullptr;
    CExamDlg* m_pExamDlg = nullptr;
    CTestPlayDlg* m_pTestPlayDlg = nullptr;
    CStatDlg* m_pStatDlg = nullptr;
    CErrorDlg* m_pErrorDlg = nullptr;

    QImage m_bmpMinIn, m_bmpMinOut, m_bmpQuitIn, m_bmpQuitOut, m_bmpTitle;
    QRect m_rcSaved;  // window rectangle at normal size
    QRect m_rcQuit;   // caption buttons, screen coordinates
    QRect m_rcMin;
    QPointer<HttpSession> m_hInternet;
    int m_bUpdateBusy = 0;
    QIcon m_hIcon;

protected:
    qintptr OnMessage(int nMsg, qintptr wParam, qintptr lParam) override;
    void OnTimer(int nID) override;
    void moveEvent(QMoveEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // Shows the window once its home page is in, so that it never shows
    // half drawn.
    void ShowModal() override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QList<QWidget*> Pages() const;
    template <class Page>
    Page* MakePage(Page* pPage, int x, int y, int w, int h, const char* member);
    // The left pane's menu, shown even when its file cannot be written.
    void WriteLeftMenu(const QString& body, bool bWithStyleSheet);
    // The left pane's list of menu items (each a menuItem line).
    void WriteMenuList(const QString& items);
    void WriteChapterMenu(const QString& className);
    void SetCaptionHover(bool bQuit, bool bMin);
    static QSize ScreenSize();
    // The players stand 4 pixels in from the client's left edge: the strip
    // beside a player that shows is in the frame's colour, never the home
    // page's edge.
    void UpdatePlayerEdge();

    bool m_bTestPlayMode = false;
    bool m_bQuitHover = false;
    bool m_bMinHover = false;
    bool m_bEnding = false;
    bool m_bDragPending = false;  // pressed where a drag starts, not yet moved far
    QPoint m_ptPressed;           // where, in screen coordinates
    bool m_bDragging = false;     // the window follows the pointer itself
    QPoint m_ptDragOffset;
    QWidget* m_pPlayerEdge = nullptr;  // below the pages, above the home page
    quint64 m_nPageChanges = 0;
};
