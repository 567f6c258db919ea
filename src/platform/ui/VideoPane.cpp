#include "VideoPane.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

#include "platform/ui/FrameImage.h"
#include "platform/ui/VideoSurface.h"

VideoPane::VideoPane(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pSurface = new VideoSurface([this] { return CurrentImage(); });
    m_pContainer = QWidget::createWindowContainer(m_pSurface, this);
    // Clicks on the picture reach the widgets under it, as they would without it.
    m_pContainer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pContainer->setFocusPolicy(Qt::NoFocus);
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
    m_pSurface->Changed();
}

QImage VideoPane::CurrentImage() const
{
    if (m_frame.isValid()) {
        m_image = FrameImage(m_frame);
        m_frame = QVideoFrame();
    }
    return m_image;
}

void VideoPane::resizeEvent(QResizeEvent*)
{
    m_pContainer->setGeometry(rect());
}

void VideoPane::paintEvent(QPaintEvent*)
{
    // Under the surface: seen only until it shows.
    QPainter(this).fillRect(rect(), Qt::black);
}
