/*
 * Paints the picture its source gives into a backing store and copies it to the window. Changed
 * only requests an update; that request and each expose end in Render, which fetches the picture
 * then, so several changes before one update cost one painting. PlaceOf and Paint keep no state,
 * so VideoPane paints with them too.
 */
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
    // An unexposed window needs no request: its next expose fetches the newest picture.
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
        // A resized store may not hold the old black, so everything is painted again.
        m_store.resize(size());
        whole = true;
    }
    const QImage picture = m_source();
    const QRect target = PlaceOf(picture, size());
    // The black around the picture is painted again only when its place moved.
    const QRegion dirty = whole || target != m_shown ? QRegion(area) : QRegion(target);
    m_shown = target;
    m_store.beginPaint(dirty);
    {
        QPainter dc(m_store.paintDevice());
        Paint(dc, picture, target, dirty);
    }
    m_store.endPaint();
    m_store.flush(dirty);
}

QRect VideoSurface::PlaceOf(const QImage& picture, QSize area)
{
    if (picture.isNull()) return {};
    const QSize fit = picture.size().scaled(area, Qt::KeepAspectRatio);
    // A 640x480 picture in a 1000x600 area becomes 800x600, placed at (100, 0).
    return {QPoint((area.width() - fit.width()) / 2, (area.height() - fit.height()) / 2), fit};
}

void VideoSurface::Paint(QPainter& dc, const QImage& picture, const QRect& place,
                         const QRegion& dirty)
{
    // Without a picture the place is empty, so all of dirty turns black.
    for (const QRect& r : dirty.subtracted(place)) dc.fillRect(r, Qt::black);
    if (picture.isNull()) return;
    // Scaled as it is copied: cheaper than a scaled copy first.
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    dc.drawImage(place, picture);
}
