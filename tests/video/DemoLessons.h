#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>
#include <algorithm>

#include "demodata/CCourseWriter.h"
#include "demodata/CDemoStyle.h"
#include "demodata/CLessonVideo.h"

// Lessons as the demo generator writes them: whole, cut, or with later pictures blanked.

namespace {

// A lesson as the demo generator writes it, cut to its first bytes.
inline QByteArray demoLesson(qsizetype bytes = -1)
{
    // With the generator's font, so its pictures weigh what they weigh there.
    if (!CDemoStyle::Init()) qFatal("the demo font cannot be loaded");
    const CCourseWriter::Video& lesson = CCourseWriter::Videos().first();
    const QByteArray video = CLessonVideo::Make(lesson.desc, lesson.length);
    return bytes < 0 ? video : video.left(bytes);
}

// Where the chunk of each picture of a lesson of the generator's kind starts.
inline QList<qsizetype> pictureChunks(const QByteArray& video)
{
    QList<qsizetype> chunks;
    const qsizetype index = video.indexOf("idx1");
    qsizetype at = video.indexOf("00dc", video.indexOf("movi"));
    while (at >= 0 && at < index) {
        chunks << at;
        const quint32 size = qFromLittleEndian<quint32>(video.constData() + at + 4);
        at += 8 + size + size % 2;
    }
    return chunks;
}

// A lesson of the generator's kind whose pictures after the first are blanked
// (each chunk keeps its size, so the header and index still claim the whole
// length): it loads with its length and ends at once, having played nothing.
inline QByteArray firstPictureOnly(int seconds)
{
    if (!CDemoStyle::Init()) qFatal("the demo font cannot be loaded");
    QByteArray video = CLessonVideo::Make(QStringLiteral("第二课"), seconds);
    for (const qsizetype at : pictureChunks(video).mid(1))
        std::fill_n(video.begin() + at + 8, qFromLittleEndian<quint32>(video.constData() + at + 4),
                    '\0');
    return video;
}

}  // namespace
