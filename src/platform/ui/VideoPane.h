#pragma once

#include <QImage>
#include <QVideoFrame>
#include <QWidget>

class QVideoSink;

// The picture of a playing medium: a plain widget that paints the frames of
// its video sink, scaled to fit and centred on black, and keeps the last one
// when the medium stops. Frames are converted on the processor: a video
// widget of the toolkit hands its graphics context to the media pipeline when
// it first shows, and one that first shows while the medium starts can leave
// the pipeline stalled. A frame is taken as it comes and converted only when
// painted: the media's thread waits while the frame is handed over, and
// fails the whole medium when that takes too long.
class VideoPane : public QWidget {
    Q_OBJECT
public:
    explicit VideoPane(QWidget* parent = nullptr);

    QVideoSink* videoSink() const { return m_pSink; }
    // The frame shown last (null before the first).
    QImage CurrentImage() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void OnFrame(const QVideoFrame& frame);

    QVideoSink* m_pSink = nullptr;
    mutable QVideoFrame m_frame;  // the last one, until converted
    mutable QImage m_image;
};
