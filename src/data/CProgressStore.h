#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <utility>

class CTM;

// Loads and saves the learner's progress: in the progress database when it is
// open (Globals::m_pConnection), otherwise in the text files `.tm.st`,
// `.test.st` and `.video.st` of the data folder.
//
// The database savers write only what the has-row and changed marks ask for,
// and move a mark only once its row is stored, so a failed write is retried at
// the next save. The text savers rewrite their file whole and atomically. With
// no subject loaded nothing is saved, so stored progress is never emptied.
//
// When the database does not take a save (a full disk, say, or a database
// that could be opened for reading only), or a run could not open the
// database that stands there (another learner's, in a shared folder), the
// whole state of that kind goes to its text file instead, the records the
// database lacks marked, and the data folder notes in `.pending.st` that the
// file is newer than the database; a later run with the database reads the
// marked records over the rows it loaded (the later state wins), marks what
// differs as changed, and drops the note once a save of that kind has landed
// and nothing new is marked there. Another learner's run may write the same
// files meanwhile: before a text file is rewritten, and before a whole save,
// what another run marked there since this run read it is taken over (a
// record this run changed itself keeps its own state); the runs take turns
// at the files and the note (CProgressMarks). When the progress
// cannot be kept anywhere the learner is told (CSaveFailure). Each saver
// answers whether the progress was kept.
class CProgressStore {
public:
    CProgressStore() = delete;

    static void LoadTMStatus();
    static bool SaveTMStatus();
    // The stored state of one question (database only): inserts its row when
    // it has none (unless one stands by now, another run's), and updates it
    // when its state changed; the has-row and changed marks follow. False when a statement failed
    // or no database is open.
    static bool SaveTMRow(CTM& tm);
    // Keeps one question's state now, as it changes: its row in the database
    // (the whole `.tm.st` when the database does not take it), or without a
    // database the whole `.tm.st`.
    static bool SaveTMState(CTM& tm);

    // Hands every stored (frame, method) pair of a question, 1-based, to apply;
    // rows of any subject and user count, and nothing is checked against the
    // script. Database only.
    static void LoadMethodStatus(int nTmid,
                                 const std::function<void(int nFrame, int nMethod)>& apply);
    // Stores used (frame, method) pairs of a question not stored before, in the
    // database or, without one, in `.method.st`; returns the pairs stored.
    static QList<std::pair<int, int>> SaveMethodStatus(int nTmid,
                                                       const QList<std::pair<int, int>>& unstored);

    // Papers and videos: only the current subject's are loaded, every subject's
    // are saved. Random papers live for one run: their results are not saved.
    static void LoadTestStatus();
    static bool SaveTestStatus();
    static void LoadVideoStatus();
    static bool SaveVideoStatus();

    // A stored last-change time. Older files and databases kept only the low 32
    // bits, which turn negative after January 2038; both forms are accepted.
    static qint64 LastChangeFromStore(qint64 stored);

    // The newest version recorded in tb_localversion (0 when none), and the
    // updater's own ("autoupdate.exe") when asked for.
    static int LoadLocalVersion(int* pUpdaterVersion = nullptr);

    // The user id every progress row carries.
    static QString UserID();
};
