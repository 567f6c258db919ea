#include "SoundServer.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

// A refused connection is tried again after this long: a server restarted
// on its socket listens again within a moment. Where none has answered yet
// (as where no server runs at all) it is tried less often.
constexpr pa_usec_t kRetryUs = 250 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kRetryNoneUs = 1000 * PA_USEC_PER_MSEC;
// How often the server is asked while it answers.
constexpr pa_usec_t kLookUs = 250 * PA_USEC_PER_MSEC;
// When it last answered is kept for this many connections: a lesson asks of
// the one its build was made on, one or two back.
constexpr size_t kConnectionsKept = 8;

// A server plays a stream at its own pace once the stream's time has gone
// no faster than the clock over this long (give or take what its sink takes
// at a time); one catching up on the time it stood goes many times as fast.
// Its time and the clock are read together, when the server tells it: a
// busy machine only makes the clock run ahead of a reading.
constexpr pa_usec_t kSteadyForUs = 1000 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kSteadySlackUs = 250 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kSteadyLookUs = 100 * PA_USEC_PER_MSEC;
// What the probing stream holds: as much as a lesson's sound output.
constexpr pa_usec_t kSteadyBufferUs = 200 * PA_USEC_PER_MSEC;
// No server takes this long to catch up: it is played on.
constexpr pa_usec_t kSteadyLimitUs = 20 * PA_USEC_PER_SEC;

// What the watch's thread keeps; made once, never freed (its thread runs
// until the program ends).
struct Watch {
    QObject* server = nullptr;  // told of each answer, on the interface thread
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    QByteArray name;
    // Under the loop's lock: the last ask made (by number), the last one
    // answered, the last one the request out on the connection answers, and
    // whether one is out.
    quint64 askedUpTo = 0;
    quint64 answeredUpTo = 0;
    quint64 sentUpTo = 0;
    bool sent = false;
    // A new connection is due: one at a time (a connection refused at once
    // is told both by its state and by the call that made it).
    bool retrying = false;
    std::atomic<quint64> connection = 0;
    std::atomic<bool> everAnswered = false;
    // When it last answered on each of the last connections (number, time).
    std::mutex answersMutex;
    std::deque<std::pair<quint64, qint64>> answers;
    // What WaitFirst waits for.
    std::mutex mutex;
    std::condition_variable changed;
    bool refused = false;  // refused before any answered
};

Watch* g_watch = nullptr;

void connectAgain(Watch* w);

// The server answered on the present connection just now.
void answeredNow(Watch* w)
{
    const qint64 now = QDeadlineTimer::current().deadline();
    const quint64 connection = w->connection;
    std::lock_guard lock(w->answersMutex);
    if (!w->answers.empty() && w->answers.back().first == connection) {
        w->answers.back().second = now;
        return;
    }
    w->answers.emplace_back(connection, now);
    if (w->answers.size() > kConnectionsKept) w->answers.pop_front();
}

void answer(Watch* w, quint64 upTo);

void send(Watch* w)
{
    if (w->sent || !w->context || pa_context_get_state(w->context) != PA_CONTEXT_READY) return;
    // The server's own description: any request it must answer.
    pa_operation* op = pa_context_get_server_info(
        w->context,
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* w = static_cast<Watch*>(data);
            w->sent = false;
            // No description: its time ran out (a server that has not answered
            // for half a minute) or the connection went; asked again.
            if (info) {
                answeredNow(w);
                if (w->sentUpTo > w->answeredUpTo) answer(w, w->sentUpTo);
            } else {
                w->sentUpTo = w->answeredUpTo;
            }
            if (w->askedUpTo > w->sentUpTo) send(w);
        },
        w);
    if (!op) return;
    pa_operation_unref(op);
    w->sent = true;
    w->sentUpTo = w->askedUpTo;
}

// Asks the server again and again, so that when it last answered is known.
void lookAgain(Watch* w)
{
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(w->loop);
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, kLookUs);
    api->time_new(
        api, &when,
        [](pa_mainloop_api* api, pa_time_event* event, const timeval*, void* data) {
            api->time_free(event);
            auto* w = static_cast<Watch*>(data);
            send(w);
            lookAgain(w);
        },
        w);
}

void answer(Watch* w, quint64 upTo)
{
    w->answeredUpTo = upTo;
    QMetaObject::invokeMethod(w->server, "Answered", Qt::QueuedConnection,
                              Q_ARG(quint64, w->connection.load()), Q_ARG(quint64, upTo));
}

void retryLater(Watch* w)
{
    if (w->retrying) return;
    w->retrying = true;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(w->loop);
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, w->everAnswered ? kRetryUs : kRetryNoneUs);
    api->time_new(
        api, &when,
        [](pa_mainloop_api* api, pa_time_event* event, const timeval*, void* data) {
            api->time_free(event);
            auto* w = static_cast<Watch*>(data);
            w->retrying = false;
            connectAgain(w);
        },
        w);
}

