/*
 * Turns a video frame into an RGB32 picture that owns its pixels, by a route picked from the pixel
 * format. For the YUV formats LayoutOf knows, a small record of planes, steps and offsets lets the
 * one loop in FromYuv read planar, semi-planar and packed samples alike, with factors MatrixOf
 * takes from the frame's colour space and range. Formats QImage can view directly are wrapped in
 * place, then copied or converted. The rest, and frames that cannot be mapped, go through toImage.
 */
#include "FrameImage.h"

#include <QVideoFrameFormat>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Y'CbCr to R'G'B' in 16.16 fixed point.
struct Matrix {
    int y, rv, gu, gv, bu, yOffset;
};

Matrix MatrixOf(const QVideoFrameFormat& format)
{
    const QVideoFrameFormat::ColorSpace space = format.colorSpace();
    const bool hd = space == QVideoFrameFormat::ColorSpace_BT709 ||
                    space == QVideoFrameFormat::ColorSpace_BT2020;
    // Pictures say their range when it is the full one (a JPEG's).
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    const double kr = hd ? 0.2126 : 0.299;
    const double kb = hd ? 0.0722 : 0.114;
    const double kg = 1 - kr - kb;
    // Limited range stretches luma 16 to 235 over 0 to 255, so 255 / 219 is stored as 76309; full
    // range is left unscaled.
    const double ys = full ? 1.0 : 255.0 / 219.0;
    const double cs = full ? 1.0 : 255.0 / 224.0;
    const auto fixed = [](double v) { return int(std::lround(v * 65536)); };
    return {fixed(ys),
            fixed(cs * 2 * (1 - kr)),
            fixed(cs * 2 * (1 - kb) * kb / kg),
            fixed(cs * 2 * (1 - kr) * kr / kg),
            fixed(cs * 2 * (1 - kb)),
            full ? 0 : 16};
}

// Where the samples of a pixel lie: the luma of column x at
// plane 0 [x * yStep + yOffset], its chroma at [(x / 2) * cStep + offset] of
// their planes, on line y >> cShiftY.
struct Layout {
    int yStep, yOffset;
    int uPlane, uOffset, vPlane, vOffset;
    int cStep, cShiftY;
};

std::optional<Layout> LayoutOf(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
        return Layout{1, 0, 1, 0, 2, 0, 1, 1};
    case QVideoFrameFormat::Format_YV12:
        return Layout{1, 0, 2, 0, 1, 0, 1, 1};
    case QVideoFrameFormat::Format_YUV422P:
        return Layout{1, 0, 1, 0, 2, 0, 1, 0};
    case QVideoFrameFormat::Format_NV12:
        return Layout{1, 0, 1, 0, 1, 1, 2, 1};
    case QVideoFrameFormat::Format_NV21:
        return Layout{1, 0, 1, 1, 1, 0, 2, 1};
    case QVideoFrameFormat::Format_YUYV:
        return Layout{2, 0, 0, 1, 0, 3, 4, 0};
    case QVideoFrameFormat::Format_UYVY:
        return Layout{2, 1, 0, 0, 0, 2, 4, 0};
    default:
        return std::nullopt;
    }
}

QImage FromYuv(const QVideoFrame& frame, const Layout& l)
{
    const Matrix m = MatrixOf(frame.surfaceFormat());
    QImage out(frame.size(), QImage::Format_RGB32);
    // An empty size or a failed allocation gives a null image, which has no lines to write to.
    if (out.isNull()) return {};
    const auto channel = [](int v) { return std::clamp(v >> 16, 0, 255); };
    for (int y = 0; y < out.height(); ++y) {
        const uchar* luma = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        const int cy = y >> l.cShiftY;
        const uchar* u = frame.bits(l.uPlane) + qsizetype(cy) * frame.bytesPerLine(l.uPlane);
        const uchar* v = frame.bits(l.vPlane) + qsizetype(cy) * frame.bytesPerLine(l.vPlane);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Two neighbouring columns share one chroma pair: in YUYV, columns 6 and 7 both give
            // 12, so U is byte 13 and V byte 15, while their luma is at 12 and 14.
            const int c = (x >> 1) * l.cStep;
            const int cb = u[c + l.uOffset] - 128;
            const int cr = v[c + l.vOffset] - 128;
            // The 32768 is one half, so the later shift rounds: limited luma 235 gives 219 * 76309
            // = 16711671, which would shift down to 254 without it and gives 255 with it.
            const int base = (luma[x * l.yStep + l.yOffset] - m.yOffset) * m.y + 32768;
            line[x] = qRgb(channel(base + m.rv * cr), channel(base - m.gu * cb - m.gv * cr),
                           channel(base + m.bu * cb));
        }
    }
    return out;
}

}  // namespace

QImage FrameImage(const QVideoFrame& frame)
{
    QVideoFrame mapped = frame;
    const std::optional<Layout> layout = LayoutOf(frame.pixelFormat());
    const QImage::Format direct =
        QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
    // The format is tested first, so a frame left to toImage is never mapped here and needs no
    // unmap.
    if ((!layout && direct == QImage::Format_Invalid) || !mapped.map(QVideoFrame::ReadOnly))
        return frame.toImage().convertToFormat(QImage::Format_RGB32);
    QImage out;
    if (layout) {
        out = FromYuv(mapped, *layout);
    } else {
        // This image only borrows the mapped memory, so the copy or conversion must finish before
        // unmap.
        const QImage view(mapped.bits(0), mapped.width(), mapped.height(), mapped.bytesPerLine(0),
                          direct);
        // A copy of its own: the frame's memory goes back to the media.
        out = direct == QImage::Format_RGB32 ? view.copy()
                                             : view.convertToFormat(QImage::Format_RGB32);
    }
    mapped.unmap();
    return out;
}
