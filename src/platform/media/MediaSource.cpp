#include "MediaSource.h"

#include <fcntl.h>
#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/IdleClock.h"

// What the source elements of a medium share with it: the descriptor,
// whether they may read yet, the threads that have read it and those that
// stream its data.
struct MediumFile {
    int fd = -1;
    struct stat opened {};  // the file as the medium was opened on it
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::vector<qint64> readers;
    std::vector<qint64> streamers;
    std::atomic<quint64> soundFed = 0;     // buffers (and gaps) that reached a sound output
    std::atomic<bool> soundEnded = false;  // a sound output was told the end
    std::vector<qint64> soundFeeders;      // the threads that fed it
    std::atomic<qint64> soundAtMs = -1;    // the medium's time of the last sound (or gap) fed
    GstElement* soundQueue = nullptr;      // the queue in front of it (a reference)

    ~MediumFile()
    {
        if (fd >= 0) close(fd);
        if (soundQueue) gst_object_unref(soundQueue);
    }
};

namespace {

constexpr char kProtocol[] = "quillon-medium";
constexpr char kElement[] = "quillonmediumsrc";
// A read is made of pieces of at most this much: a source being flushed or
// taken down waits for one piece at most, whatever the disk.
constexpr gsize kPieceBytes = 64 * 1024;

// The media that may be read, by number: an element finds its medium here
// when it is given its address.
std::mutex g_mediaMutex;
std::unordered_map<quint64, std::weak_ptr<MediumFile>> g_media;
quint64 g_lastId = 0;

struct QuillonMediumSrc {
    GstBaseSrc parent;
    std::shared_ptr<MediumFile>* file;  // owned; none before an address
    quint64 id;                         // the medium's number
    gchar* uri;
    bool flushing;  // under the file's mutex
};

struct QuillonMediumSrcClass {
    GstBaseSrcClass parent_class;
};

void quillon_medium_src_uri_init(gpointer iface, gpointer);

G_DEFINE_TYPE_WITH_CODE(QuillonMediumSrc, quillon_medium_src, GST_TYPE_BASE_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, quillon_medium_src_uri_init))

// Marks an element whose source pads are watched already.
constexpr char kWatched[] = "quillon-streamers-watched";

void addThread(std::vector<qint64>& threads, qint64 thread)
{
    if (std::find(threads.begin(), threads.end(), thread) == threads.end())
        threads.push_back(thread);
}

// A buffer leaves a pad: the thread that pushes it streams the medium's data.
GstPadProbeReturn onBuffer(GstPad*, GstPadProbeInfo*, gpointer id)
{
    std::shared_ptr<MediumFile> file;
    {
        std::lock_guard lock(g_mediaMutex);
        const auto found = g_media.find(quint64(GPOINTER_TO_SIZE(id)));
        if (found != g_media.end()) file = found->second.lock();
    }
    if (file) {
        std::lock_guard lock(file->mutex);
        addThread(file->streamers, IdleClock::ThisThread());
    }
    return GST_PAD_PROBE_OK;
}

std::shared_ptr<MediumFile> mediumOf(gpointer id)
{
    std::lock_guard lock(g_mediaMutex);
    const auto found = g_media.find(quint64(GPOINTER_TO_SIZE(id)));
    return found != g_media.end() ? found->second.lock() : nullptr;
}

// Where in the medium the sound at that time of its stream is (ms), by the
// segment it comes in; -1 when it cannot be told.
qint64 streamMs(GstPad* pad, GstClockTime at)
{
    if (!GST_CLOCK_TIME_IS_VALID(at)) return -1;
    GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (!event) return -1;
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    const guint64 stream = segment && segment->format == GST_FORMAT_TIME
                               ? gst_segment_to_stream_time(segment, GST_FORMAT_TIME, at)
                               : GST_CLOCK_TIME_NONE;
    gst_event_unref(event);
    return stream != GST_CLOCK_TIME_NONE ? qint64(stream / GST_MSECOND) : -1;
}

