#pragma once

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QUrl>

class QAudioOutput;
class QMediaPlayer;
class VideoPane;
class QWidget;

// One media file played with picture and sound: what the video player builds
// for each section and releases at the next. Times are in 100-nanosecond
// units, volumes in hundredths of a decibel (0 full, -10000 silent).
//
// Loading takes a while: RenderFile returns at once, and the graph reports
// through its owner's window message (SetNotifyWindow) when the media has
// loaded (Loaded), has played to its end (Complete) or cannot be played
// (ErrorAbort; before it has loaded, only when a second build of the medium
// has failed too); the owner takes the events with GetEvent. A message that
// arrives after the graph was released finds no event.
//
// States are those of a filter graph: Stopped keeps the picture and the
// position where they are (Run goes on from there), unlike QMediaPlayer's
// stop, which rewinds.
class MediaGraph : public QObject {
    Q_OBJECT
public:
    enum State { Stopped = 0, Paused = 1, Running = 2 };
    enum Event { Complete = 1, ErrorAbort = 3, Loaded = 0x8001 };
    static constexpr qint64 kUnitsPerMs = 10000;

    explicit MediaGraph(QObject* parent = nullptr);
    ~MediaGraph() override;

    // Starts loading the file; false when the path names no file.
    bool RenderFile(const QString& path);

    // The video window goes into owner, placed by SetWindowPosition.
    void SetOwner(QWidget* owner);
    void SetVisible(bool bVisible);
    void SetWindowPosition(int x, int y, int width, int height);
    // Events are posted to target as the message nMsg (no target: none).
    void SetNotifyWindow(QObject* target, int nMsg);
    // The next event; false when none is left.
    bool GetEvent(int* pCode);

    bool Run();
    bool Pause();
    bool Stop();
    State GetState() const { return m_state; }

    bool GetDuration(qint64* pDuration) const;
    bool GetCurrentPosition(qint64* pPosition) const;
    // Moves to an absolute position; the stop position stays.
    bool SetPositions(qint64 position);

    bool PutVolume(int nHundredthsDb);
    bool GetVolume(int* pHundredthsDb) const;

    VideoPane* VideoWindow() const;
    QString ErrorText() const { return m_strError; }

private:
    void Notify(int nEvent);
    void OnError(const QString& text);
    void Reload();

    QMediaPlayer* m_pPlayer = nullptr;
    QAudioOutput* m_pAudio = nullptr;
    QPointer<VideoPane> m_pVideo;
    QPointer<QObject> m_pNotifyTarget;
    int m_nNotifyMsg = 0;
    QQueue<int> m_events;
    State m_state = Stopped;
    bool m_bLoaded = false;
    bool m_bVisible = false;
    bool m_bRetried = false;  // built once more after a failure
    bool m_bFailed = false;   // ErrorAbort told
    bool m_bReloading = false;
    QUrl m_url;
    QString m_strError;
};
