/*
 * Checks that FrameImage turns a video frame into an RGB picture with the right colours, whatever
 * the order of its samples. A data row names a pixel layout, colour space and range; BlockFrame
 * writes four known colours in that layout, with Encode giving their Y'CbCr values. FrameImage
 * converts the frame, and the test compares the picture pixel by pixel with ColourAt, the same
 * function that painted it. The expected values thus rest on Encode's own arithmetic, not on the
 * converter being tested.
 */
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QtTest>
#include <cmath>

#include "TestMain.h"
#include "platform/media/FrameImage.h"

namespace {

using Format = QVideoFrameFormat;

// Four blocks of 8 by 4 pixels (whole blocks of every chroma layout), each a
// colour of its own: a sample read from the wrong plane, place or order
// shows as a wrong colour.
constexpr int kWidth = 16;
constexpr int kHeight = 8;
const QRgb kBlocks[4] = {qRgb(200, 30, 40), qRgb(20, 180, 60), qRgb(40, 60, 220),
                         qRgb(230, 200, 150)};

// Blocks count left to right, then down: (9, 5) gives 1 * 2 + 1 = 3, the last colour. A frame
// larger than 16 by 8 would index past the table.
QRgb ColourAt(int x, int y)
{
    return kBlocks[(y / 4) * 2 + x / 8];
}

// A colour as Y'CbCr of the frame's standard and range.
struct Ycc {
    int y, cb, cr;
};

// Only BT.709 and full range are told apart; an undefined space counts as BT.601 and an unknown
// range as video. In BT.601 video range, (200, 30, 40) has luma 81.97 and becomes Y 86, Cb 107, Cr
// 202.
Ycc Encode(QRgb c, const Format& format)
{
    const bool hd = format.colorSpace() == Format::ColorSpace_BT709;
    const bool full = format.colorRange() == Format::ColorRange_Full;
    const double kr = hd ? 0.2126 : 0.299;
    const double kb = hd ? 0.0722 : 0.114;
    const double luma = kr * qRed(c) + (1 - kr - kb) * qGreen(c) + kb * qBlue(c);
    // The divisor brings the difference to at most 127.5 either way. Pure red at full range would
    // thus reach a Cr of 255.5, at the edge of what a uchar holds; the block colours stay well
    // inside.
    const double cb = (qBlue(c) - luma) / (2 * (1 - kb));
    const double cr = (qRed(c) - luma) / (2 * (1 - kr));
    const double ys = full ? 1.0 : 219.0 / 255.0;
    const double cs = full ? 1.0 : 224.0 / 255.0;
    return {int(std::lround((full ? 0 : 16) + luma * ys)), int(std::lround(128 + cb * cs)),
            int(std::lround(128 + cr * cs))};
}

// The frame of the blocks, written as the layout of its pixel format lays
// out its samples.
QVideoFrame BlockFrame(const Format& format)
{
    // An invalid frame comes back when mapping fails or the layout has no case below; the caller
    // checks for it.
    QVideoFrame frame(format);
    if (!frame.map(QVideoFrame::WriteOnly)) return {};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QRgb c = ColourAt(x, y);
            const Ycc v = Encode(c, format);
            // Lines are stepped by bytesPerLine, not by width, since a plane's lines may be
            // padded.
            uchar* line0 = frame.bits(0) + y * frame.bytesPerLine(0);
            const auto at = [&](int plane, int line) {
                return frame.bits(plane) + line * frame.bytesPerLine(plane);
            };
            switch (format.pixelFormat()) {
            case Format::Format_YUV420P:
            case Format::Format_YV12: {
                line0[x] = uchar(v.y);
                const bool yv = format.pixelFormat() == Format::Format_YV12;
                // Four pixels share one chroma sample and write it in turn. They agree on its
                // value because block edges fall on even coordinates.
                at(yv ? 2 : 1, y / 2)[x / 2] = uchar(v.cb);
                at(yv ? 1 : 2, y / 2)[x / 2] = uchar(v.cr);
                break;
            }
            case Format::Format_NV12:
            case Format::Format_NV21: {
                line0[x] = uchar(v.y);
                const bool nv21 = format.pixelFormat() == Format::Format_NV21;
                // Chroma bytes come in pairs: x = 5 has its pair at bytes 4 and 5.
                at(1, y / 2)[(x / 2) * 2 + (nv21 ? 1 : 0)] = uchar(v.cb);
                at(1, y / 2)[(x / 2) * 2 + (nv21 ? 0 : 1)] = uchar(v.cr);
                break;
            }
            case Format::Format_YUYV: {
                // Two pixels share four bytes: x = 5 belongs to the group at byte 8 and puts its Y
                // at byte 10, or at byte 11 in UYVY.
                uchar* pair = line0 + (x / 2) * 4;
                pair[(x % 2) * 2] = uchar(v.y);
                pair[1] = uchar(v.cb);
                pair[3] = uchar(v.cr);
                break;
            }
            case Format::Format_UYVY: {
                uchar* pair = line0 + (x / 2) * 4;
                pair[(x % 2) * 2 + 1] = uchar(v.y);
                pair[0] = uchar(v.cb);
                pair[2] = uchar(v.cr);
                break;
            }
            // The RGB layouts store the colour itself, so space and range have no effect on them.
            case Format::Format_XRGB8888: {
                const uchar px[4] = {255, uchar(qRed(c)), uchar(qGreen(c)), uchar(qBlue(c))};
                std::copy(px, px + 4, line0 + x * 4);
                break;
            }
            case Format::Format_BGRX8888: {
                const uchar px[4] = {uchar(qBlue(c)), uchar(qGreen(c)), uchar(qRed(c)), 255};
                std::copy(px, px + 4, line0 + x * 4);
                break;
            }
            default:
                frame.unmap();
                return {};
            }
        }
    }
    // The write mapping has to end before the frame can be mapped for reading.
    frame.unmap();
    return frame;
}

}  // namespace

