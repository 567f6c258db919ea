#include "ToneLesson.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include "TestGuard.h"

namespace {

constexpr int kWavRate = 16000;
constexpr double kAmplitude = 8000;

// The power of one frequency in a piece of sound (Goertzel).
double power(const qint16* samples, qsizetype count, int rate, double hz)
{
    const double coefficient = 2 * std::cos(2 * M_PI * hz / rate);
    double before = 0, last = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double now = samples[i] + coefficient * last - before;
        before = last;
        last = now;
    }
    return last * last + before * before - coefficient * last * before;
}

}  // namespace

QByteArray ToneLesson::Wav(int seconds)
{
    QByteArray pcm;
    pcm.reserve(qsizetype(seconds) * kWavRate * 2);
    double phase = 0;
    for (int s = 0; s < seconds; ++s) {
        const double step = 2 * M_PI * (kBaseHz + kStepHz * s) / kWavRate;
        for (int i = 0; i < kWavRate; ++i) {
            char b[2];
            qToLittleEndian(qint16(kAmplitude * std::sin(phase)), b);
            pcm.append(b, 2);
            phase = std::fmod(phase + step, 2 * M_PI);
        }
    }
    QByteArray out;
    const auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out += "RIFF";
    u32(36 + pcm.size());
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(kWavRate);
    u32(kWavRate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(pcm.size());
    return out + pcm;
}

namespace {

const QString kJpeg = QStringLiteral("jpegenc");
// A picture in a second each stands alone: a seek lands near the second it
// asks for.
const QString kH264 =
    QStringLiteral("videoconvert ! x264enc speed-preset=ultrafast key-int-max=15 ! h264parse");

}  // namespace

QByteArray ToneLesson::Avi(int seconds, int soundSeconds)
{
    return Muxed(seconds, QStringLiteral("avimux"), kJpeg, QString(), soundSeconds);
}

QByteArray ToneLesson::Mkv(int seconds)
{
    return Muxed(seconds, QStringLiteral("matroskamux"), kJpeg, QString());
}

QByteArray ToneLesson::Mp4(int seconds)
{
    return Muxed(seconds, QStringLiteral("mp4mux"), kH264,
                 QStringLiteral("audioresample ! avenc_aac ! aacparse"));
}

QByteArray ToneLesson::MkvH264(int seconds)
{
    return Muxed(seconds, QStringLiteral("matroskamux"), kH264, QStringLiteral("vorbisenc"));
}

namespace {

// A picture of that many seconds (its encoder picture; the running time burnt
// into it) and the sound a gst-launch-1.0 text leads into the muxer (as
// mux.), put together by the muxer; empty when it cannot be made.
QByteArray muxedWith(int seconds, const QString& muxer, const QString& picture,
                     const QString& sound)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("lesson"));
    QProcess gst;
    gst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gst.start(QStringLiteral("gst-launch-1.0"),
              QProcess::splitCommand(
                  QStringLiteral("-q %1 name=mux ! filesink location=%2 %3 "
                                 "videotestsrc pattern=ball num-buffers=%4 ! "
                                 "video/x-raw,width=320,height=240,framerate=15/1 ! "
                                 "timeoverlay font-desc=\"Sans 24\" ! %5 ! queue ! mux.")
                      .arg(muxer, out, sound)
                      .arg(seconds * 15)
                      .arg(picture)));
    if (!gst.waitForFinished(TestGuard::Left()) || gst.exitStatus() != QProcess::NormalExit ||
        gst.exitCode() != 0)
        return {};
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QByteArray ToneLesson::Muxed(int seconds, const QString& muxer, const QString& picture,
                             const QString& sound, int soundSeconds)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    QFile tone(wav);
    const QByteArray bytes = Wav(soundSeconds > 0 ? soundSeconds : seconds);
    if (!tone.open(QIODevice::WriteOnly) || tone.write(bytes) != bytes.size()) return {};
    tone.close();
    return muxedWith(
        seconds, muxer, picture,
        QStringLiteral("filesrc location=%1 ! wavparse ! audioconvert ! %2 queue ! mux.")
            .arg(wav, sound.isEmpty() ? QString() : sound + QStringLiteral(" !")));
}

