#pragma once

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

class VideoSurface;

// The picture of a playing medium: a plain widget showing the frames of the
// video sink it follows, scaled to fit and centred on black, that keeps the
// last one when the medium stops or another sink takes over. Frames are
// converted on the processor (FrameImage): a video widget of the toolkit hands
// its graphics context to the media pipeline when it first shows, and one that
// first shows while the medium starts can leave the pipeline stalled. The sink
// may live in another thread: a frame comes as a queued call, and is converted
// once, when it is first painted, in a window of its own (VideoSurface) that
// covers the widget; while a modal box is open over the window, by the widget.
class VideoPane : public QWidget {
    Q_OBJECT
public:
    explicit VideoPane(QWidget* parent = nullptr);
    ~VideoPane() override;

    // The frames of sink from now on (none: no more frames).
    void Follow(QVideoSink* sink);
    QVideoSink* Followed() const { return m_pFollowed; }
    // The frame shown last, at its own size (null before the first).
    QImage CurrentImage() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void OnFrame(const QVideoFrame& frame);
    // A new surface in a new container over the whole widget.
    void MakeSurface();
    // Follows the modal boxes over the window it is in now.
    void WatchWindow();

    QPointer<QVideoSink> m_pFollowed;
    QMetaObject::Connection m_frames;
    int m_nFollowed = 0;  // counts the sinks followed, so late frames of one left are not shown
    mutable QVideoFrame m_frame;  // the last one, until converted
    mutable QImage m_image;
    QPointer<VideoSurface> m_pSurface;
    QPointer<QWidget> m_pContainer;  // holds the surface over the whole widget
    QMetaObject::Connection m_lost;
    QPointer<QWidget> m_pWatched;  // the window whose modal boxes are watched
    bool m_bBlocked = false;       // a modal box is open over it
};