// What reaches a sound output: its buffers, a gap in its sound track (told
// as it goes by, the output playing silence for it), and the end of its
// stream (or a flush, after which more comes).
GstPadProbeReturn onSound(GstPad* pad, GstPadProbeInfo* info, gpointer id)
{
    const std::shared_ptr<MediumFile> file = mediumOf(id);
    if (!file) return GST_PAD_PROBE_OK;
    GstEvent* event =
        (info->type & GST_PAD_PROBE_TYPE_EVENT_BOTH) ? GST_PAD_PROBE_INFO_EVENT(info) : nullptr;
    if (info->type & (GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST) ||
        (event && GST_EVENT_TYPE(event) == GST_EVENT_GAP)) {
        // Where in the medium that sound (or silence) is.
        GstClockTime at = GST_CLOCK_TIME_NONE;
        if (event) {
            gst_event_parse_gap(event, &at, nullptr);
        } else {
            GstBuffer* buffer = (info->type & GST_PAD_PROBE_TYPE_BUFFER)
                                    ? GST_PAD_PROBE_INFO_BUFFER(info)
                                    : gst_buffer_list_get(GST_PAD_PROBE_INFO_BUFFER_LIST(info), 0);
            if (buffer) at = GST_BUFFER_PTS(buffer);
        }
        if (const qint64 ms = streamMs(pad, at); ms >= 0) file->soundAtMs = ms;
        ++file->soundFed;
        std::lock_guard lock(file->mutex);
        addThread(file->soundFeeders, IdleClock::ThisThread());
    } else if (event) {
        if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) file->soundEnded = true;
        if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
            file->soundEnded = false;
            // None of it is where the flush puts it.
            file->soundAtMs = -1;
        }
    }
    return GST_PAD_PROBE_OK;
}

// A streaming thread of the pipeline enters its task: it is the medium's from
// its start (on a busy machine a thread just started may wait long for a
// processor before it passes anything on). Told in that thread.
void onStreamStatus(GstBus*, GstMessage* message, gpointer id)
{
    GstStreamStatusType type = GST_STREAM_STATUS_TYPE_CREATE;
    GstElement* owner = nullptr;
    gst_message_parse_stream_status(message, &type, &owner);
    if (type != GST_STREAM_STATUS_TYPE_ENTER) return;
    if (const std::shared_ptr<MediumFile> file = mediumOf(id)) {
        std::lock_guard lock(file->mutex);
        addThread(file->streamers, IdleClock::ThisThread());
    }
}

void watchPad(GstElement*, GstPad* pad, gpointer id)
{
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    gst_pad_add_probe(pad,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                      onBuffer, id, nullptr);
}

// The element that pushes into the sink pad, through the bins' ghost pads
// (a reference; none when the pad is not linked).
GstElement* elementBefore(GstPad* sink)
{
    GstPad* pad = gst_pad_get_peer(sink);
    // The inside of a ghost pad leads on to what the ghost pad is linked to.
    for (int ghosts = 0; pad && GST_IS_PROXY_PAD(pad) && ghosts < 8; ++ghosts) {
        GstProxyPad* ghost = gst_proxy_pad_get_internal(GST_PROXY_PAD(pad));
        gst_object_unref(pad);
        pad = ghost && GST_IS_GHOST_PAD(ghost) ? gst_pad_get_peer(GST_PAD(ghost)) : nullptr;
        if (ghost) gst_object_unref(ghost);
    }
    if (!pad) return nullptr;
    GstElement* element = gst_pad_get_parent_element(pad);
    gst_object_unref(pad);
    return element;
}

// The queue a sound output is fed from, within a few elements before it (a
// reference; none when there is none).
GstElement* queueBefore(GstElement* output)
{
    GstElement* element = GST_ELEMENT(gst_object_ref(output));
    for (int step = 0; element && step < 8; ++step) {
        GstPad* sink = gst_element_get_static_pad(element, "sink");
        gst_object_unref(element);
        element = sink ? elementBefore(sink) : nullptr;
        if (sink) gst_object_unref(sink);
        GstElementFactory* factory = element ? gst_element_get_factory(element) : nullptr;
        if (factory && g_str_equal(GST_OBJECT_NAME(factory), "queue")) return element;
    }
    if (element) gst_object_unref(element);
    return nullptr;
}

