/*
 * Builds a silent motion-JPEG AVI in memory, showing a title, a running clock and a progress bar.
 * Make encodes all frames first, because the headers need their number and largest size, then
 * joins headers, frames and index. Sizes are taken from finished content, so inner chunks are
 * built before outer ones.
 */
#include "demodata/CLessonVideo.h"

#include <QList>
#include <QPainter>
#include <QtEndian>

#include "demodata/CDemoStyle.h"

using namespace Qt::StringLiterals;

namespace {

void u32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void u16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

// Exactly four characters are copied, without the closing zero.
void fourcc(QByteArray& out, const char* code)
{
    out.append(code, 4);
}

// A chunk: its code, size and data, padded to an even length.
QByteArray chunk(const char* code, const QByteArray& data)
{
    QByteArray out;
    fourcc(out, code);
    // The size leaves out the 8 header bytes and the padding: 5 bytes of data give size 5 and a
    // chunk of 14 bytes.
    u32(out, quint32(data.size()));
    out += data;
    if (data.size() % 2) out.append('\0');
    return out;
}

QByteArray list(const char* type, const QByteArray& content)
{
    QByteArray data;
    fourcc(data, type);
    return chunk("LIST", data + content);
}

QImage frame(const QString& title, int index, int count)
{
    QImage img =
        CDemoStyle::Canvas(CLessonVideo::kWidth, CLessonVideo::kHeight, QColor(0x1F, 0x3A, 0x7A));
    QPainter p(&img);
    CDemoStyle::Text(p, QRect(20, 60, 440, 60), u"云帆讲台 · 视频课程"_s, 22, Qt::AlignCenter,
                     QColor(0xC8, 0xD8, 0xF0));
    CDemoStyle::Text(p, QRect(20, 130, 440, 80), title, 30, Qt::AlignCenter, Qt::white, true);
    const int seconds = index / CLessonVideo::kFps;
    CDemoStyle::Text(p, QRect(20, 230, 440, 40), QString::asprintf("00:%02d", seconds), 24,
                     Qt::AlignCenter, Qt::white);
    p.fillRect(QRect(40, 300, 400, 12), QColor(0x0A, 0x24, 0x4A));
    // Multiplying first keeps the integer division from giving 0, and index + 1 fills the bar on
    // the last frame: 4 frames give 100, 200, 300 and 400.
    p.fillRect(QRect(40, 300, 400 * (index + 1) / count, 12), QColor(0xF0, 0xA0, 0x20));
    p.end();
    return img;
}

}  // namespace

QByteArray CLessonVideo::Make(const QString& title, int seconds)
{
    // At least one second is made, so the count that frame divides by is never 0.
    const int count = qMax(1, seconds) * kFps;
    QList<QByteArray> frames;
    quint32 largest = 0;
    for (int i = 0; i < count; ++i) {
        frames << CDemoStyle::Jpeg(frame(title, i, count), 75);
        largest = qMax(largest, quint32(frames.last().size()));
    }

    QByteArray avih;
    // Microseconds per frame, then an upper bound for the bytes per second.
    u32(avih, 1000000 / kFps);
    u32(avih, largest * kFps);
    u32(avih, 0);
    u32(avih, 0x10);  // has an index
    u32(avih, quint32(count));
    u32(avih, 0);
    u32(avih, 1);
    u32(avih, largest);
    u32(avih, kWidth);
    u32(avih, kHeight);
    for (int i = 0; i < 4; ++i) u32(avih, 0);

    QByteArray strh;
    fourcc(strh, "vids");
    fourcc(strh, "MJPG");
    u32(strh, 0);
    u16(strh, 0);
    u16(strh, 0);
    u32(strh, 0);
    u32(strh, 1);     // scale
    u32(strh, kFps);  // rate
    u32(strh, 0);
    u32(strh, quint32(count));
    u32(strh, largest);
    u32(strh, 0xFFFFFFFF);
    u32(strh, 0);
    u16(strh, 0);
    u16(strh, 0);
    u16(strh, kWidth);
    u16(strh, kHeight);

    QByteArray strf;
    // The size of this header itself, the 40 bytes written up to the four closing zeros.
    u32(strf, 40);
    u32(strf, kWidth);
    u32(strf, kHeight);
    u16(strf, 1);
    u16(strf, 24);
    fourcc(strf, "MJPG");
    u32(strf, kWidth * kHeight * 3);
    for (int i = 0; i < 4; ++i) u32(strf, 0);

    const QByteArray hdrl =
        list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));

    QByteArray movi, index;
    for (const QByteArray& jpeg : frames) {
        fourcc(index, "00dc");
        u32(index, 0x10);  // key frame
        // Offsets count from the movi code, so the first is 4. A frame of 1001 bytes takes 1010
        // with header and padding, which puts the next at 1014. It has to be read before the frame
        // is appended.
        u32(index, quint32(4 + movi.size()));
        u32(index, quint32(jpeg.size()));
        movi += chunk("00dc", jpeg);
    }
    QByteArray riff;
    fourcc(riff, "AVI ");
    riff += hdrl + list("movi", movi) + chunk("idx1", index);
    return chunk("RIFF", riff);
}
