#include "VideoPane.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

VideoPane::VideoPane(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pSink = new QVideoSink(this);
    connect(m_pSink, &QVideoSink::videoFrameChanged, this, &VideoPane::OnFrame);
}

void VideoPane::OnFrame(const QVideoFrame& frame)
{
    // The last picture stays when the medium ends or stops, as on a screen.
    if (!frame.isValid()) return;
    m_image = frame.toImage();
    update();
}

void VideoPane::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), Qt::black);
    if (m_image.isNull()) return;
    const QSize size = m_image.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    dc.drawImage(target, m_image);
}
