#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>

// The marks by which a progress text file of the data folder (`.tm.st`,
// `.test.st`, `.video.st`, named here by the file's name) carries the states
// the database lacks, and the note `.pending.st` of the files that carry
// such states, newer than the database.
//
// A text file written for a database begins with "<changedonly:1>" and marks
// each record whose state the database lacks "<changed:1>": only those are
// taken over the database's rows, whose other states may be newer (another
// learner's run may have written them since). Each marked state also names
// the change it is, "<change:ID>" (the run that made it and its number
// there; an older program reads past it, and writes none), so that another
// run tells a change it has not seen from one it has by the change, not by
// the line's text: a state that comes back to one seen before (finished,
// started, finished again) is a new change. A run that took over another's
// change writes it on under that change's name.
//
// Several learners' runs of one folder may read and write these files at
// once. Each reading of the note with the text file that goes with it, and
// each rewrite of a text file with the note, is done inside a Section: under
// a lock on `.pending.lock` (flock), so that no run drops the note while
// another writes a change the note must name. A run waits for another's
// lock a bounded time only (kLockWaitMs), and goes on without it then.
class CProgressMarks {
public:
    CProgressMarks() = delete;

    // While one lives, no other run of the program that keeps to the lock
    // reads or writes the note or the text files. Sections nest.
    class Section {
    public:
        Section();
        ~Section();
        Section(const Section&) = delete;
        Section& operator=(const Section&) = delete;
    };
    // How long a Section waits for another run's lock.
    static constexpr int kLockWaitMs = 2000;

    // How a text file is taken at a load: as the progress itself (no
    // database), over the rows the database gave (a file newer than it: a
    // value that differs marks its record changed, so that the next save
    // stores it), or in place of rows the database refused. A file newer
    // than the database keeps the records it marks marked as changed, to be
    // written to it later. While the program runs, the changes another run
    // marked since this run last read the file (OthersChanges) are taken
    // over the run's own unchanged records, as over the database's.
    enum class Load { AsStore, OverDatabase, InPlaceOfDatabase, OthersChanges };
    // Takes one line of a text file, and whether its record is to be marked
    // changed.
    using Apply = std::function<void(QByteArrayView line, bool changed)>;
    // Folds a text file into the run's records: hands each line that counts
    // for the load to apply, under the lock. Over the database, a file the
    // note does not name holds nothing newer: its marks are only read, as
    // seen (landed). A load other than OthersChanges starts what the run has
    // seen of the file afresh.
    static void Fold(const QString& name, Load load, const Apply& apply);
    // Whether another run marked a change in the file since this run last
    // read or wrote it.
    static bool OthersChanged(const QString& name);

    // Whether the note names the file as newer than the database.
    static bool IsPending(const QString& name);

    // One record of a kind, as its line holds it (without marks), and
    // whether the database lacks its state.
    struct Record {
        QByteArray body;
        bool changed = false;
    };
    // A kind's text, every record a line: with the records the database
    // lacks marked, each with its change (a state this run has not written
    // or read before is a new change of this run's), and the mark that only
    // those count (unless none is and the note does not name the file); or,
    // unmarked, as a plain store.
    static QByteArray Text(const QString& name, const QList<Record>& records, bool marked);
    // A marked text has been written to its file: the note names the file
    // when the text marks any change, and the run has seen its changes.
    // False, with the reason, when the note cannot be written.
    static bool Written(const QString& name, const QByteArray& text, QString* pReason);
    // A save of the kind has landed in the database: the note no longer
    // names the file, unless another run marked a change there since this
    // run read it (the next save, or the next run, takes it over).
    static void Landed(const QString& name);

    // Test hooks: another wait for the lock (0: kLockWaitMs), and the
    // moments another run may act at: this run finds the lock held and
    // starts to wait; this run, having read the marks of a landed kind,
    // is about to drop it from the note.
    static void SetLockWait(int msecs);
    enum class Moment { LockBusy, BeforeNoteDrop };
    static void setHook(std::function<void(Moment)> hook);
    static void reach(Moment moment);

private:
    // Hands each line of a text file that counts for the load to apply.
    static void Read(const QString& name, Load load, const Apply& apply);
};
