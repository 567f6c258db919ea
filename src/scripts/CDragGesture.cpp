#include "scripts/CDragGesture.h"

#include <QLabel>
#include <QPixmap>

#include "engine/CFrame.h"
#include "platform/ui/InputState.h"

namespace {

// The drag image as an image list with a white mask keeps it: one tile of the
// image size, white pixels transparent.
QImage maskedTile(const QImage& picture, QSize size)
{
    QImage tile(size, QImage::Format_ARGB32);
    tile.fill(Qt::transparent);
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < qMin(size.height(), source.height()); ++y)
        for (int x = 0; x < qMin(size.width(), source.width()); ++x) {
            const QRgb px = source.pixel(x, y);
            if ((px & 0xFFFFFF) != 0xFFFFFF) tile.setPixel(x, y, px | 0xFF000000);
        }
    return tile;
}

}  // namespace

CDragGesture::CDragGesture(CFrame* pFrame, QSize imageSize, const QImage& picture,
                           const CQuestionDesc::Region& source, const CQuestionDesc::Region& drop,
                           Dropped onDrop)
    : m_pFrame(pFrame),
      m_image(maskedTile(picture, imageSize)),
      m_source(source),
      m_drop(drop),
      m_onDrop(std::move(onDrop))
{
}

CDragGesture::~CDragGesture()
{
    // The run may end in the middle of a drag.
    if (m_pFrame && m_bDragging) m_pFrame->releaseMouse();
    delete m_pDragImage.data();
}

QLabel* CDragGesture::DragImage() const
{
    return m_pDragImage;
}

QPoint CDragGesture::Cursor() const
{
    return InputState::CursorPos(m_pFrame);
}

void CDragGesture::SetPointer(Qt::CursorShape shape)
{
    // The frame keeps the shape set last until the gesture changes it again.
    if (m_pFrame) m_pFrame->setCursor(shape);
}

void CDragGesture::OnLButtonDown()
{
    if (!m_pFrame) return;
    const QPoint p = Cursor();
    if (!m_source.contains(p.x(), p.y())) return;
    m_bDragging = true;
    m_bCross = false;
    SetPointer(Qt::ArrowCursor);
    // The image's top-left corner follows the pointer; it takes no mouse input.
    auto* label = new QLabel(m_pFrame);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setPixmap(QPixmap::fromImage(m_image));
    label->resize(m_image.size());
    label->move(p);
    label->show();
    label->raise();
    m_pDragImage = label;
    m_pFrame->grabMouse();
}

void CDragGesture::OnMouseMove()
{
    if (!m_pFrame) return;
    const QPoint p = Cursor();
    if (m_bDragging) {
        if (m_pDragImage) m_pDragImage->move(p);
        return;
    }
    const bool over = m_source.contains(p.x(), p.y()) || m_drop.contains(p.x(), p.y());
    if (!m_bCross && over) {
        m_bCross = true;
        SetPointer(Qt::CrossCursor);
    } else if (m_bCross && !over) {
        m_bCross = false;
        SetPointer(Qt::ArrowCursor);
    }
}

void CDragGesture::OnLButtonUp()
{
    if (!m_bDragging) return;
    m_bDragging = false;
    if (m_pFrame) m_pFrame->releaseMouse();
    delete m_pDragImage.data();
    const QPoint p = Cursor();
    if (m_drop.contains(p.x(), p.y()) && m_onDrop) m_onDrop();
}
