#include "VideoPane.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

VideoPane::VideoPane(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoPane::Follow(QVideoSink* sink)
{
    disconnect(m_frames);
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
        m_image = m_frame.toImage();
        m_frame = QVideoFrame();
    }
    return m_image;
}

void VideoPane::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), Qt::black);
    const QImage image = CurrentImage();
    if (image.isNull()) return;
    const QSize size = image.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    dc.drawImage(target, image);
}
