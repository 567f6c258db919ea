#include "PageFileReply.h"

#include <QFile>
#include <QMimeDatabase>
#include <QMimeType>
#include <QMutex>
#include <QRegularExpression>
#include <QThreadPool>
#include <QWebEngineUrlRequestJob>
#include <deque>
#include <utility>

#include "platform/base/RegularFile.h"

// What the reading thread and the engine's thread share of one file.
struct PageFileReply::State {
    QMutex mutex;
    PageFileReply* reply = nullptr;  // none once the reply goes
    QString path;
    QByteArray type;     // by the name; empty when the name tells nothing
    QFile file;          // only the one reading task of the moment touches it
    QByteArray held;     // read and not yet taken by the engine
    qint64 size = 0;     // the file's size at the open
    qint64 end = 0;      // where the bytes to hand over end: the size, or a range's end
    qint64 left = 0;     // of those, not yet read
    qint64 skipTo = -1;  // where the next read starts, when a seek moved it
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

RegularFile::Status PageFileReply::OpenFile(QFile& file, const QString& path)
{
    const RegularFile::Status status =
        RegularFile::open(file, path, QIODevice::ReadOnly, RegularFile::OwnLinks);
    if (status != RegularFile::Ok || file.size() <= kMaxBytes) return status;
    file.close();
    return RegularFile::TooLarge;
}

// With a piece of room taken: opens the file the first time, then reads its
// next piece and tells the reply.
void PageFileReply::readPiece(const std::shared_ptr<State>& state)
{
    qint64 left = 0;
    qint64 skipTo = -1;
    {
        QMutexLocker lock(&state->mutex);
        if (state->closed) {
            state->reading = false;
            lock.unlock();
            release(PageFileReply::kPieceBytes);
            return;
        }
        left = state->left;
        skipTo = std::exchange(state->skipTo, -1);
    }
    const bool first = !state->started;
    bool ok = true;
    if (first) {
        ok = OpenFile(state->file, state->path) == RegularFile::Ok;
        left = ok ? state->file.size() : 0;
    } else if (skipTo >= 0) {
        ok = state->file.seek(skipTo);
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
    if (first) state->size = state->end = left;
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
            reply, [reply, type, ok] { emit reply->opened(ok ? type : QByteArray()); },
            Qt::QueuedConnection);
    else
        emit reply->readyRead();
}

void PageFileReply::start(QWebEngineUrlRequestJob* job, const QString& path)
{
    QByteArray range;  // null: none asked for
    const QMap<QByteArray, QByteArray> headers = job->requestHeaders();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        if (it.key().compare("range", Qt::CaseInsensitive) == 0) range = it.value();
    auto* reply = new PageFileReply(path);
    // The engine reads the reply on a thread of its own until the job goes.
    connect(job, &QObject::destroyed, reply, &QObject::deleteLater);
    connect(reply, &PageFileReply::opened, job, [job, reply, range](const QByteArray& type) {
        if (type.isEmpty())
            // What the engine made of a missing file before.
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        else if (range.isNull())
            job->reply(type, reply);
        else if (const qint64 end = rangeEnd(range, reply->size()); end < 0)
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
        else {
            // The engine reads on past a range's end once the range came
            // in more than one read.
            reply->endAt(end);
            job->reply(type, reply);
        }
    });
}

qint64 PageFileReply::rangeEnd(const QByteArray& range, qint64 size)
{
    // One range that starts within the file: the engine answers the last
    // bytes ("bytes=-N") with the file's first, and takes the whole program
    // down on a range that starts past its end.
    static const QRegularExpression form(QStringLiteral("^bytes=([0-9]{1,18})-([0-9]{0,18})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QByteArray compact = range;
    compact.replace(' ', "").replace('\t', "");
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(compact));
    if (!match.hasMatch()) return -1;
    const qint64 first = match.captured(1).toLongLong();
    const qint64 last =
        match.captured(2).isEmpty() ? size - 1 : qMin(size - 1, match.captured(2).toLongLong());
    return first < size && last >= first ? last + 1 : -1;
}

void PageFileReply::endAt(qint64 end)
{
    qint64 dropped = 0;
    {
        State& s = *m_state;
        QMutexLocker lock(&s.mutex);
        end = qBound(qint64(0), end, s.end);
        const qint64 readTo = s.end - s.left;  // the file's bytes before it are read
        if (readTo > end) {
            dropped = qMin(readTo - end, qint64(s.held.size()));
            s.held.chop(dropped);
        }
        s.left = qMax(qint64(0), end - readTo);
        s.end = end;
        if (s.left == 0) s.done = true;
    }
    release(dropped);
}

PageFileReply::PageFileReply(const QString& path, QObject* parent)
    : QIODevice(parent), m_state(std::make_shared<State>())
{
    m_state->reply = this;
    // The type by the name alone, as the engine tells it for a local file (a
    // page that starts as XHTML is still read as HTML); no character set, so
    // that a page's own declaration, or else the view's default, decides as
    // before. A name that tells nothing leaves it to the content.
    static const QMimeDatabase types;
    const QMimeType mime = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    m_state->path = path;
    if (!mime.isDefault()) m_state->type = mime.name().toLatin1();
    m_state->reading = true;
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    requestPiece(m_state);
}

PageFileReply::~PageFileReply()
{
    close();
    QMutexLocker lock(&m_state->mutex);
    m_state->reply = nullptr;
}

bool PageFileReply::atEnd() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->done && !m_state->failed && m_state->held.isEmpty();
}

qint64 PageFileReply::bytesAvailable() const
{
    // Unbuffered: the device itself holds nothing more.
    QMutexLocker lock(&m_state->mutex);
    return m_state->held.size();
}

bool PageFileReply::seek(qint64 pos)
{
    if (pos == QIODevice::pos()) return true;
    State& s = *m_state;
    QMutexLocker lock(&s.mutex);
    if (pos < 0 || pos > s.end || !s.started || s.closed) return false;
    const qint64 heldFrom = s.end - s.left - s.held.size();
    qint64 dropped = 0;
    if (pos >= heldFrom && pos <= heldFrom + s.held.size()) {
        dropped = pos - heldFrom;
        s.held.remove(0, dropped);
    } else if (!s.reading && !s.done) {
        // The file is open and no piece is on its way: the next starts there.
        dropped = s.held.size();
        s.held.clear();
        s.skipTo = pos;
        s.left = s.end - pos;
    } else {
        // Other bytes than those asked for would be taken for them: the
        // request fails instead.
        dropped = s.held.size();
        s.held.clear();
        s.done = s.failed = true;
        lock.unlock();
        release(dropped);
        return false;
    }
    const bool next = !s.done && !s.reading && s.held.size() < kPieceBytes;
    if (next) s.reading = true;
    lock.unlock();
    release(dropped);
    if (next) requestPiece(m_state);
    return QIODevice::seek(pos);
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