QByteArray ToneLesson::WithHoles(Holed kind, int seconds, const QList<std::pair<int, int>>& holes)
{
    // Each second of sound a source of its own, made at its time; the seconds
    // of a hole are left out, and what follows keeps its time.
    QString sound;
    for (int s = 0; s < seconds; ++s) {
        if (std::any_of(holes.begin(), holes.end(),
                        [s](const std::pair<int, int>& h) { return s >= h.first && s < h.second; }))
            continue;
        sound += QStringLiteral(
                     "audiotestsrc wave=sine freq=%1 volume=%2 samplesperbuffer=1600 "
                     "num-buffers=10 timestamp-offset=%3 ! "
                     "audio/x-raw,rate=16000,channels=1 ! sound. ")
                     .arg(kBaseHz + kStepHz * s)
                     .arg(kAmplitude / 32768.0)
                     .arg(qint64(s) * 1000000000);
    }
    const bool bMp4 = kind == Holed::Mp4;
    return muxedWith(
        seconds, bMp4 ? QStringLiteral("mp4mux") : QStringLiteral("matroskamux"),
        kind == Holed::MatroskaJpegVorbis ? kJpeg : kH264,
        QStringLiteral("concat name=sound adjust-base=false ! audioconvert ! %1 ! queue ! mux. %2")
            .arg(bMp4 ? QStringLiteral("audioresample ! avenc_aac ! aacparse")
                      : QStringLiteral("vorbisenc"),
                 sound));
}

QList<int> ToneLesson::Heard(const QList<qint16>& samples, int rate, int seconds)
{
    QList<int> heard;
    const qsizetype window = rate / 10;
    for (qsizetype at = 0; at + window <= samples.size(); at += window) {
        const qint16* piece = samples.constData() + at;
        double energy = 0;
        for (qsizetype i = 0; i < window; ++i) energy += double(piece[i]) * piece[i];
        // Quieter than a fiftieth of the tone is nothing heard.
        if (std::sqrt(energy / window) < kAmplitude / 50) {
            heard << kSilence;
            continue;
        }
        int best = kUnclear;
        double bestPower = 0;
        for (int s = 0; s < seconds; ++s) {
            const double p = power(piece, window, rate, kBaseHz + kStepHz * s);
            if (p > bestPower) {
                bestPower = p;
                best = s;
            }
        }
        // A pure tone's power is energy * window / 2; one that holds less
        // than a third of the sound is not what was heard.
        heard << (bestPower * 2 / window > energy / 3 ? best : kUnclear);
    }
    return heard;
}

namespace {

// Where the longest silence ends in what was heard (its size if none).
qsizetype breakEnd(const QList<int>& heard, qsizetype* length)
{
    // The break is the longest silence: a busy machine may leave short gaps
    // in the sound (the output ran dry a moment), never as long as a break.
    qsizetype longest = 0, end = -1;
    for (qsizetype at = 0, run = 0; at < heard.size(); ++at) {
        run = heard[at] == ToneLesson::kSilence ? run + 1 : 0;
        if (run > longest) {
            longest = run;
            end = at + 1;
        }
    }
    *length = longest;
    return end < 0 ? heard.size() : end;
}

}  // namespace

QList<int> ToneLesson::AfterABreak(const QList<int>& heard)
{
    qsizetype length = 0;
    QList<int> after;
    for (qsizetype at = breakEnd(heard, &length); at < heard.size(); ++at)
        if (heard[at] >= 0) after << heard[at];
    return after;
}

int ToneLesson::BeforeABreak(const QList<int>& heard)
{
    qsizetype length = 0;
    for (qsizetype at = breakEnd(heard, &length) - length - 1; at >= 0; --at)
        if (heard[at] >= 0) return heard[at];
    return -1;
}
