#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class CDbRow;
class SqliteFolder;
class QSqlQuery;
class QTimer;

// The progress database: one SQLite file, `oprecord.db` in the app folder.
//
// Statements take their values as bound parameters: each `?` of the text takes
// the next value of the list, in order, so no value can change what a
// statement does. Texts, numbers, NULL (a null QVariant) and bytes may be
// bound. Numbers may also stand in the text itself.
//
//     db.Execute(u"insert into tb_op_tm_detail(f_userid,f_sessionid,f_opid,f_id,"
//                "f_fmindex,f_method) values(?,?,?,?,?,?)"_s,
//                {userId, sessionId, opId, tmid, frame, method});
//
//     db.Read(u"select * from tb_op_tm where f_sessionid = ?"_s, {sessionId},
//             [&](const CDbRow& row) { total += row.Int(u"f_jifen"_s); });
//
// A failed statement is written to the trace log with its values and reported
// to the caller; the learner sees nothing. A failed read ends that read, and
// the learner is told once a run why the database could not be read.
//
// No statement waits for a lock another program holds (the connection lives
// on the interface thread): it fails at once as busy. A record of what the
// learner did (Record) is then kept and written once the lock goes. Only the
// app database's open and a close with records kept wait for such a lock,
// kLockWaitMs at most.
class CProgressDb {
public:
    // A connection to the file at path; nothing is opened yet.
    explicit CProgressDb(const QString& path);
    ~CProgressDb();
    CProgressDb(const CProgressDb&) = delete;
    CProgressDb& operator=(const CProgressDb&) = delete;

    // The app folder's progress database, opened and ready, or null. When
    // `oprecord.db` is missing, the shipped empty database `dat/tmdb/0001.dat`
    // becomes it if that is an SQLite file, else an empty one is created. A
    // file that cannot be used leaves a trace entry. A database another
    // program holds even for reading is waited for (kLockWaitMs, tried again
    // at growing intervals, as SQLite's busy timeout waits at a statement);
    // one still held then is kept open all the same: its reads fail as
    // refused (Read: told once a run, with that reason), and its records are
    // kept until it lets go.
    static CProgressDb* OpenAppDatabase();
    // How long the open, and the close with records kept, wait for another
    // program's lock.
    static constexpr int kLockWaitMs = 2000;
    // Test hook: another time for that wait (0: the program's own), and
    // what is done at each pause of it.
    static void SetLockWait(int msecs, std::function<void()> onPause = {});

    // What Open does with a database another program holds even for reading.
    enum WhenHeld {
        FailWhenHeld,  // fails (HeldByAnother tells why)
        KeepWhenHeld   // keeps the connection, as one whose reads it refuses
    };
    // Opens the file, checks with a first query that it is a database, makes
    // sure every progress table exists and that it can be written (a real
    // write: a read-only file or folder and a full disk fail it; one that
    // another program is writing for the moment counts as written). The file
    // keeps a write-ahead log (`-wal` and `-shm` beside it while open), so a
    // commit does not wait for the disk; a power cut may lose the commits
    // since the last checkpoint, never the database. False (see LastError)
    // when the file cannot be used; the connection is then closed again.
    bool Open(WhenHeld whenHeld = FailWhenHeld);
    // Whether the last failure was a lock another program holds.
    bool HeldByAnother() const;
    // Opens the file for reading only, for a database that Open could not
    // write (a read-only file or disk, a full disk): true when every progress
    // table can be read. A file in WAL mode that cannot take its `-shm` beside
    // it (on a read-only or a full disk) is read as a file nothing changes,
    // but only when no other program holds it and no `-wal` or `-journal` with
    // content lies beside it, so that no commit is left unread. Every write
    // then fails; LastError and LastReason say why it cannot be written.
    bool OpenReadOnly();
    // Closes the connection once the kept records are written where they can
    // be (another program's lock waited for, as at the open); those that
    // cannot are lost, traced, and the learner told (CSaveFailure).
    void Close();
    bool IsOpen() const { return m_db.isOpen(); }
    // Open for reading only (OpenReadOnly).
    bool IsReadOnly() const { return IsOpen() && m_bReadOnly; }
    const QString& Path() const { return m_strPath; }
    const QString& LastError() const { return m_strError; }
    // The last failure in the learner's words (a full disk, a read-only
    // file), else the database's own text.
    const QString& LastReason() const { return m_strReason; }

