#include "MediaStart.h"

#include <gst/gst.h>
#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>
#include <QVideoSink>
#include <atomic>

#include "platform/media/SoundServer.h"

namespace {

// A server that has not answered the program's connection within this long
// is told to the learner: one that runs answers within a moment, on a loaded
// machine too.
constexpr int kSilentMs = 3000;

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

// The client name of the lessons' sound outputs, each followed by a number
// of its own.
QByteArray* g_pLessonName = nullptr;

// A sound output is put into its bin (Qt's) before it first connects: it
// connects on a connection of its own.
gboolean nameSoundOutput(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    static std::atomic<quint64> outputs = 0;
    GObject* object = count >= 2 ? G_OBJECT(g_value_get_object(&values[1])) : nullptr;
    GstElementFactory* factory =
        object && GST_IS_ELEMENT(object) ? gst_element_get_factory(GST_ELEMENT(object)) : nullptr;
    if (factory && g_str_equal(GST_OBJECT_NAME(factory), "pulsesink")) {
        const QByteArray name = *g_pLessonName + ' ' + QByteArray::number(++outputs);
        g_object_set(object, "client-name", name.constData(), nullptr);
    }
    return TRUE;
}

}  // namespace

MediaStart* MediaStart::Instance()
{
    // Lives on the interface thread until the program ends.
    static MediaStart* instance = new MediaStart;
    return instance;
}

void MediaStart::Run(const QByteArray& keeperName, const QByteArray& lessonName)
{
    GError* error = nullptr;
    const bool bStarted = gst_init_check(nullptr, nullptr, &error);
    if (!bStarted) g_clear_error(&error);
    if (bStarted) {
        g_pLessonName = new QByteArray(lessonName);
        g_signal_add_emission_hook(g_signal_lookup("element-added", GST_TYPE_BIN), 0,
                                   nameSoundOutput, nullptr, nullptr);
    }
    // Nothing that connects to the sound server is asked before it answers.
    if (SoundServer::WaitFirst(kSilentMs) == SoundServer::NoAnswer) {
        MediaStart* start = Instance();
        QMetaObject::invokeMethod(
            start,
            [start] {
                start->m_bSilent = true;
                emit start->Silent();
            },
            Qt::QueuedConnection);
        SoundServer::WaitFirst(-1);
    }
    if (bStarted) keepSoundLoop(keeperName);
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
    SoundServer::Watch();
    // The thread stays, its loop running, for what the media made in it (the
    // back end's objects live there).
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("media start"));
    auto* context = new QObject;
    context->moveToThread(thread);
    thread->start();
    const QString app = QCoreApplication::applicationName();
    const QByteArray keeperName = (app + QStringLiteral(" keeper")).toUtf8();
    const QByteArray lessonName = (app + QStringLiteral(" lesson")).toUtf8();
    QMetaObject::invokeMethod(
        context,
        [start, keeperName, lessonName] {
            Run(keeperName, lessonName);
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

void MediaStart::WhenSilent(QObject* context, std::function<void()> then)
{
    MediaStart* start = Instance();
    if (start->m_bDone) return;
    // Told once the caller has set up what it tells (as the news would be).
    if (start->m_bSilent) {
        QMetaObject::invokeMethod(context, std::move(then), Qt::QueuedConnection);
        return;
    }
    connect(start, &MediaStart::Silent, context, std::move(then), Qt::SingleShotConnection);
}
