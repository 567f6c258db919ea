#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

#include "platform/ui/Window.h"

class CButtonST;
class CStepMark;
class CStaticTrans;
class CVideo;
class MediaGraph;
class QCheckBox;
class QLineEdit;
class TrackBar;

// The lesson video player page of the main window: it plays the playlist that
// the lesson list fills, section by section, each section's file from
// dat/video of the app folder in the 800 by 600 video area at its top left.
// Beside it: the section number and count, the section's description, the
// previous, next and jump controls, play, pause and stop, the position slider
// with the played time, the volume slider, the box that makes the end of a
// section open the next, and the return to the list. What is watched is
// recorded through CViewingRecord.
class CVideoPlayDlg : public Window {
    Q_OBJECT
public:
    enum {
        IDD = 149,
        IDC_SLIDER_POSITION = 1067,
        IDC_SLIDER_VOLUME = 1068,
        IDC_PLAY_TIME = 1130,
        IDC_SECTION_TEXT = 1131,
        IDC_CONTINUE = 1132,
        IDC_SECTION = 1133,
        IDC_SECTION_COUNT = 1129,
        IDC_JUMP_SECTION = 1135,
    };
    // Volumes of the volume slider's steps, hundredths of a decibel.
    static const int kVolumeTable[101];

    explicit CVideoPlayDlg(QWidget* pParent = nullptr);
    ~CVideoPlayDlg() override;

    // Makes the page's controls as a hidden child of pParent.
    bool Create(QWidget* pParent);

    void ClearPlaylist();
    void AddToPlaylist(CVideo* pVideo);
    int PlaylistSize() const { return int(m_arrPlaylist.size()); }
    // Saves the progress, closes the stretch of the section left and opens
    // section n (1-based) of the playlist. False when a message box it showed
    // let the learner choose another page meanwhile: the player is then not
    // to be shown.
    bool GoToSection(int n);
    // 0 when the file was handed to a new graph (a medium that then turns out
    // unplayable is reported when the graph says so), 1 on the failures that
    // the caller reports, 2 when the learner has been told why the file
    // cannot be played (it is no regular file, or cannot be looked at).
    int OpenSectionFile(const QString& strFileName);
    // The file of a section: the name joined to dat/video of the app folder,
    // or empty for a name that would lead out of it.
    static QString SectionPath(const QString& strFileName);

    int OnPrevSection();
    int OnNextSection();
    int OnGoToSection();
    int OnReturn();
    // A lesson is open and not stopped: playing, paused or loading.
    bool IsOpen() const;
    // Another page takes the player's place: the lesson's stretch is closed
    // and it stops, as at the return (its progress is kept at the next save).
    void Leave();
    void Play();
    void Pause();
    void Stop();

    int RunGraph();
    int PauseGraph();
    int StopGraph();
    void FreeGraph();
    // A position tick, its position shown; one of the timer's moves the
    // thumb only with the clock (bTimer).
    void UpdatePlayPosition(bool bTimer = false);
    // The played time of a position (0: the graph's present one; negative:
    // the start); whether what it shows changed.
    bool ShowPlayTime(qint64 llPosition);
    // Takes every event of the graph.
    void OnGraphNotify();
    // A scroll notification of one of the two sliders.
    void OnHScroll(int nSBCode, int nPos, TrackBar* pSlider);
    // Controls to fields (bSave) or fields to controls; false when a number
    // box held no whole number: the learner is told, and the fields from that
    // box on keep theirs.
    bool UpdateData(bool bSave);

    void OnTimer(int nID) override;

    TrackBar* m_sliderVolume = nullptr;
    TrackBar* m_sliderPosition = nullptr;
    CStaticTrans* m_staticPlayTime = nullptr;
    CStaticTrans* m_staticSection = nullptr;
    int m_nCurSection = 1;
    int m_nSectionCount = 0;
    int m_nJumpSection = 1;
    CButtonST* m_pBtnPrev = nullptr;
    CButtonST* m_pBtnNext = nullptr;
    CButtonST* m_pBtnJump = nullptr;
    CButtonST* m_pBtnReturn = nullptr;
    CButtonST* m_pBtnPlay = nullptr;
    CButtonST* m_pBtnPause = nullptr;
    CButtonST* m_pBtnStop = nullptr;
    QString m_strCurFile;
    int m_bPlaying = 0;
    int m_bGraphBuilt = 0;
    // The graph waits for its sound server: nothing is booked meanwhile, and
    // the time label says why the lesson stands.
    bool m_bSoundAway = false;
    // The graph's medium has reached a second or more: its end finishes the
    // lesson (else the medium counts as unplayable).
    int m_bMediumPlayed = 0;
    int m_bContinue = 0;
    int m_nTimerID = 0;
    CVideo* m_pCurVideo = nullptr;
    QList<CVideo*> m_arrPlaylist;  // not owned
    QWidget* m_pPlayer = nullptr;  // the video area
    MediaGraph* m_pGraph = nullptr;
    qint64 m_llDuration = 0;          // 100-nanosecond units
    bool m_bLengthEstimated = false;  // m_llDuration may still change
    QImage m_bmpBackground;
    int m_nGraphState = 0;  // 0 stopped, 1 paused, 2 running, as last set here

    QLineEdit* m_editSection = nullptr;
    QLineEdit* m_editCount = nullptr;
    QLineEdit* m_editJump = nullptr;
    QCheckBox* m_checkContinue = nullptr;

protected:
    qintptr OnMessage(int nMsg, qintptr wParam, qintptr lParam) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The steps of an opening that need the loaded media: length, first tick
    // and position timer.
    void OnMediaLoaded();
    // When a length is taken: the one a medium has as it loads is its own;
    // one told while it plays is the media's estimate (it may still grow);
    // at its end the length is where it ended, when it had none of its own
    // or ended a second or more short of it.
    enum class LengthAt { Load, Play, End };
    // The length the graph knows now, once it has one, to the panel and the
    // record.
    void TakeLength(LengthAt at);
    // The panel with no length and no time played.
    void ShowNothingPlayed();
    // The volume slider on the step of that volume (hundredths of a decibel).
    void ShowVolume(int nHundredthsDb);
    // The medium cannot be played (the reason goes to the trace): its stretch
    // is dropped (or, when it had played, kept to its last tick), the graph
    // released and the learner told.
    void OnMediaFailed(const QString& strReason);
    // The graph's sound server has not answered for a moment, or answers
    // again.
    void OnSoundAway();
    void OnSoundBack();
    // The player stops, and the learner is told that the section cannot be
    // played (with the file and the reason, when given).
    void ReportPlayFailure(const QString& strPath = {}, const QString& strReason = {});
    CButtonST* MakeButton(int x, int y, const char* stem, int (*onClick)(CButtonST*));
    // Orders the Tab stops by their places on the panel.
    void SetTabOrderByPlace();

    // Controls to fields without a word: a number box that holds no whole
    // number keeps its field. Only the jump, which acts on the number typed
    // there, tells the learner.
    void TakeControls();
    QList<std::pair<QLineEdit*, int*>> NumberBoxes();

    // GoToSection once the progress is saved.
    void OpenSection(int n, const CStepMark& began);

    bool m_bFirstScroll = true;  // the next position scroll starts a drag
    // Sections opened and left: what follows a message box checks it
    // (CStepMark).
    quint64 m_nSectionChanges = 0;
    int m_nStateBeforeDrag = 0;
};
