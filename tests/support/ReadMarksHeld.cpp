/*
 * Takes a write lock on five single bytes through one LockHolder each.
 */
#include "ReadMarksHeld.h"

#include <algorithm>

#include "LockHolder.h"

using namespace Qt::StringLiterals;

ReadMarksHeld::ReadMarksHeld(const QString& database)
{
    for (off_t byte = 123; byte <= 127; ++byte)
        m_marks.push_back(std::make_unique<LockHolder>(database + u"-shm"_s, byte,
                                                       LockHolder::Write, LockHolder::ThisUser));
}

// Defined here because the header only declares LockHolder, and unique_ptr needs the full type to
// delete it.
ReadMarksHeld::~ReadMarksHeld() = default;

bool ReadMarksHeld::held() const
{
    return std::all_of(m_marks.cbegin(), m_marks.cend(),
                       [](const auto& mark) { return mark->error() == 0; });
}
