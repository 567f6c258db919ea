#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Lessons and sounds written by GStreamer's encoders: streamed, cut, or of no told length.

namespace {

// What a GStreamer pipeline (as gst-launch-1.0 takes it, without its sink)
// writes into a file. Empty when it cannot be run.
inline QByteArray gstWritten(const QString& pipeline)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    QProcess gst;
    gst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gst.start(
        QStringLiteral("gst-launch-1.0"),
        QProcess::splitCommand(QStringLiteral("-q %1 ! filesink location=%2").arg(pipeline, out)));
    if (!gst.waitForFinished(60000) || gst.exitStatus() != QProcess::NormalExit ||
        gst.exitCode() != 0)
        return {};
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Tenths of a second of sound as a streaming encoder writes it (a GStreamer
// encoder and muxer), with no header that tells the length: the length is
// learnt while it plays. Empty when the encoder cannot be run.
inline QByteArray encodedSound(const QString& encoder, int tenths,
                               const QString& wave = QStringLiteral("sine"))
{
    return gstWritten(QStringLiteral("audiotestsrc wave=%1 num-buffers=%2 samplesperbuffer=4410 ! "
                                     "audio/x-raw,rate=44100,channels=1 ! audioconvert ! %3")
                          .arg(wave)
                          .arg(tenths)
                          .arg(encoder));
}

// 4.7 s of tone so written.
inline QByteArray encodedTone(const QString& encoder)
{
    return encodedSound(encoder, 47);
}

// A lesson with a tiny Motion-JPEG picture (64 by 48, 8 frames a second).
inline QByteArray tinyLesson(int seconds)
{
    return gstWritten(QStringLiteral("videotestsrc num-buffers=%1 ! "
                                     "video/x-raw,width=64,height=48,framerate=8/1 ! jpegenc ! "
                                     "avimux")
                          .arg(seconds * 8));
}

// An MP4 lesson (its index written after its pictures, as a muxer that
// streams writes it) cut in half: the index is gone.
inline QByteArray halfAnMp4()
{
    const QByteArray mp4 =
        gstWritten(QStringLiteral("videotestsrc num-buffers=40 ! "
                                  "video/x-raw,width=160,height=120,framerate=8/1 ! avenc_mpeg4 ! "
                                  "mp4mux"));
    return mp4.left(mp4.size() / 2);
}

// 20 s of variable-rate MP3 with no header of its length, 5 s of noise then
// silence: the media estimate its length from the noise at first, far short.
inline QByteArray vbrMp3WithALateLength()
{
    const QByteArray noise = encodedSound(QStringLiteral("lamemp3enc target=quality quality=0"), 50,
                                          QStringLiteral("white-noise"));
    const QByteArray silence = encodedSound(QStringLiteral("lamemp3enc target=quality quality=4"),
                                            150, QStringLiteral("silence"));
    if (noise.isEmpty() || silence.isEmpty() || noise.left(4096).contains("Xing") ||
        noise.left(4096).contains("Info"))
        return {};
    return noise + silence;
}

// An MP3 with no Xing or Info frame: its first frame is sound.
inline QByteArray mp3WithoutLengthHeader(bool vbr)
{
    const QByteArray bytes =
        encodedTone(vbr ? QStringLiteral("lamemp3enc target=quality quality=4")
                        : QStringLiteral("lamemp3enc target=bitrate bitrate=64 cbr=true"));
    if (bytes.left(4096).contains("Xing") || bytes.left(4096).contains("Info")) return {};
    return bytes;
}

}  // namespace