    // Runs one statement that returns no rows. True when it succeeded.
    bool Execute(const QString& sql, const QVariantList& values = {});

    // What a record is: what the learner did (counted when it is lost), or
    // the program's own (the instance record, a random paper's questions).
    enum RecordKind { Activity, Bookkeeping };
    // Runs one statement that records what the learner did, or the program's
    // own bookkeeping (nothing reads its result back at once), as Execute
    // does; but while another program holds the database for writing, it is
    // kept, after those kept before it, and run once the database takes it:
    // before the next record or read, every second, at the close. True when
    // it ran or is kept.
    bool Record(const QString& sql, const QVariantList& values = {}, RecordKind kind = Activity);
    // Records kept at most; one more is lost as a failed statement is.
    static constexpr qsizetype kMaxKept = 10000;

    // Runs a query and hands its rows, first to last, to row. Any error
    // (preparing, stepping, a column the row lacks: another program holding
    // the database, too) ends the read, is traced and told once a run, with
    // the file and the reason (CSaveFailure::ReportUnread); rows handed on
    // before it stay handled. True when every row was read.
    bool Read(const QString& sql, const QVariantList& values,
              const std::function<void(const CDbRow&)>& row);

    // What a read without a database does: the trace entry and the message.
    // Returns false.
    static bool ReadFailed(const QString& sql, const QVariantList& values, const QString& error);
    // The error text of a read without a database.
    static QString NotOpenText();

    // The kinds of progress (named by their text files) whose rows this
    // connection could not read when they were loaded (CProgressStore).
    const QSet<QString>& Unread() const { return m_unread; }
    void SetUnread(const QString& kind, bool unread);

    // Statements between Begin and Commit land together or not at all.
    bool Begin();
    bool Commit();
    void Rollback();

    // The statement with its values written in, for the trace log: texts
    // quoted with inner quotes doubled, bytes as X'..', NULL as NULL.
    static QString Render(const QString& sql, const QVariantList& values);

    // The statements that create the progress tables, columns in the order the
    // program's statements name them.
    static const QStringList& Schema();

private:
    // The database's name for SQLite, in the folder the walk to it opened
    // (held in m_pFolder); empty, failed, when a link on the way is another
    // user's, or when the file or one SQLite keeps beside it is no regular
    // file, has a second hard link or is another user's (SqliteFolder).
    QString PathToOpen();
    // Right after SQLite's open: false, failed and closed, unless SQLite opened
    // the file the walk found and its name still leads to it.
    bool CheckOpenedFile();
    bool Fail(const QString& error);
    bool Fail(const QSqlError& error);
    void SetError(const QSqlError& error);
    // Switches the file to a write-ahead log synced at checkpoints, where it
    // can take one.
    void UseWriteAheadLog(QSqlQuery& query);
    // One read-only opening: of the path, or of the file as immutable.
    bool OpenForReading(bool bImmutable);
    // Runs a statement; false with the error set when it failed.
    bool Run(const QString& sql, const QVariantList& values);
    void Keep(const QString& sql, const QVariantList& values, RecordKind kind);
    // Writes the kept records in order, up to one the database still refuses
    // as busy; never inside a transaction, whose end would decide for them.
    void WriteKept();
    // What is still kept at the close: traced, and the learner's told.
    void LoseKept();

    QString m_strPath;
    QString m_strConnection;
    QSqlDatabase m_db;
    std::unique_ptr<SqliteFolder> m_pFolder;
    QString m_strError;
    QString m_strReason;
    int m_nErrorCode = 0;  // SQLite's primary result code of the last failure
    bool m_bReadOnly = false;
    bool m_bTransaction = false;  // between Begin and its Commit or Rollback
    struct Statement {
        QString sql;
        QVariantList values;
        RecordKind kind;
    };
    QList<Statement> m_kept;  // records for a database another program holds
    qsizetype m_nLost = 0;    // activity records past kMaxKept
    std::unique_ptr<QTimer> m_pRetry;
    QSet<QString> m_unread;
};
