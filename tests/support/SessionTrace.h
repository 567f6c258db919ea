#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "data/Globals.h"
#include "platform/base/Gbk.h"

// What the present test row wrote into the session's trace: a text's count, its last lines.

// Where the session's trace stood as the present test row started.
inline qint64 g_traceStart = 0;

inline qint64 traceSize()
{
    return QFileInfo(Globals::LogPath()).size();
}

// How often the session's trace (GBK) holds the text, in what the present test
// row wrote: a failure of an earlier row is not this one's.
inline int tracedTimes(const QString& text)
{
    QFile log(Globals::LogPath());
    if (!log.open(QIODevice::ReadOnly) || !log.seek(g_traceStart)) return 0;
    return int(log.readAll().count(Gbk::encode(text)));
}

// The last lines the present test row traced, to tell why it failed.
inline QString traceTail()
{
    QFile log(Globals::LogPath());
    if (!log.open(QIODevice::ReadOnly) || !log.seek(g_traceStart)) return {};
    const QStringList lines = Gbk::decode(log.readAll()).split(u'\n');
    return lines.mid(qMax(0, lines.size() - 6)).join(u'\n');
}

// The present test row's part of the session's trace holds the text.
inline bool traced(const QString& text)
{
    return tracedTimes(text) > 0;
}