// The threads that push data out of the element, from now on.
void watchElement(GstElement* element, quint64 id)
{
    if (g_object_get_data(G_OBJECT(element), kWatched)) return;
    g_object_set_data(G_OBJECT(element), kWatched, GSIZE_TO_POINTER(1));
    // The sound output follows the program's clock, not that of the sound
    // server, by its start alone: one that skews its playing by the two
    // clocks' difference takes a wrong reading of the server's clock for a
    // difference of hours and drops every sample after it as late. Debian
    // 12's PulseAudio client gives such a reading once right after its
    // stream is started again (after a pause, a seek or a held program): the
    // lesson went on silent. The two clocks drift apart by far less than a
    // picture over a lesson.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "slave-method")) {
        gst_util_set_object_arg(G_OBJECT(element), "slave-method", "none");
        // What it is given tells whether the sound plays on.
        if (GstPad* pad = gst_element_get_static_pad(element, "sink")) {
            gst_pad_add_probe(
                pad,
                GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                onSound, GSIZE_TO_POINTER(gsize(id)), nullptr);
            gst_object_unref(pad);
        }
        // What waits to be played: the queue in front of it.
        if (const std::shared_ptr<MediumFile> file = mediumOf(GSIZE_TO_POINTER(gsize(id)))) {
            GstElement* queue = queueBefore(element);
            std::lock_guard lock(file->mutex);
            if (queue && !file->soundQueue)
                file->soundQueue = queue;
            else if (queue)
                gst_object_unref(queue);
        }
    }
    // A decoder decodes in the thread that streams its data, with no helper
    // threads of its own (libav's frame threads, as many as processors): the
    // watches on a lesson count only the threads that stream it, and on a
    // busy machine helpers waiting for a processor, the streaming thread
    // waiting for them, made a lesson that was only late look stuck.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads"))
        g_object_set(element, "max-threads", 1, nullptr);
    const gpointer data = GSIZE_TO_POINTER(gsize(id));
    g_signal_connect(element, "pad-added", G_CALLBACK(watchPad), data);
    gst_element_foreach_src_pad(
        element,
        [](GstElement* e, GstPad* pad, gpointer d) {
            watchPad(e, pad, d);
            return gboolean(TRUE);
        },
        data);
}

void onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer id)
{
    watchElement(element, quint64(GPOINTER_TO_SIZE(id)));
}

QuillonMediumSrc* self(gpointer object)
{
    return reinterpret_cast<QuillonMediumSrc*>(object);
}

MediumFile* fileOf(gpointer object)
{
    return self(object)->file ? self(object)->file->get() : nullptr;
}

gboolean srcStart(GstBaseSrc* base)
{
    MediumFile* file = fileOf(base);
    struct stat st {};
    if (!file || fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        GST_ELEMENT_ERROR(base, RESOURCE, OPEN_READ, (nullptr), ("no medium to read"));
        return FALSE;
    }
    // The pipeline the source is in, and every element of it, now and as
    // they are added: the threads that push the medium's data on are the
    // medium's too (each from its start), and the sound output is set to
    // follow the program's clock (watchElement).
    auto* top = static_cast<GstObject*>(gst_object_ref(base));
    while (GstObject* parent = gst_object_get_parent(top)) {
        gst_object_unref(top);
        top = parent;
    }
    if (GST_IS_BIN(top) && !g_object_get_data(G_OBJECT(top), kWatched)) {
        g_object_set_data(G_OBJECT(top), kWatched, GSIZE_TO_POINTER(1));
        const gpointer id = GSIZE_TO_POINTER(gsize(self(base)->id));
        g_signal_connect(top, "deep-element-added", G_CALLBACK(onElementAdded), id);
        if (GstBus* bus = gst_element_get_bus(GST_ELEMENT(top))) {
            gst_bus_enable_sync_message_emission(bus);
            g_signal_connect(bus, "sync-message::stream-status", G_CALLBACK(onStreamStatus), id);
            gst_object_unref(bus);
        }
        GstIterator* all = gst_bin_iterate_recurse(GST_BIN(top));
        gst_iterator_foreach(
            all,
            [](const GValue* item, gpointer d) {
                watchElement(GST_ELEMENT(g_value_get_object(item)), quint64(GPOINTER_TO_SIZE(d)));
            },
            id);
        gst_iterator_free(all);
    }
    gst_object_unref(top);
    return TRUE;
}

gboolean srcGetSize(GstBaseSrc* base, guint64* size)
{
    MediumFile* file = fileOf(base);
    if (!file) return FALSE;
    *size = guint64(file->opened.st_size);
    return TRUE;
}

