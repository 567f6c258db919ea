#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// The tests' lesson of known sound: second s of it is a tone of
// 300 + 60 * s Hz, so a recording of what was played tells which second was
// heard when (Heard). With a picture, the lesson's running time is burnt into
// it too, so a screenshot tells which second is shown.
class ToneLesson {
public:
    static constexpr int kBaseHz = 300;
    static constexpr int kStepHz = 60;
    // What a tenth of a second of sound holds, when it is no one second.
    static constexpr int kSilence = -1;
    static constexpr int kUnclear = -2;

    // A WAV file of the tone, 16-bit mono PCM.
    static QByteArray Wav(int seconds);
    // An AVI of the tone (PCM) and a Motion-JPEG picture, 320 by 240 at 15
    // pictures a second (gst-launch-1.0 muxes them); empty when it cannot be
    // made. A sound track of soundSeconds (when given) ends before the
    // picture.
    static QByteArray Avi(int seconds, int soundSeconds = -1);
    // The same in a Matroska file, whose header tells its length.
    static QByteArray Mkv(int seconds);
    // An MP4 of the tone (AAC) and an H.264 picture of the same kind.
    static QByteArray Mp4(int seconds);
    // A Matroska file of the tone (Vorbis) and an H.264 picture.
    static QByteArray MkvH264(int seconds);

    // A lesson whose sound track holds nothing at all over the holes (from,
    // to: whole seconds), as one recorded with its sound paused: its sound
    // resumes with the second it was made at, its picture runs throughout.
    // Only containers whose sound has a time of its own can hold a hole.
    enum class Holed { MatroskaJpegVorbis, MatroskaH264Vorbis, Mp4 };
    static QByteArray WithHoles(Holed kind, int seconds, const QList<std::pair<int, int>>& holes);

    // For each tenth of a second of 16-bit mono sound at rate: the second of
    // a lesson of that many seconds whose tone it is, kSilence or kUnclear.
    static QList<int> Heard(const QList<qint16>& samples, int rate, int seconds);
    // The seconds heard once the sound has come back after a break (the
    // longest silence): what was heard before it is left out, and so is what
    // is unclear.
    static QList<int> AfterABreak(const QList<int>& heard);
    // The last second heard before that break, -1 if none was.
    static int BeforeABreak(const QList<int>& heard);

private:
    // The tone's sound encoded (or PCM when empty) and a picture (its
    // encoder), put together by the muxer.
    static QByteArray Muxed(int seconds, const QString& muxer, const QString& picture,
                            const QString& sound, int soundSeconds = -1);
};