// The connection failed or was refused: made anew a moment later.
void lost(Watch* w)
{
    // What was out is asked again on the next connection.
    w->sent = false;
    w->sentUpTo = w->answeredUpTo;
    if (!w->everAnswered) {
        {
            std::lock_guard lock(w->mutex);
            w->refused = true;
        }
        w->changed.notify_all();
    }
    retryLater(w);
}

void onState(pa_context* context, void* data)
{
    auto* w = static_cast<Watch*>(data);
    if (context != w->context) return;
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        ++w->connection;
        answeredNow(w);
        {
            std::lock_guard lock(w->mutex);
            w->everAnswered = true;
        }
        w->changed.notify_all();
        // The server answered every ask made so far by taking the connection.
        w->sent = false;
        w->sentUpTo = w->askedUpTo;
        if (w->askedUpTo > w->answeredUpTo) answer(w, w->askedUpTo);
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // Not let go here, inside its own report.
        lost(w);
        break;
    default:
        break;
    }
}

void connectAgain(Watch* w)
{
    if (w->context) {
        pa_context_set_state_callback(w->context, nullptr, nullptr);
        pa_context_disconnect(w->context);
        pa_context_unref(w->context);
    }
    w->context = pa_context_new(pa_threaded_mainloop_get_api(w->loop), w->name.constData());
    if (!w->context) {
        lost(w);
        return;
    }
    pa_context_set_state_callback(w->context, onState, w);
    // The server the sound outputs find; none is started for it.
    if (pa_context_connect(w->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) lost(w);
}

// A stream of silence on the watch's connection, until its server plays it
// at its own pace (WhenSteady); under the loop's lock, in its thread.
struct Probe {
    Watch* w = nullptr;
    pa_stream* stream = nullptr;
    pa_time_event* timer = nullptr;
    pa_operation* asking = nullptr;  // a reading of its time, out
    pa_usec_t startedUs = 0;
    // (when, how far it had played; microseconds) of its readings, from the
    // last one at least kSteadyForUs before the newest on.
    std::deque<std::pair<qint64, qint64>> readings;
    QPointer<QObject> context;
    std::function<void()> then;
};

void endStream(pa_stream* stream)
{
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

// The stream ends; one its server has not made yet (it stands) once it has.
void letGoOf(pa_stream* stream)
{
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    if (pa_stream_get_state(stream) != PA_STREAM_CREATING) {
        endStream(stream);
        return;
    }
    pa_stream_set_state_callback(
        stream,
        [](pa_stream* stream, void*) {
            if (pa_stream_get_state(stream) != PA_STREAM_CREATING) endStream(stream);
        },
        nullptr);
}

void settled(Probe* p)
{
    if (p->timer) pa_threaded_mainloop_get_api(p->w->loop)->time_free(p->timer);
    if (p->asking) {
        pa_operation_cancel(p->asking);
        pa_operation_unref(p->asking);
    }
    if (p->stream) letGoOf(p->stream);
    QMetaObject::invokeMethod(
        p->w->server,
        [context = p->context, then = std::move(p->then)] {
            if (context) then();
        },
        Qt::QueuedConnection);
    delete p;
}

void onReading(pa_stream* stream, int success, void* data)
{
    auto* p = static_cast<Probe*>(data);
    if (p->asking) pa_operation_unref(p->asking);
    p->asking = nullptr;
    const pa_timing_info* timing = success ? pa_stream_get_timing_info(stream) : nullptr;
    if (!timing || timing->read_index_corrupt || timing->read_index < 0) return;
    const auto at = qint64(pa_timeval_load(&timing->timestamp));
    const auto played =
        qint64(pa_bytes_to_usec(uint64_t(timing->read_index), pa_stream_get_sample_spec(stream)));
    // A clock put back starts the readings anew.
    if (!p->readings.empty() && at < p->readings.back().first) p->readings.clear();
    p->readings.emplace_back(at, played);
    while (p->readings.size() > 1 && at - p->readings[1].first >= qint64(kSteadyForUs))
        p->readings.pop_front();
    const auto [since, from] = p->readings.front();
    if (at - since >= qint64(kSteadyForUs) && played - from <= at - since + qint64(kSteadySlackUs))
        settled(p);
}

void readLater(Probe* p)
{
    p->timer = pa_context_rttime_new(
        pa_stream_get_context(p->stream), pa_rtclock_now() + kSteadyLookUs,
        [](pa_mainloop_api* api, pa_time_event* event, const timeval*, void* data) {
            api->time_free(event);
            auto* p = static_cast<Probe*>(data);
            p->timer = nullptr;
            if (pa_rtclock_now() - p->startedUs > kSteadyLimitUs) {
                settled(p);
                return;
            }
            if (!p->asking && pa_stream_get_state(p->stream) == PA_STREAM_READY)
                p->asking = pa_stream_update_timing_info(p->stream, onReading, p);
            readLater(p);
        },
        p);
}

}  // namespace

SoundServer* SoundServer::Instance()
{
    // Lives on the interface thread until the program ends.
    static SoundServer* instance = new SoundServer;
    return instance;
}

void SoundServer::Watch()
{
    if (g_watch) return;
    auto* w = new ::Watch;
    w->server = Instance();
    w->name = (QCoreApplication::applicationName() + QStringLiteral(" sound watch")).toUtf8();
    w->loop = pa_threaded_mainloop_new();
    if (!w->loop) return;
    pa_threaded_mainloop_set_name(w->loop, "sound watch");
    g_watch = w;
    pa_threaded_mainloop_lock(w->loop);
    if (pa_threaded_mainloop_start(w->loop) == 0) {
        connectAgain(w);
        lookAgain(w);
    }
    pa_threaded_mainloop_unlock(w->loop);
}

SoundServer::First SoundServer::WaitFirst(int timeoutMs)
{
    ::Watch* w = g_watch;
    if (!w) return NoServer;
    std::unique_lock lock(w->mutex);
    const auto known = [w] { return w->everAnswered || w->refused; };
    if (timeoutMs < 0)
        w->changed.wait(lock, known);
    else
        w->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), known);
    return w->everAnswered ? Answers : w->refused ? NoServer : NoAnswer;
}

