#pragma once

#include <QIODevice>
#include <QPointer>
#include <memory>

class QWebEngineUrlRequestJob;

// A page file on its way to the web engine, read off the interface thread:
// opened on a reading thread (as a regular file of at most kMaxBytes, through
// no link another user owns), then handed to the engine, which reads it on a
// thread of its own as the pieces come. Each file holds at most two pieces
// of kPieceBytes at once, and all files together at most kHeldBytes; a piece
// is read only when the engine has taken the one before. A file that cannot
// be read so is the engine's missing file.
class PageFileReply : public QIODevice {
    Q_OBJECT
public:
    // Far above any page, style sheet or picture of the data folder (the
    // largest, a picture, is some 350 KB; a generated page of a full course a
    // few hundred KB), and a bound on what one page can make the engine hold.
    static constexpr qint64 kMaxBytes = qint64(8) << 20;
    static constexpr qint64 kPieceBytes = qint64(64) << 10;
    static constexpr qint64 kHeldBytes = qint64(4) << 20;

    // Answers job with the file at path, or fails it as missing; on the
    // interface thread. The reply goes with the job.
    static void start(QWebEngineUrlRequestJob* job, const QString& path);

    ~PageFileReply() override;

    // Read as a file of known size, from its start: the engine takes a
    // sequential device that has nothing at the moment for one at its end.
    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override { return pos == QIODevice::pos(); }
    bool atEnd() const override;
    qint64 bytesAvailable() const override;
    qint64 size() const override;
    void close() override;

    struct State;
    // On a reading thread: the file's next piece, the open first.
    static void readPiece(const std::shared_ptr<State>& state);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    explicit PageFileReply(QWebEngineUrlRequestJob* job);

    void opened(const QByteArray& type);

    QPointer<QWebEngineUrlRequestJob> m_job;
    std::shared_ptr<State> m_state;
};
