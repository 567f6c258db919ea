#include "VideoSurface.h"

#include <QEvent>
#include <QPainter>
#include <utility>

VideoSurface::VideoSurface(std::function<QImage()> source)
    : m_source(std::move(source)), m_store(this)
{
    setSurfaceType(QSurface::RasterSurface);
    // Clicks go through it to the widgets under it.
    setFlags(flags() | Qt::WindowTransparentForInput);
}

void VideoSurface::Changed()
{
    if (isExposed()) requestUpdate();
}

bool VideoSurface::event(QEvent* e)
{
    if (e->type() == QEvent::UpdateRequest) {
        Render(false);
        return true;
    }
    return QWindow::event(e);
}

void VideoSurface::exposeEvent(QExposeEvent*)
{
    Render(true);
}

void VideoSurface::resizeEvent(QResizeEvent*)
{
    m_shown = QRect();
}

void VideoSurface::Render(bool whole)
{
    if (!isExposed() || size().isEmpty()) return;
    const QRect area(QPoint(), size());
    if (m_store.size() != size()) {
        m_store.resize(size());
        whole = true;
    }
    const QImage picture = m_source();
    QRect target;
    if (!picture.isNull()) {
        const QSize fit = picture.size().scaled(size(), Qt::KeepAspectRatio);
        target = QRect(QPoint((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit);
    }
    // The black around the picture is painted again only when its place moved.
    const QRegion dirty = whole || target != m_shown ? QRegion(area) : QRegion(target);
    m_shown = target;
    m_store.beginPaint(dirty);
    {
        QPainter dc(m_store.paintDevice());
        for (const QRect& r : dirty.subtracted(target)) dc.fillRect(r, Qt::black);
        if (!picture.isNull()) {
            // Scaled as it is copied: cheaper than a scaled copy first.
            dc.setRenderHint(QPainter::SmoothPixmapTransform);
            dc.drawImage(target, picture);
        }
    }
    m_store.endPaint();
    m_store.flush(dirty);
}
