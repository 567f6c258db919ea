#pragma once

#include <QIODevice>
#include <memory>

#include "platform/base/RegularFile.h"

class QFile;
class QWebEngineUrlRequestJob;

// A page file on its way to the web engine, read off the interface thread:
// opened on a reading thread (OpenFile), then handed to the engine, which
// reads it on a thread of its own as the pieces come. Each file holds at most
// two pieces of kPieceBytes at once, and all files together at most
// kHeldBytes; a piece is read only when the engine has taken the one before.
// A file that cannot be read so is the engine's missing file.
class PageFileReply : public QIODevice {
    Q_OBJECT
public:
    // Far above any page, style sheet or picture of the data folder (the
    // largest, a picture, is some 350 KB; a generated page of a full course a
    // few hundred KB), and a bound on what one page can make the engine hold.
    static constexpr qint64 kMaxBytes = qint64(8) << 20;
    static constexpr qint64 kPieceBytes = qint64(64) << 10;
    static constexpr qint64 kHeldBytes = qint64(4) << 20;

    // Opens path as a page file is served: a regular file of at most
    // kMaxBytes with one link, reached through no link another user owns.
    // The status otherwise, errno telling a failed one's reason. Whoever asks
    // whether a page can be shown asks this.
    static RegularFile::Status OpenFile(QFile& file, const QString& path);

    // Answers job with the file at path, or fails it as missing; on the
    // interface thread. The reply goes with the job. A request for a range
    // gets the range (rangeEnd), or fails.
    static void start(QWebEngineUrlRequestJob* job, const QString& path);
    // Where the range a request's Range header names in a file of size bytes
    // ends (past its last byte), when the engine answers it with that range
    // read from the reply: one range, "bytes=first-[last]", that starts
    // within the file; -1 for any other.
    static qint64 rangeEnd(const QByteArray& range, qint64 size);

    // Starts reading the file at path; opened tells how the open went.
    explicit PageFileReply(const QString& path, QObject* parent = nullptr);
    ~PageFileReply() override;

    // Nothing of the file from end on is handed over (the end of a range).
    void endAt(qint64 end);

    // Read as a file of known size: the engine takes a sequential device that
    // has nothing at the moment for one at its end. A seek (a range asked
    // for) drops what is held before it, or reads again from there.
    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override;
    bool atEnd() const override;
    // What is held, read and not yet taken.
    qint64 bytesAvailable() const override;
    qint64 size() const override;
    void close() override;

    struct State;
    // On a reading thread: the file's next piece, the open first.
    static void readPiece(const std::shared_ptr<State>& state);

signals:
    // Once, on the reply's thread, when the file was opened and its first
    // piece read: its type, or none when it cannot be read as a page file.
    void opened(const QByteArray& type);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<State> m_state;
};