// The picture of a frame, in every layout the media back end hands over.
class TestFrameImage : public QObject {
    Q_OBJECT
private slots:
    void coloursOfEveryLayout_data();
    void coloursOfEveryLayout();
};

void TestFrameImage::coloursOfEveryLayout_data()
{
    // QFETCH finds these columns by name and type, so both must match the variables in the test.
    QTest::addColumn<Format::PixelFormat>("pixels");
    QTest::addColumn<Format::ColorSpace>("space");
    QTest::addColumn<Format::ColorRange>("range");
    QTest::newRow("I420, video range")
        << Format::Format_YUV420P << Format::ColorSpace_BT601 << Format::ColorRange_Video;
    // A JPEG's: the full range.
    QTest::newRow("I420, full range")
        << Format::Format_YUV420P << Format::ColorSpace_BT601 << Format::ColorRange_Full;
    // Passes only if FrameImage falls back to BT.601 and video range, as Encode does.
    QTest::newRow("I420, range untold")
        << Format::Format_YUV420P << Format::ColorSpace_Undefined << Format::ColorRange_Unknown;
    QTest::newRow("I420, HD") << Format::Format_YUV420P << Format::ColorSpace_BT709
                              << Format::ColorRange_Video;
    QTest::newRow("YV12") << Format::Format_YV12 << Format::ColorSpace_BT601
                          << Format::ColorRange_Video;
    QTest::newRow("NV12, HD") << Format::Format_NV12 << Format::ColorSpace_BT709
                              << Format::ColorRange_Video;
    QTest::newRow("NV21") << Format::Format_NV21 << Format::ColorSpace_BT601
                          << Format::ColorRange_Video;
    QTest::newRow("YUY2") << Format::Format_YUYV << Format::ColorSpace_BT601
                          << Format::ColorRange_Video;
    QTest::newRow("UYVY") << Format::Format_UYVY << Format::ColorSpace_BT601
                          << Format::ColorRange_Video;
    // No picture format of the toolkit has its bytes: converted by the toolkit.
    QTest::newRow("xRGB") << Format::Format_XRGB8888 << Format::ColorSpace_Undefined
                          << Format::ColorRange_Unknown;
    QTest::newRow("BGRx") << Format::Format_BGRX8888 << Format::ColorSpace_Undefined
                          << Format::ColorRange_Unknown;
}

void TestFrameImage::coloursOfEveryLayout()
{
    QFETCH(Format::PixelFormat, pixels);
    QFETCH(Format::ColorSpace, space);
    QFETCH(Format::ColorRange, range);
    Format format(QSize(kWidth, kHeight), pixels);
    // Set before the frame is made, so that Encode and the frame go by the same space and range.
    format.setColorSpace(space);
    format.setColorRange(range);
    const QVideoFrame frame = BlockFrame(format);
    QVERIFY(frame.isValid());

    const QImage image = FrameImage(frame);
    QCOMPARE(image.size(), QSize(kWidth, kHeight));
    QCOMPARE(image.format(), QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QRgb want = ColourAt(x, y);
            const QRgb got = image.pixel(x, y);
            // Rounding of the samples, once there and once back.
            const int off =
                std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                          std::abs(qBlue(got) - qBlue(want))});
            // By exact inverse arithmetic the first block's 86, 107, 202 returns as (200, 30, 39),
            // off by 1. Swapped chroma would put red near 48, and the BT.709 matrix near 214, both
            // far beyond the limit.
            QVERIFY2(off <= 3, qPrintable(QStringLiteral("(%1, %2): %3 for %4")
                                              .arg(x)
                                              .arg(y)
                                              .arg(QColor(got).name(), QColor(want).name())));
        }
    }
}

QUILLON_TEST_MAIN(TestFrameImage)
#include "tst_frameimage.moc"
