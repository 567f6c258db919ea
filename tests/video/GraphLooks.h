#pragma once

#include <QList>
#include <QVideoSink>

#include "platform/base/IdleClock.h"
#include "platform/media/MediaGraph.h"
#include "platform/media/VideoPane.h"

// Looks at the player's media graph: where its pictures go, whether its threads are idle.

namespace {

// The sink that the medium of a graph hands its pictures to.
inline QVideoSink* pictureSink(MediaGraph* graph)
{
    return graph ? graph->VideoWindow()->Followed() : nullptr;
}

// A look at the player's present graph's own threads, as its watches look:
// idle time counts only while none of them runs (a graph whose thread has not
// run yet, or no graph, counts as busy).
inline void lookAtGraph(IdleClock& idle, const MediaGraph* graph)
{
    const QList<qint64> threads = graph ? graph->Threads() : QList<qint64>();
    idle.Look(threads.isEmpty() || IdleClock::Busy(threads));
}

}  // namespace
