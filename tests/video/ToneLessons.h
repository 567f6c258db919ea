#pragma once

#include <QByteArray>
#include <QList>
#include <utility>

#include "ToneLesson.h"

// The tone lessons the rows about sound play: each second its own tone.

namespace {

// The tone lesson the rows about sound play (20 s, with a picture).
inline QByteArray g_toneLesson;
constexpr int kToneSeconds = 12;

// The tone lesson in each kind of file with sound the player takes, its
// sound and picture coded as such lessons are.
inline QList<std::pair<const char*, QByteArray>> soundLessons()
{
    return {
        {"AVI (Motion-JPEG, PCM)", ToneLesson::Avi(kToneSeconds)},
        {"MP4 (H.264, AAC)", ToneLesson::Mp4(kToneSeconds)},
        {"Matroska (H.264, Vorbis)", ToneLesson::MkvH264(kToneSeconds)},
        {"WAV", ToneLesson::Wav(kToneSeconds)},
    };
}

}  // namespace
