#pragma once

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWindow>
#include <functional>

// The window a picture is painted in, scaled to fit and centred on black: a
// window of its own with a backing store of its own, set into the widgets by a
// window container. A new picture is copied to the screen where it lies and
// nowhere else: the widgets' window, which composes the web pages' textures
// with its own contents through the graphics stack on every update (on the
// processor, where there is no graphics processor), is not touched by it.
// It takes no input: clicks and keys go to the widgets under it.
class VideoSurface : public QWindow {
    Q_OBJECT
public:
    // source gives the picture to show (null: none yet).
    explicit VideoSurface(std::function<QImage()> source);

    // The source has a new picture: it is shown at the next update.
    void Changed();

    // Where a picture is shown in an area: scaled to fit and centred (empty
    // for none).
    static QRect PlaceOf(const QImage& picture, QSize area);
    // Paints dirty: the picture at its place, black around it.
    static void Paint(QPainter& dc, const QImage& picture, const QRect& place,
                      const QRegion& dirty);

protected:
    bool event(QEvent* e) override;
    void exposeEvent(QExposeEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Paints the picture (all of the window when whole, else its place).
    void Render(bool whole);

    std::function<QImage()> m_source;
    QBackingStore m_store;
    QRect m_shown;  // where the last picture was painted
};
