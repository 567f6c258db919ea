#pragma once

#include <QString>
#include <memory>
#include <vector>

class LockHolder;

// Another program holding every read mark of a database's shared memory
// (bytes 123-127 of its `-shm`), as one copying the log back or recovering
// it holds them: no read is let in while the object lives.
class ReadMarksHeld {
public:
    explicit ReadMarksHeld(const QString& database);
    ~ReadMarksHeld();
    ReadMarksHeld(const ReadMarksHeld&) = delete;
    ReadMarksHeld& operator=(const ReadMarksHeld&) = delete;

    bool held() const;

private:
    std::vector<std::unique_ptr<LockHolder>> m_marks;
};