// Whether the file is still as the medium was opened on it. Written over in
// place (a copy onto it), it is read no further: a demuxer given pieces of
// two files may abort the whole program. Every write moves its modification
// time (its change time moves with a rename or a new name too, which leave
// what is read as it was); the size covers a write in the tick of the clock
// the file was last stamped in.
bool unchanged(const MediumFile& file)
{
    struct stat st {};
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return fstat(file.fd, &st) == 0 && st.st_size == file.opened.st_size &&
           same(st.st_mtim, file.opened.st_mtim);
}

gboolean srcIsSeekable(GstBaseSrc*)
{
    return TRUE;
}

gboolean setFlushing(GstBaseSrc* base, bool flushing)
{
    MediumFile* file = fileOf(base);
    if (!file) return TRUE;
    {
        std::lock_guard lock(file->mutex);
        self(base)->flushing = flushing;
    }
    file->changed.notify_all();
    return TRUE;
}

gboolean srcUnlock(GstBaseSrc* base)
{
    return setFlushing(base, true);
}

gboolean srcUnlockStop(GstBaseSrc* base)
{
    return setFlushing(base, false);
}

GstFlowReturn srcFill(GstBaseSrc* base, guint64 offset, guint length, GstBuffer* buffer)
{
    MediumFile* file = fileOf(base);
    if (!file) return GST_FLOW_ERROR;
    const auto flushing = [&] {
        std::lock_guard lock(file->mutex);
        return self(base)->flushing;
    };
    {
        std::unique_lock lock(file->mutex);
        const qint64 reader = IdleClock::ThisThread();
        if (std::find(file->readers.begin(), file->readers.end(), reader) == file->readers.end())
            file->readers.push_back(reader);
        file->changed.wait(lock, [&] { return file->open || self(base)->flushing; });
        if (self(base)->flushing) return GST_FLOW_FLUSHING;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) return GST_FLOW_ERROR;
    gsize got = 0;
    int failure = 0;
    while (got < length) {
        if (flushing()) {
            gst_buffer_unmap(buffer, &map);
            return GST_FLOW_FLUSHING;
        }
        const gsize piece = std::min<gsize>(length - got, kPieceBytes);
        const ssize_t read = pread(file->fd, map.data + got, piece, off_t(offset + got));
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) failure = errno;
        if (read <= 0) break;
        got += gsize(read);
    }
    gst_buffer_unmap(buffer, &map);
    if (failure) {
        GST_ELEMENT_ERROR(base, RESOURCE, READ, (nullptr), ("%s", g_strerror(failure)));
        return GST_FLOW_ERROR;
    }
    // Checked after the read: what was read was read before any change.
    if (!unchanged(*file)) {
        GST_ELEMENT_ERROR(base, RESOURCE, READ, ("the lesson's file was changed as it was read"),
                          (nullptr));
        return GST_FLOW_ERROR;
    }
    if (got == 0) return GST_FLOW_EOS;
    gst_buffer_resize(buffer, 0, gssize(got));
    GST_BUFFER_OFFSET(buffer) = offset;
    GST_BUFFER_OFFSET_END(buffer) = offset + got;
    return GST_FLOW_OK;
}

void srcFinalize(GObject* object)
{
    delete self(object)->file;
    g_free(self(object)->uri);
    G_OBJECT_CLASS(quillon_medium_src_parent_class)->finalize(object);
}

void quillon_medium_src_class_init(QuillonMediumSrcClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = srcFinalize;
    static GstStaticPadTemplate source =
        GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &source);
    gst_element_class_set_static_metadata(element, "Lesson medium", "Source/File",
                                          "Reads a lesson's file through its descriptor",
                                          "Quillon");
    GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
    base->start = srcStart;
    base->get_size = srcGetSize;
    base->is_seekable = srcIsSeekable;
    base->unlock = srcUnlock;
    base->unlock_stop = srcUnlockStop;
    base->fill = srcFill;
}

void quillon_medium_src_init(QuillonMediumSrc* src)
{
    src->file = nullptr;
    src->id = 0;
    src->uri = nullptr;
    src->flushing = false;
    gst_base_src_set_format(GST_BASE_SRC(src), GST_FORMAT_BYTES);
}

GstURIType uriType(GType)
{
    return GST_URI_SRC;
}

const gchar* const* uriProtocols(GType)
{
    static const gchar* const protocols[] = {kProtocol, nullptr};
    return protocols;
}

