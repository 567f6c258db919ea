#pragma once

#include <QtGlobal>

// Where the learner was as a step of a player began: how often what the
// player holds had changed (the player's own count, moved as it opens or
// leaves a section or a question) and how many pages the main window had
// shown. A message box runs the event loop, and a click it takes as it closes
// may change either. After every box a step goes on only while StillWanted
// holds: nothing is done for a section, a question or a page the learner has
// left.
class CStepMark {
public:
    // Marks now; changes is the player's count, read again by the checks.
    explicit CStepMark(const quint64& changes);

    bool StillWanted() const { return Unchanged() && PageStands(); }
    // The player's count has not moved since.
    bool Unchanged() const { return m_changes == m_nChanges; }
    // No page has been shown since.
    bool PageStands() const;

private:
    static quint64 Pages();

    const quint64& m_changes;
    const quint64 m_nChanges;
    const quint64 m_nPages;
};