bool SoundServer::EverAnswered()
{
    return g_watch && g_watch->everAnswered;
}

qint64 SoundServer::AnsweredAtMs(quint64 connection)
{
    if (!g_watch) return -1;
    std::lock_guard lock(g_watch->answersMutex);
    for (const auto& [number, at] : g_watch->answers)
        if (number == connection) return at;
    return -1;
}

quint64 SoundServer::Connection()
{
    return g_watch ? g_watch->connection.load() : 0;
}

void SoundServer::Ask(QObject* context, std::function<void(quint64)> then)
{
    ::Watch* w = g_watch;
    if (!w) return;
    SoundServer* server = Instance();
    const quint64 number = ++server->m_nAsked;
    server->m_asks.append({number, context, std::move(then)});
    pa_threaded_mainloop_lock(w->loop);
    w->askedUpTo = number;
    send(w);
    pa_threaded_mainloop_unlock(w->loop);
}

void SoundServer::Answered(quint64 connection, quint64 upTo)
{
    // What an answer calls may ask again: those asks wait for the next one.
    QList<Waiting> answered;
    while (!m_asks.isEmpty() && m_asks.first().number <= upTo) answered.append(m_asks.takeFirst());
    for (const Waiting& ask : std::as_const(answered))
        if (ask.context) ask.then(connection);
}

void SoundServer::WhenSteady(QObject* context, std::function<void()> then)
{
    ::Watch* w = g_watch;
    if (!w) {
        QMetaObject::invokeMethod(
            Instance(),
            [context = QPointer<QObject>(context), then = std::move(then)] {
                if (context) then();
            },
            Qt::QueuedConnection);
        return;
    }
    auto* p = new Probe;
    p->w = w;
    p->context = context;
    p->then = std::move(then);
    pa_threaded_mainloop_lock(w->loop);
    p->startedUs = pa_rtclock_now();
    const pa_sample_spec format{PA_SAMPLE_S16LE, 8000, 1};
    if (w->context && pa_context_get_state(w->context) == PA_CONTEXT_READY)
        p->stream = pa_stream_new(w->context, "sound steady", &format, nullptr);
    if (p->stream) {
        pa_stream_set_state_callback(
            p->stream,
            [](pa_stream* stream, void* data) {
                const pa_stream_state_t state = pa_stream_get_state(stream);
                if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
                    settled(static_cast<Probe*>(data));
            },
            p);
        // Silence, as much as it asks for.
        pa_stream_set_write_callback(
            p->stream,
            [](pa_stream* stream, size_t bytes, void*) {
                while (bytes > 0) {
                    void* data = nullptr;
                    size_t size = bytes;
                    if (pa_stream_begin_write(stream, &data, &size) < 0 || !data || size == 0)
                        return;
                    std::memset(data, 0, size);
                    if (pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                        return;
                    bytes -= std::min(bytes, size);
                }
            },
            p);
        // Never waiting to fill up again: its time goes on with its sink's,
        // however late its silence comes.
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(pa_usec_to_bytes(kSteadyBufferUs, &format));
        attr.prebuf = 0;
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(-1);
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_MUTED);
        if (pa_stream_connect_playback(p->stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            pa_stream_unref(p->stream);
            p->stream = nullptr;
        }
    }
    if (p->stream)
        readLater(p);
    else
        settled(p);
    pa_threaded_mainloop_unlock(w->loop);
}