gchar* uriGet(GstURIHandler* handler)
{
    return g_strdup(self(handler)->uri);
}

gboolean uriSet(GstURIHandler* handler, const gchar* uri, GError** error)
{
    // "quillon-medium:<number>"
    const QByteArray text(uri);
    const QByteArray prefix = QByteArray(kProtocol) + ':';
    bool number = false;
    const quint64 id = text.mid(prefix.size()).toULongLong(&number);
    std::shared_ptr<MediumFile> file;
    if (number && text.startsWith(prefix)) {
        std::lock_guard lock(g_mediaMutex);
        const auto found = g_media.find(id);
        if (found != g_media.end()) file = found->second.lock();
    }
    if (!file) {
        g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_URI, "no such medium: %s", uri);
        return FALSE;
    }
    delete self(handler)->file;
    self(handler)->file = new std::shared_ptr<MediumFile>(std::move(file));
    self(handler)->id = id;
    g_free(self(handler)->uri);
    self(handler)->uri = g_strdup(uri);
    return TRUE;
}

void quillon_medium_src_uri_init(gpointer iface, gpointer)
{
    auto* handler = static_cast<GstURIHandlerInterface*>(iface);
    handler->get_type = uriType;
    handler->get_protocols = uriProtocols;
    handler->get_uri = uriGet;
    handler->set_uri = uriSet;
}

// The element made known to the media, once; why not, when it cannot be.
QString registerElement()
{
    static const QString failure = [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            const QString why = QString::fromUtf8(error ? error->message : "no GStreamer");
            g_clear_error(&error);
            return why;
        }
        return gst_element_register(nullptr, kElement, GST_RANK_PRIMARY,
                                    quillon_medium_src_get_type())
                   ? QString()
                   : QStringLiteral("the lesson source cannot be registered");
    }();
    return failure;
}

}  // namespace

MediaSource::MediaSource(int fd)
{
    m_strError = registerElement();
    if (!ok()) return;
    m_file = std::make_shared<MediumFile>();
    m_file->fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_file->fd < 0 || fstat(m_file->fd, &m_file->opened) != 0) {
        m_strError = QString::fromLocal8Bit(strerror(errno));
        return;
    }
    std::lock_guard lock(g_mediaMutex);
    m_nId = ++g_lastId;
    g_media[m_nId] = m_file;
}

MediaSource::~MediaSource()
{
    if (!m_nId) return;
    std::lock_guard lock(g_mediaMutex);
    g_media.erase(m_nId);
}

QUrl MediaSource::Address() const
{
    return QUrl(QStringLiteral("%1:%2").arg(QLatin1String(kProtocol)).arg(m_nId));
}

QList<qint64> MediaSource::Threads() const
{
    if (!m_file) return {};
    std::lock_guard lock(m_file->mutex);
    QList<qint64> threads(m_file->readers.begin(), m_file->readers.end());
    for (const qint64 thread : m_file->streamers)
        if (!threads.contains(thread)) threads.append(thread);
    return threads;
}

void MediaSource::Open()
{
    if (!m_file) return;
    {
        std::lock_guard lock(m_file->mutex);
        m_file->open = true;
    }
    m_file->changed.notify_all();
}

quint64 MediaSource::SoundFed() const
{
    return m_file ? m_file->soundFed.load() : 0;
}

bool MediaSource::SoundEnded() const
{
    return m_file && m_file->soundEnded;
}

qint64 MediaSource::SoundFedAtMs() const
{
    return m_file ? m_file->soundAtMs.load() : -1;
}

QList<qint64> MediaSource::SoundFeeders() const
{
    if (!m_file) return {};
    std::lock_guard lock(m_file->mutex);
    return QList<qint64>(m_file->soundFeeders.begin(), m_file->soundFeeders.end());
}

bool MediaSource::SoundWaiting() const
{
    GstElement* queue = nullptr;
    if (m_file) {
        std::lock_guard lock(m_file->mutex);
        if (m_file->soundQueue) queue = GST_ELEMENT(gst_object_ref(m_file->soundQueue));
    }
    if (!queue) return false;
    guint buffers = 0;
    g_object_get(queue, "current-level-buffers", &buffers, nullptr);
    gst_object_unref(queue);
    return buffers > 0;
}
