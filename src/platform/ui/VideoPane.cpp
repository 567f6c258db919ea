/*
 * Follows one video sink at a time, keeps its newest valid frame and turns it into an image only
 * when one is asked for. Painting goes through the same conversion as CurrentImage.
 */
#include "VideoPane.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

#include "platform/ui/FrameImage.h"

VideoPane::VideoPane(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoPane::Follow(QVideoSink* sink)
{
    disconnect(m_frames);
    // Each call gets a new number, so a frame still on its way from an earlier sink is dropped: it
    // carries 1 when the count is already 2.
    const int followed = ++m_nFollowed;
    m_pFollowed = sink;
    if (!sink) return;
    m_frames = connect(sink, &QVideoSink::videoFrameChanged, this,
                       [this, followed](const QVideoFrame& frame) {
                           if (followed == m_nFollowed) OnFrame(frame);
                       });
}

void VideoPane::OnFrame(const QVideoFrame& frame)
{
    // The last picture stays when the medium ends or stops, as on a screen.
    if (!frame.isValid()) return;
    m_frame = frame;
    update();
}

QImage VideoPane::CurrentImage() const
{
    if (m_frame.isValid()) {
        m_image = FrameImage(m_frame);
        // Dropped once converted, so that further repaints reuse m_image.
        m_frame = QVideoFrame();
    }
    return m_image;
}

void VideoPane::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    const QImage image = CurrentImage();
    QRect target;
    if (!image.isNull()) {
        // A 1920x1080 picture in an 800x600 pane becomes 800x450, placed at y = 75.
        const QSize fit = image.size().scaled(size(), Qt::KeepAspectRatio);
        target = QRect(QPoint((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit);
    }
    for (const QRect& r : QRegion(rect()).subtracted(target)) dc.fillRect(r, Qt::black);
    if (image.isNull()) return;
    // Scaled as it is copied: cheaper than a scaled copy first.
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    dc.drawImage(target, image);
}
