#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <memory>

struct MediumFile;

// A medium's file as the media read it: through a source element of the
// program's own, which reads a copy of the descriptor of the regular file the
// medium was opened on (never its name), and reads nothing until its build has
// handed the medium to its player (Open). A file written over since the
// source was made is read no further: its reads fail.
//
// Why it waits: a player that is handed a medium seeks it to its start at
// once, up to the end it knows at that moment. Once the media have linked
// their streams (a busy machine lets their threads get that far before the
// player's), a medium that tells no length yet (an MP3 with no header of its
// length) gets an end of 0 and ends at once, having played nothing. With
// nothing read, nothing is linked yet, and that seek does nothing.
class MediaSource {
public:
    // For the regular file open for reading on fd.
    explicit MediaSource(int fd);
    ~MediaSource();
    MediaSource(const MediaSource&) = delete;
    MediaSource& operator=(const MediaSource&) = delete;

    // Whether the media can be given it; else why not.
    bool ok() const { return m_strError.isEmpty(); }
    const QString& error() const { return m_strError; }

    // The address that names it to the media.
    QUrl Address() const;
    // The media may read it from now on.
    void Open();
    // The medium's own threads, by thread id: those that have read it (or
    // wait to), and the streaming threads of the pipeline it is in (queues,
    // decoders, sinks), each from its start. Its decoders start no threads of
    // their own: they decode in those.
    QList<qint64> Threads() const;
    // How many buffers (or gaps in its sound track, which it plays as
    // silence) have reached a sound output of that pipeline, and whether one
    // has been told its stream's end since it was last flushed.
    quint64 SoundFed() const;
    bool SoundEnded() const;
    // The medium's time (ms) of the last sound (or gap) fed to a sound
    // output, -1 before any since its last flush.
    qint64 SoundFedAtMs() const;
    // The threads that have fed a sound output, and whether sound waits in
    // front of it (in the queue it is fed from): a sound output that takes
    // none of it while those threads are idle waits for its sound server.
    QList<qint64> SoundFeeders() const;
    bool SoundWaiting() const;

private:
    std::shared_ptr<MediumFile> m_file;  // shared with the elements reading it
    quint64 m_nId = 0;
    QString m_strError;
};
