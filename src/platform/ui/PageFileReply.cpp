#include "PageFileReply.h"

#include <QFile>
#include <QMimeDatabase>
#include <QMimeType>
#include <QMutex>
#include <QThreadPool>
#include <QWebEngineUrlRequestJob>
#include <deque>

#include "platform/base/RegularFile.h"

// What the reading thread and the engine's thread share of one file.
struct PageFileReply::State {
    QMutex mutex;
    PageFileReply* reply = nullptr;  // none once the reply goes
    QString path;
    QByteArray type;  // by the name; empty when the name tells nothing
    QFile file;       // only the one reading task of the moment touches it
    QByteArray held;  // read and not yet taken by the engine
    qint64 size = 0;  // the bytes to hand over: the file's size at the open
    qint64 left = 0;  // of those, not yet read
    bool reading = false;
    bool started = false;  // the file was opened, or could not be
    bool done = false;     // nothing more to read: all read, or a read failed
    bool failed = false;
    bool closed = false;
};

namespace {

using State = PageFileReply::State;

// Two threads: reads of regular files end, and a page asks for a few files
// at a time. Never ended: a read of a dead disk must not hold the exit.
QThreadPool& readers()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

// The bytes of all files held at once, pieces being read counted whole, and
// the files waiting for room to read their next piece.
QMutex g_heldMutex;
qint64 g_held = 0;
std::deque<std::weak_ptr<State>> g_waiting;

void startPiece(const std::shared_ptr<State>& state)
{
    readers().start([state] { PageFileReply::readPiece(state); });
}

// A piece of room for the file's next read, now or once there is room.
void requestPiece(const std::shared_ptr<State>& state)
{
    {
        QMutexLocker lock(&g_heldMutex);
        if (g_held + PageFileReply::kPieceBytes > PageFileReply::kHeldBytes) {
            g_waiting.push_back(state);
            return;
        }
        g_held += PageFileReply::kPieceBytes;
    }
    startPiece(state);
}

// Gives bytes back, and the room to the files waiting for it.
void release(qint64 bytes)
{
    std::vector<std::shared_ptr<State>> started;
    {
        QMutexLocker lock(&g_heldMutex);
        g_held -= bytes;
        while (!g_waiting.empty() &&
               g_held + PageFileReply::kPieceBytes <= PageFileReply::kHeldBytes) {
            std::shared_ptr<State> next = g_waiting.front().lock();
            g_waiting.pop_front();
            if (!next) continue;
            g_held += PageFileReply::kPieceBytes;
            started.push_back(std::move(next));
        }
    }
    for (const auto& state : started) startPiece(state);
}

}  // namespace

// With a piece of room taken: opens the file the first time, then reads its
// next piece and tells the reply.
void PageFileReply::readPiece(const std::shared_ptr<State>& state)
{
    {
        QMutexLocker lock(&state->mutex);
        if (state->closed) {
            state->reading = false;
            lock.unlock();
            release(PageFileReply::kPieceBytes);
            return;
        }
    }
    const bool first = !state->started;
    bool ok = true;
    qint64 left = state->left;
    if (first) {
        ok = RegularFile::open(state->file, state->path, QIODevice::ReadOnly,
                               RegularFile::OwnLinks) == RegularFile::Ok;
        left = ok ? state->file.size() : 0;
        ok = ok && left <= PageFileReply::kMaxBytes;
    }
    QByteArray piece;
    if (ok) {
        piece = state->file.read(qMin(left, PageFileReply::kPieceBytes));
        ok = state->file.error() == QFileDevice::NoError;
    }
    QByteArray type;
    if (first && ok) {
        type = state->type;
        if (type.isEmpty()) {
            static const QMimeDatabase types;
            type = types.mimeTypeForData(piece).name().toLatin1();
        }
    }
    release(PageFileReply::kPieceBytes - piece.size());

    QMutexLocker lock(&state->mutex);
    if (first) state->size = left;
    state->started = true;
    state->reading = false;
    state->left = left - piece.size();
    // A file that shrank since the open ends where it ends now.
    state->done = !ok || state->left == 0 || piece.isEmpty();
    state->failed = !ok;
    if (state->done) state->file.close();
    if (state->closed) {
        lock.unlock();
        release(piece.size());
        return;
    }
    state->held += piece;
    PageFileReply* reply = state->reply;
    if (!reply) return;
    // The reply cannot go while the lock is held.
    if (first)
        QMetaObject::invokeMethod(
            reply, [reply, type, ok] { reply->opened(ok ? type : QByteArray()); },
            Qt::QueuedConnection);
    else
        emit reply->readyRead();
}

void PageFileReply::start(QWebEngineUrlRequestJob* job, const QString& path)
{
    auto* reply = new PageFileReply(job);
    // The type by the name alone, as the engine tells it for a local file (a
    // page that starts as XHTML is still read as HTML); no character set, so
    // that a page's own declaration, or else the view's default, decides as
    // before. A name that tells nothing leaves it to the content.
    static const QMimeDatabase types;
    const QMimeType mime = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    reply->m_state->path = path;
    if (!mime.isDefault()) reply->m_state->type = mime.name().toLatin1();
    reply->m_state->reading = true;
    requestPiece(reply->m_state);
}

PageFileReply::PageFileReply(QWebEngineUrlRequestJob* job)
    : m_job(job), m_state(std::make_shared<State>())
{
    m_state->reply = this;
    // The engine reads the reply on a thread of its own until the job goes.
    connect(job, &QObject::destroyed, this, &QObject::deleteLater);
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

PageFileReply::~PageFileReply()
{
    close();
    QMutexLocker lock(&m_state->mutex);
    m_state->reply = nullptr;
}

void PageFileReply::opened(const QByteArray& type)
{
    if (!m_job) return;
    if (type.isEmpty())
        // What the engine made of a missing file before.
        m_job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    else
        m_job->reply(type, this);
}

bool PageFileReply::atEnd() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->done && !m_state->failed && m_state->held.isEmpty();
}

qint64 PageFileReply::bytesAvailable() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->held.size() + QIODevice::bytesAvailable();
}

qint64 PageFileReply::size() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->size;
}

void PageFileReply::close()
{
    qint64 dropped = 0;
    {
        QMutexLocker lock(&m_state->mutex);
        if (!m_state->closed) {
            m_state->closed = true;
            dropped = m_state->held.size();
            m_state->held.clear();
        }
    }
    if (dropped > 0) release(dropped);
    QIODevice::close();
}

qint64 PageFileReply::readData(char* data, qint64 maxSize)
{
    QMutexLocker lock(&m_state->mutex);
    if (m_state->held.isEmpty()) return m_state->failed ? -1 : 0;
    const qint64 taken = qMin(maxSize, qint64(m_state->held.size()));
    memcpy(data, m_state->held.constData(), size_t(taken));
    m_state->held.remove(0, taken);
    const bool next = !m_state->done && !m_state->reading && !m_state->closed &&
                      m_state->held.size() < kPieceBytes;
    if (next) m_state->reading = true;
    lock.unlock();
    release(taken);
    if (next) requestPiece(m_state);
    return taken;
}
