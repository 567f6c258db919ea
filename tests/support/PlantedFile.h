#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <functional>

// What a learner with write access to the app folder can put where the program
// reads or writes a file: a FIFO, a folder, a link to a device that never
// ends, a socket, a file far larger than any the program writes.
class PlantedFile {
public:
    enum Kind { Fifo, Folder, EndlessDevice, Socket, Huge };

    // Replaces whatever is at path (folders on the way are made). Huge: a
    // sparse file of bytes, which costs no disk.
    static bool Make(Kind kind, const QString& path, qint64 hugeBytes = qint64(100) << 20);
    static const char* Name(Kind kind);

    // Runs work on a thread of its own and answers whether it returned within
    // msecs. One that waits in the open of a FIFO of fifos is then let go (the
    // other end opened and closed) so that the test can go on and fail; one
    // that reads a device for ever is ended by LimitMemory.
    static bool ReturnsWithin(const std::function<void()>& work, const QStringList& fifos,
                              int msecs = 5000);
    // The same for work that must run on the calling thread (windows): a
    // watchdog thread lets go of the FIFOs once msecs have passed.
    static bool ReturnsHereWithin(const std::function<void()>& work, const QStringList& fifos,
                                  int msecs = 5000);
    // Caps this process's address space, so that a read that never ends fails
    // at once instead of taking the machine's memory.
    static void LimitMemory(qint64 bytes = qint64(4) << 30);
};

// Declared once here: test sources of a folder are compiled together.
Q_DECLARE_METATYPE(PlantedFile::Kind)
