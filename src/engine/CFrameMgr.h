#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "data/CDBImage.h"

class CFrame;
class CFrameInfo;
class CRunObject;
class CTM;
class QFont;

// The question script base: one object is one run of one question. It holds
// the question's frame descriptions and frame windows, the pictures of its
// pack, every object and window made during the run, the current frame, the
// run's times and its question record. A script class (CTMnnnn) overrides
// SetupFrame to put its callbacks and simulated controls on each frame.
//
// A run: CreateTM makes the script, the running one (Globals::m_pCurrentFrameMgr),
// with its frames built and hidden; the host sets m_tStart, the owner and the
// help-button flag (and m_bAutoHelp, or m_pTM and m_bTestMode in a test) and
// calls StartQuestion; the script's callbacks call SaveMethod and advance; the
// last frame posts WM_QUESTION_FINISHED to the owner; the host sets m_tEnd,
// records the attempt, deletes the script and then clears
// Globals::m_pCurrentFrameMgr and Globals::m_pCurrentFrame.
class CFrameMgr {
public:
    // The script's key callback: the key number and two values that are always
    // 0; the result is ignored.
    using KeyCallback = int (*)(int nChar, int nRepCnt, int nFlags);

    // Creates the shared control font (Globals::m_pFont). The factory makes
    // the new script the running one.
    CFrameMgr();
    // In this order: the shared font; a drag-to-draw overlay still live;
    // every window of the run, then every object, each in the order of
    // registration (a window that Qt already deleted with its parent is
    // skipped); the pictures.
    virtual ~CFrameMgr();
    CFrameMgr(const CFrameMgr&) = delete;
    CFrameMgr& operator=(const CFrameMgr&) = delete;

    // Installs the callbacks and simulated controls of frame n; must do
    // nothing for n outside 1 to the number of frames. Called once with 0 when
    // the frames are built and once per frame on its first showing, with the
    // frame already visible.
    virtual void SetupFrame(int n);
    virtual void ReservedHook();

    // Makes frame n the current frame: leaves the current one (hint put away,
    // frame hidden), shows frame n, sets it up on its first showing, then
    // applies the progress rules (record state, completion on the last frame,
    // automatic hint on the others). A number outside the frames leaves no
    // frame shown.
    void ShowFrame(int n);
    void StartQuestion() { ShowFrame(1); }
    // Frame 1 again once a demonstration has shown every frame. On a question
    // with steps it starts a new attempt, as frame 1 always does; a question
    // without steps was done by the demonstration and keeps what it gave.
    void ShowFirstFrameAfterDemonstration();
    // Whether the learner takes steps on the frames; a question that only
    // shows its frames has none and is done by its demonstration alone.
    virtual bool HasSteps() const { return true; }
    // The next frame, unless the current one is the last.
    void NextFrame();
    // NextFrame of the running script, whatever it is called on; fits the
    // callback slots of frames, buttons and controls:
    //     button->m_pfnOnClick = &CFrameMgr::NextFrameOfCurrent;
    static int NextFrameOfCurrent();
    template <class T>
    static int NextFrameOfCurrent(T*)
    {
        return NextFrameOfCurrent();
    }
    // The previous frame, unless the current one is the first.
    void PrevFrame();

    // Records that frame nFrame's step was done by method nMethod (1-based
    // position of its hint line): a tb_op_tm_detail row, and on the first use
    // the tb_st_tmmethod row and a line in the method log. A frame or method
    // the question does not have is reported and records its detail row only.
    // Returns 1.
    int SaveMethod(int nFrame, int nMethod);

    // A picture of the question pack by key ("1003\\01.jpg", any case); null
    // when missing. Valid until the script is deleted.
    QImage GetImage(const QString& strKey) const;

    void SetOwner(QWidget* pOwner) { m_pOwner = pOwner; }
    void SetShowHelpButton(int bShow) { m_bShowHelpButton = bShow; }
    int GetShowHelpButton() const { return m_bShowHelpButton; }
    void SetTM(CTM* pTM) { m_pTM = pTM; }
    // The current frame's window; none outside the frames.
    CFrame* GetCurrentFrameWnd() const;
    // Places the current frame's popups again (the main window moved).
    void RepositionCurrentPopups();
    // Always true, whatever the text; nothing in the program relies on it.
    bool AcceptText(const QString&) { return true; }

    // Frees the pack's pictures (the subject keeps the ones it decoded).
    void FreeImages();
    // Extracts the pack dat/tmdb/<number>.dat: pictures into the store, the
    // frame file into m_baFrameFile (and .course.dat, which is removed first).
    void ExtractQuestionPack();
    // True while the script lives. A message box (a pack that is missing or
    // cannot be read) runs the event loop, and a click it takes as it closes
    // may leave the question: its host then deletes the running script, the
    // one being built. What keeps a copy tells whether the script went.
    std::shared_ptr<const bool> LifeToken() const { return m_pAlive; }
    // Builds a hidden frame window per description, the finish panel on the
    // last, the outline figures; then SetupFrame(0) and the methods used in
    // earlier runs.
    void CreateFrames();

    // Writes the descriptions to <working folder>/<number>/course.ini. It
    // empties every frame's hint lines first, so the file has none.
    void WriteCourseIni();
    // Fills the store from table tb_image of the course database
    // (Globals::m_pCourseConnection), which nothing opens.
    void LoadImagesFromDb();

    // Appends a window to the window registry of the running script, if one
    // runs; the run then destroys it.
    static void RegisterWindow(QWidget* pWnd);
    // Notes a drag-to-draw overlay made during the run. It is not the run's:
    // it deletes itself when its drag ends; one still live when the run is
    // deleted goes with the run, without its done callback.
    static void WatchOverlay(QWidget* pOverlay);
    // Hands a key to the running script's key callback as (key, 0, 0), when a
    // script with a callback runs. Installed as the key router's forwarder.
    static void ForwardKey(int nChar);

    QString m_strNumber;
    int m_nNumber = 0;
    int m_nFrameCount = 0;
    CTM* m_pTM = nullptr;  // not owned
    int m_bTestMode = 0;
    CImageMap m_mapImages;                   // lower-case key to decoded picture
    CImageList m_arrImages;                  // owns them
    int m_nCurFrame = 0;                     // current frame, 1-based; 0 before the run starts
    QList<CFrameInfo*> m_arrFrames;          // frame n at n - 1; owned through m_arrObjects
    QList<CRunObject*> m_arrObjects;         // objects owned by the run
    QList<QPointer<QWidget>> m_arrWindows;   // windows owned by the run
    QList<QPointer<QWidget>> m_arrOverlays;  // drag-to-draw overlays, not owned
    QPointer<QWidget> m_pOwner;              // parent of the frames, receives WM_QUESTION_FINISHED
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_bShowHelpButton = 0;
    int m_bPresetFrames = 0;
    qint64 m_tStart = 0;
    qint64 m_tEnd = 0;
    int m_bAutoHelp = 0;
    KeyCallback m_pfnOnKeyDown = nullptr;
    QByteArray m_baFrameFile;  // the frame file of this question's pack

private:
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
    void LeaveFrame(int n);
    void Show(int n, bool bNewAttempt);
    void ApplyProgressRules(int n, bool bNewAttempt);
    bool IsMastered() const;

    std::unique_ptr<QFont> m_font;
};
