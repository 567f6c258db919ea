#include "MediaStart.h"

#include <gst/gst.h>
#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>
#include <QVideoSink>

namespace {

// The sink that keeps the PulseAudio main loop of the process's sinks: open
// until the program ends, never closed.
GstElement* g_pSoundKeeper = nullptr;

void keepSoundLoop(const QByteArray& name)
{
    GstElement* sink = gst_element_factory_make("pulsesink", nullptr);
    if (!sink) return;
    // A server connection of its own: one it shared with the lessons' sinks
    // would stay theirs after it failed (a server restarted), for good.
    g_object_set(sink, "client-name", name.constData(), nullptr);
    if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(sink);
        return;
    }
    g_pSoundKeeper = sink;
}

}  // namespace

MediaStart* MediaStart::Instance()
{
    // Lives on the interface thread until the program ends.
    static MediaStart* instance = new MediaStart;
    return instance;
}

void MediaStart::Run(const QByteArray& keeperName)
{
    GError* error = nullptr;
    if (gst_init_check(nullptr, nullptr, &error))
        keepSoundLoop(keeperName);
    else
        g_clear_error(&error);
    // Qt's back end with its device monitors, and the sound devices.
    {
        QVideoSink sink;
    }
    QMediaDevices::defaultAudioOutput();
}

void MediaStart::Begin()
{
    MediaStart* start = Instance();
    if (start->m_bBegun) return;
    start->m_bBegun = true;
    // The thread stays, its loop running, for what the media made in it (the
    // back end's objects live there).
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("media start"));
    auto* context = new QObject;
    context->moveToThread(thread);
    thread->start();
    const QByteArray keeperName =
        (QCoreApplication::applicationName() + QStringLiteral(" keeper")).toUtf8();
    QMetaObject::invokeMethod(
        context,
        [start, keeperName] {
            Run(keeperName);
            QMetaObject::invokeMethod(
                start,
                [start] {
                    start->m_bDone = true;
                    emit start->Ended();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

bool MediaStart::Done()
{
    return Instance()->m_bDone;
}

void MediaStart::WhenDone(QObject* context, std::function<void()> then)
{
    MediaStart* start = Instance();
    if (start->m_bDone) {
        then();
        return;
    }
    Begin();
    connect(start, &MediaStart::Ended, context, std::move(then), Qt::SingleShotConnection);
}
