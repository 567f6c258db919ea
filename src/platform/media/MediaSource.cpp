#include "MediaSource.h"

#include <fcntl.h>
#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/IdleClock.h"

// What the source elements of a medium share with it: the descriptor,
// whether they may read yet, and the threads that have read it.
struct MediumFile {
    int fd = -1;
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::vector<qint64> readers;

    ~MediumFile()
    {
        if (fd >= 0) close(fd);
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
    gchar* uri;
    bool flushing;  // under the file's mutex
};

struct QuillonMediumSrcClass {
    GstBaseSrcClass parent_class;
};

void quillon_medium_src_uri_init(gpointer iface, gpointer);

G_DEFINE_TYPE_WITH_CODE(QuillonMediumSrc, quillon_medium_src, GST_TYPE_BASE_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, quillon_medium_src_uri_init))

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
    return TRUE;
}

gboolean srcGetSize(GstBaseSrc* base, guint64* size)
{
    MediumFile* file = fileOf(base);
    struct stat st {};
    if (!file || fstat(file->fd, &st) != 0) return FALSE;
    *size = guint64(st.st_size);
    return TRUE;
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
    if (m_file->fd < 0) {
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

QList<qint64> MediaSource::Readers() const
{
    if (!m_file) return {};
    std::lock_guard lock(m_file->mutex);
    return QList<qint64>(m_file->readers.begin(), m_file->readers.end());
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
