#include "VideoPane.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include "platform/media/FrameImage.h"
#include "platform/media/VideoSurface.h"

VideoPane::VideoPane(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    MakeSurface();
}

VideoPane::~VideoPane()
{
    disconnect(m_lost);
}

void VideoPane::MakeSurface()
{
    delete m_pContainer;
    m_pSurface = new VideoSurface([this] { return CurrentImage(); });
    m_pContainer = QWidget::createWindowContainer(m_pSurface, this);
    // Clicks on the picture reach the widgets under it, as they would without it.
    m_pContainer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pContainer->setFocusPolicy(Qt::NoFocus);
    m_pContainer->setGeometry(rect());
    m_pContainer->setVisible(!m_bBlocked);
    // The widgets' window is made again when a web page first shows in it
    // (it then composes the pages), and its child windows go with it: the
    // picture then gets a new one, once that is over.
    m_lost = connect(m_pSurface, &QObject::destroyed, this,
                     [this] { QTimer::singleShot(0, this, &VideoPane::MakeSurface); });
    WatchWindow();
}

void VideoPane::WatchWindow()
{
    QWidget* top = window();
    if (top == m_pWatched) return;
    if (m_pWatched) m_pWatched->removeEventFilter(this);
    m_pWatched = top;
    top->installEventFilter(this);
}

void VideoPane::showEvent(QShowEvent*)
{
    WatchWindow();
}

bool VideoPane::eventFilter(QObject* watched, QEvent* e)
{
    // While a modal box is open over the window the picture is painted by the
    // widget and its window is taken away: a message box over it was seen
    // left black on X (a lesson's end).
    if (watched == m_pWatched &&
        (e->type() == QEvent::WindowBlocked || e->type() == QEvent::WindowUnblocked)) {
        m_bBlocked = e->type() == QEvent::WindowBlocked;
        if (m_pContainer) m_pContainer->setVisible(!m_bBlocked);
        update();
    }
    return QWidget::eventFilter(watched, e);
}

void VideoPane::resizeEvent(QResizeEvent*)
{
    if (m_pContainer) m_pContainer->setGeometry(rect());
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
    if (m_pSurface && m_pContainer && m_pContainer->isVisible())
        m_pSurface->Changed();
    else
        update();
}

QImage VideoPane::CurrentImage() const
{
    if (m_frame.isValid()) {
        m_image = FrameImage(m_frame);
        m_frame = QVideoFrame();
    }
    return m_image;
}

void VideoPane::paintEvent(QPaintEvent* e)
{
    QPainter dc(this);
    const QImage image = CurrentImage();
    VideoSurface::Paint(dc, image, VideoSurface::PlaceOf(image, size()), e->region());
}
