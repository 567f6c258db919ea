#include "CProgressDb.h"

#include <unistd.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "CDbRow.h"
#include "CSaveFailure.h"
#include "Globals.h"
#include "SqliteFolder.h"
#include "platform/base/AppPaths.h"
#include "platform/base/MsgBox.h"
#include "platform/base/RegularFile.h"
#include "platform/base/TextFile.h"
#include "platform/base/WriteTarget.h"

using namespace Qt::StringLiterals;

namespace {

std::atomic<int> g_connections{0};

QString errorText(const QSqlError& error)
{
    const QString text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}

// SQLite's primary result code of a failure, 0 when it has none.
int errorCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok ? code : 0;
}

constexpr int kBusy = 5;       // SQLITE_BUSY
constexpr int kLocked = 6;     // SQLITE_LOCKED
constexpr int kReadOnly = 8;   // SQLITE_READONLY
constexpr int kCantOpen = 14;  // SQLITE_CANTOPEN
constexpr int kProtocol = 15;  // SQLITE_PROTOCOL: a lock of the log still held after retries

// How often kept records are tried again.
constexpr int kRetryMs = 1000;

// The longest pause between two tries while another program holds the
// database, and the wait a test set (0: CProgressDb::kLockWaitMs).
constexpr int kLockPauseMs = 100;
int g_lockWaitMs = 0;
std::function<void()> g_lockPauseHook;  // test hook

// Whether a failure is a lock another program holds.
bool heldByAnother(int code)
{
    return code == kBusy || code == kProtocol;
}

// Makes the attempt, and again at growing intervals while it fails because
// another program holds the database, up to the wait: what the last one
// answered.
bool retriedWhileHeld(const CProgressDb& db, const std::function<bool()>& attempt)
{
    const QDeadlineTimer deadline(g_lockWaitMs > 0 ? g_lockWaitMs : CProgressDb::kLockWaitMs);
    for (int pause = 1;; pause = qMin(2 * pause, kLockPauseMs)) {
        if (attempt()) return true;
        const qint64 left = deadline.remainingTime();
        if (!db.HeldByAnother() || left == 0) return false;
        if (g_lockPauseHook) g_lockPauseHook();
        QThread::msleep(qMin<qint64>(pause, left));
    }
}

// The learner's words for the failures a learner can mend.
QString reasonText(const QSqlError& error)
{
    switch (errorCode(error)) {
    case kReadOnly:
        return u"数据库文件只读，不能写入"_s;
    case 13:  // SQLITE_FULL
        return u"磁盘空间不足"_s;
    case 10:  // SQLITE_IOERR
        return u"磁盘读写错误"_s;
    case kCantOpen:
        return u"无法打开或创建数据库文件"_s;
    case kBusy:
    case kProtocol:
        return u"数据库正被另一个程序使用"_s;
    case 11:  // SQLITE_CORRUPT
    case 26:  // SQLITE_NOTADB
        return u"数据库文件已损坏"_s;
    default:
        return errorText(error);
    }
}

// The progress tables and their columns, in the order the program's statements
// name them. Columns are integers unless marked: ":text" (compared without
// case, as the old database did), ":time" (local time "YYYY-MM-DD hh:mm:ss")
// or ":bytes".
constexpr std::pair<const char*, const char*> kTables[] = {
    {"tb_st_tm", "f_userid:text f_kmid f_zjid f_zsdid f_id f_status"},
    {"tb_st_tmmethod", "f_userid:text f_kmid f_id f_fmindex f_method"},
    {"tb_st_test", "f_userid:text f_kmid f_id f_lastchange f_timeused f_score"},
    {"tb_st_video",
     "f_userid:text f_kmid f_zjid f_zsdid f_filename:text f_lastchange f_timeused "
     "f_startpos f_endpos f_status"},
    {"tb_op_login", "f_sessionid:text f_kmid f_userid:text f_start:time f_end:time f_jifen"},
    {"tb_op_tm",
     "f_userid:text f_sessionid:text f_opid:text f_kmid f_zjid f_zsdid f_id f_start:time "
     "f_end:time f_jifen f_result"},
    {"tb_op_tm_detail", "f_userid:text f_sessionid:text f_opid:text f_id f_fmindex f_method"},
    {"tb_op_test",
     "f_sessionid:text f_opid:text f_kmid f_userid:text f_id f_start:time f_end:time f_score "
     "f_jifen"},
    {"tb_op_video",
     "f_userid:text f_sessionid:text f_opid:text f_kmid f_zjid f_zsdid f_filename:text "
     "f_startpos f_endpos f_start:time f_end:time f_jifen f_result f_desc:text"},
    {"tb_randomtest", "f_kmid f_testid f_tmindex f_tmid f_jifen"},
    {"tb_rawdata", "f_id f_data:bytes"},
    {"tb_localversion", "f_filename:text f_path:text f_version"},
};

bool isSqliteFile(const QString& path)
{
    QFile file;
    return RegularFile::open(file, path) == RegularFile::Ok &&
           file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// A null text is stored as an empty one, so that a row written with it can be
// found and deleted again by the same value.
QVariant bindable(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString && value.toString().isNull()) return QString(u""_s);
    return value;
}

bool prepare(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    if (!query.prepare(sql)) return false;
    for (const QVariant& value : values) query.addBindValue(bindable(value));
    return true;
}

QString literal(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return u"X'"_s + QString::fromLatin1(value.toByteArray().toHex()) + u'\'';
    case QMetaType::Bool:
        return QString::number(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toString();
    default:
        return u'\'' + value.toString().replace(u'\'', u"''"_s) + u'\'';
    }
}

}  // namespace

CProgressDb::CProgressDb(const QString& path)
    : m_strPath(path), m_strConnection(u"progress-%1"_s.arg(++g_connections))
{
}

CProgressDb::~CProgressDb()
{
    Close();
}

CProgressDb* CProgressDb::OpenAppDatabase()
{
    const QString path = AppPaths::find(Globals::m_strAppDir, u"oprecord.db"_s);
    if (!QFileInfo::exists(path)) {
        const QString shipped = AppPaths::find(Globals::m_strAppDir, u"dat/tmdb/0001.dat"_s);
        // Never over a file that came meanwhile, nor through a link; the copy
        // is writable even when the shipped data is installed read-only.
        if (isSqliteFile(shipped)) TextFile::copyNew(shipped, path);
    }
    auto db = std::make_unique<CProgressDb>(path);
    // Another program may hold the database even for reading for a moment
    // (copying its log back, recovering one a crash left): the open is tried
    // again at growing intervals, up to kLockWaitMs, the run's start held
    // that long at most. Still held then, it is used all the same, as a database
    // whose reads it refuses: the learner is told at the first read, the
    // run's progress goes to the text files, and its records are kept until
    // the lock goes. A database it could neither read nor write would lose
    // them all.
    if (retriedWhileHeld(*db, [&] { return db->Open(); }) ||
        (db->HeldByAnother() && db->Open(KeepWhenHeld)))
        return db.release();
    const QString writeError = db->LastError();
    // Read but not written: the learner sees the stored progress, and the
    // run's progress goes to the text files, to be folded in by the next run
    // that can write the database.
    if (db->OpenReadOnly()) {
        Globals::WriteLog(path + u": "_s + writeError);
        Globals::WriteLog(
            u"数据库只能读取（%1）：本次的学习进度改存到文本文件"_s.arg(db->LastReason()));
        return db.release();
    }
    Globals::WriteLog(u"打开题库oprecord.mdb失败"_s);
    Globals::WriteLog(path + u": "_s + writeError);
    if (db->LastError() != writeError)
        Globals::WriteLog(path + u" (read-only): "_s + db->LastError());
    return nullptr;
}

void CProgressDb::SetLockWait(int msecs, std::function<void()> onPause)
{
    g_lockWaitMs = msecs;
    g_lockPauseHook = std::move(onPause);
}

bool CProgressDb::Open(WhenHeld whenHeld)
{
    Close();
    m_strError.clear();
    m_strReason.clear();
    m_nErrorCode = 0;
    m_bReadOnly = false;
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_strConnection);
    if (!m_db.isValid()) return Fail(u"the SQLite driver of Qt SQL is missing"_s);
    const QString name = PathToOpen();
    if (name.isEmpty()) return false;
    m_db.setDatabaseName(name);
    // Never waits for another program's lock (Qt's default is to wait 5 s).
    m_db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=0;QSQLITE_OPEN_URI"_s);
    if (!m_db.open()) return Fail(m_db.lastError());
    if (!CheckOpenedFile()) return false;

    // SQLite opens any file; the first query tells whether it is a database.
    // It also opens a file it cannot write read-only and says so only at the
    // first change, when the run's progress would be lost: rewriting the
    // header's user version is a real write with a journal, so a read-only
    // file or folder and a full disk fail it here. Queries end before a
    // failure closes the connection.
    QSqlError failed;
    int version = 0;
    bool busy = false;    // the tables are there, and only the write waits for another
    bool unread = false;  // another program holds it even for reading, and it is kept
    {
        QSqlQuery query(m_db);
        if (!query.exec(u"SELECT count(*) FROM sqlite_master"_s) || !query.next()) {
            failed = query.lastError();
            unread = whenHeld == KeepWhenHeld && heldByAnother(errorCode(failed));
        }
        if (!failed.isValid()) UseWriteAheadLog(query);
        for (const QString& create : Schema())
            if (!failed.isValid() && !query.exec(create)) failed = query.lastError();
        if (!failed.isValid() && query.exec(u"PRAGMA user_version"_s) && query.next())
            version = query.value(0).toInt();
        if (!failed.isValid() && !query.exec(u"PRAGMA user_version = %1"_s.arg(version))) {
            failed = query.lastError();
            busy = heldByAnother(errorCode(failed));
        }
    }
    if (unread) {
        // Its tables are not checked, nor made: a database another program
        // uses is one a run of the program made. Each read is refused while
        // it holds it, and tells the learner why.
        Globals::WriteLog(m_strPath + u": "_s + errorText(failed) +
                          u"：另一个程序正占用数据库，读取与写入待其放开后进行"_s);
        return true;
    }
    if (busy) {
        // Another program writes it for the moment: the run's records are
        // kept until it lets go, and the states go to the text files meanwhile.
        Globals::WriteLog(m_strPath + u": "_s + errorText(failed) +
                          u"：另一个程序正在写入数据库，学习记录待其写完后写入"_s);
        return true;
    }
    return !failed.isValid() || Fail(failed);
}

void CProgressDb::UseWriteAheadLog(QSqlQuery& query)
{
    // A click's progress row must not wait for the disk. With a write-ahead
    // log a commit appends to the log, and with synchronous=NORMAL the log is
    // synced only when it is copied back into the database (a checkpoint):
    // a power cut can lose the last commits since then, never corrupt the
    // file, and a killed process loses nothing committed. A file that cannot
    // take the log (read-only, a file system without shared memory) keeps
    // its rollback journal with every commit synced; whether it can be
    // written at all is the write check's to find.
    const bool wal = query.exec(u"PRAGMA journal_mode = WAL"_s) && query.next() &&
                     query.value(0).toString().compare(u"wal"_s, Qt::CaseInsensitive) == 0;
    query.finish();
    if (wal) query.exec(u"PRAGMA synchronous = NORMAL"_s);
}

bool CProgressDb::OpenReadOnly()
{
    // Why it could not be written, kept for the savers' messages.
    const QString error = m_strError, reason = m_strReason;
    const int code = m_nErrorCode;
    Close();
    // As immutable only when nothing else holds it and no commit waits in a
    // log or journal beside it, for a file that cannot take its -shm (on a
    // read-only or a full disk).
    const auto logged = [this](const char* suffix) {
        return QFileInfo(m_strPath + QLatin1String(suffix)).size() > 0;
    };
    const bool ok =
        OpenForReading(false) || (!HeldByAnother() && m_nErrorCode != kLocked && !logged("-wal") &&
                                  !logged("-journal") && OpenForReading(true));
    if (!ok) return false;
    m_bReadOnly = true;
    m_strError = error;
    m_nErrorCode = code == kCantOpen || code == 0 ? kReadOnly : code;
    // The learner's words: what the system says of writing the file (a
    // read-only disk, no permission), else SQLite's (a full disk).
    errno = 0;
    if (::access(QFile::encodeName(m_strPath).constData(), W_OK) != 0 && errno != 0)
        m_strReason = TextFile::reasonText(errno);
    else
        m_strReason = m_nErrorCode == kReadOnly ? u"数据库文件只读，不能写入"_s : reason;
    return true;
}

bool CProgressDb::OpenForReading(bool bImmutable)
{
    Close();
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_strConnection);
    if (!m_db.isValid()) return Fail(u"the SQLite driver of Qt SQL is missing"_s);
    const QString name = PathToOpen();
    if (name.isEmpty()) return false;
    m_db.setDatabaseName(bImmutable ? m_pFolder->uri(u"immutable=1"_s) : name);
    m_db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0;QSQLITE_OPEN_URI"_s);
    if (!m_db.open()) return Fail(m_db.lastError());
    if (!CheckOpenedFile()) return false;
    // Every table the program reads must be there: none can be made now.
    QStringList missing;
    for (const auto& [table, columns] : kTables) missing << QString::fromLatin1(table);
    QSqlError failed;
    {
        QSqlQuery query(m_db);
        if (query.exec(u"SELECT name FROM sqlite_master WHERE type = 'table'"_s)) {
            while (query.next()) missing.removeAll(query.value(0).toString());
        }
        failed = query.lastError();
    }
    if (failed.isValid()) return Fail(failed);
    if (!missing.isEmpty()) return Fail(u"no such table: "_s + missing.join(u", "_s));
    return true;
}

QString CProgressDb::PathToOpen()
{
    // SQLite follows links to the database itself and opens it again by its
    // name: it is given the file in the folder the walk opened, walked as
    // every write is, so that it neither opens nor makes a file through a
    // link another user planted (nor, then, reads one: the file is theirs),
    // and opens nothing swapped in since.
    m_pFolder = std::make_unique<SqliteFolder>(m_strPath);
    if (const QString refused = m_pFolder->refused(); !refused.isEmpty()) {
        Fail(refused);
        return {};
    }
    if (const int errnum = m_pFolder->error(); errnum != 0) {
        Fail(u"%1 (%2)"_s.arg(m_strPath, QString::fromLocal8Bit(strerror(errnum))));
        m_strReason = TextFile::reasonText(errnum);
        m_nErrorCode = kCantOpen;
        return {};
    }
    SqliteFolder::reach(SqliteFolder::Moment::BeforeOpen);
    return m_pFolder->uri();
}

bool CProgressDb::CheckOpenedFile()
{
    if (m_pFolder && m_pFolder->holdsOpenedFile()) return true;
    const QString path = m_pFolder ? m_pFolder->path() : m_strPath;
    Fail(path + u": 打开时已被换成另一个文件，未使用"_s);
    m_strReason = TextFile::reasonText(EACCES);
    m_nErrorCode = kCantOpen;
    return false;
}

bool CProgressDb::Fail(const QSqlError& error)
{
    SetError(error);
    const QString text = m_strError, reason = m_strReason;
    const int code = m_nErrorCode;
    Fail(text);
    m_strReason = reason;
    m_nErrorCode = code;
    return false;
}

void CProgressDb::SetError(const QSqlError& error)
{
    m_strError = errorText(error);
    m_strReason = reasonText(error);
    m_nErrorCode = errorCode(error);
}

void CProgressDb::Close()
{
    if (!m_kept.isEmpty() || m_nLost > 0) {
        // Another run that ends at the same moment holds the database for its
        // own last save: waited for, as at the open.
        retriedWhileHeld(*this, [this] {
            WriteKept();
            return m_kept.isEmpty();
        });
        LoseKept();
    }
    m_pRetry.reset();
    m_bTransaction = false;
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_strConnection);
    }
    // Only once SQLite holds none of its files.
    m_pFolder.reset();
}

bool CProgressDb::Fail(const QString& error)
{
    m_strError = error.isEmpty() ? u"unknown database error"_s : error;
    m_strReason = m_strError;
    m_nErrorCode = 0;
    Close();
    return false;
}

bool CProgressDb::Run(const QString& sql, const QVariantList& values)
{
    if (!IsOpen()) {
        m_strError = m_strReason = u"the progress database is not open"_s;
        m_nErrorCode = 0;
        return false;
    }
    QSqlQuery query(m_db);
    if (prepare(query, sql, values) && query.exec()) return true;
    SetError(query.lastError());
    return false;
}

bool CProgressDb::HeldByAnother() const
{
    return heldByAnother(m_nErrorCode);
}

bool CProgressDb::Execute(const QString& sql, const QVariantList& values)
{
    if (Run(sql, values)) return true;
    Globals::WriteLog(u"SQL failed: "_s + Render(sql, values) + u" -- "_s + m_strError);
    return false;
}

bool CProgressDb::Record(const QString& sql, const QVariantList& values, RecordKind kind)
{
    WriteKept();
    // After those kept, so that they land in the order they were made.
    if (m_kept.isEmpty() && Run(sql, values)) return true;
    if (m_kept.isEmpty() && !HeldByAnother()) {
        Globals::WriteLog(u"SQL failed: "_s + Render(sql, values) + u" -- "_s + m_strError);
        return false;
    }
    Keep(sql, values, kind);
    return true;
}

void CProgressDb::Keep(const QString& sql, const QVariantList& values, RecordKind kind)
{
    if (m_kept.size() >= kMaxKept) {
        if (kind == Activity) ++m_nLost;
        Globals::WriteLog(u"SQL failed: "_s + Render(sql, values) + u" -- "_s + m_strError);
        return;
    }
    if (m_kept.isEmpty())
        Globals::WriteLog(m_strPath + u": "_s + m_strError +
                          u"：学习记录暂存，待另一个程序放开数据库后写入"_s);
    m_kept.append({sql, values, kind});
    if (!m_pRetry) {
        m_pRetry = std::make_unique<QTimer>();
        m_pRetry->setSingleShot(true);
        m_pRetry->setInterval(kRetryMs);
        QObject::connect(m_pRetry.get(), &QTimer::timeout, m_pRetry.get(), [this] { WriteKept(); });
    }
    m_pRetry->start();
}

void CProgressDb::WriteKept()
{
    if (m_kept.isEmpty() || m_bTransaction) return;
    qsizetype written = 0;
    while (!m_kept.isEmpty()) {
        const Statement& next = m_kept.first();
        if (Run(next.sql, next.values)) {
            ++written;
        } else if (HeldByAnother()) {
            m_pRetry->start();
            return;
        } else {
            // Lost as any failed statement is.
            Globals::WriteLog(u"SQL failed: "_s + Render(next.sql, next.values) + u" -- "_s +
                              m_strError);
        }
        m_kept.removeFirst();
    }
    Globals::WriteLog(u"暂存的学习记录已写入数据库：%1 条"_s.arg(written));
}

void CProgressDb::LoseKept()
{
    qsizetype lost = m_nLost;
    for (const Statement& statement : std::as_const(m_kept)) {
        Globals::WriteLog(u"SQL failed: "_s + Render(statement.sql, statement.values) + u" -- "_s +
                          m_strError);
        if (statement.kind == Activity) ++lost;
    }
    m_kept.clear();
    m_nLost = 0;
    if (lost == 0) return;
    // Kept only while another program held the database.
    CSaveFailure::Report(u"学习记录"_s, m_strPath,
                         u"数据库正被另一个程序使用，%1 条记录未能写入"_s.arg(lost));
}

bool CProgressDb::Read(const QString& sql, const QVariantList& values,
                       const std::function<void(const CDbRow&)>& row)
{
    if (!IsOpen()) return ReadFailed(sql, values, NotOpenText());
    // What the learner did, as far as it can be written, is read too.
    WriteKept();
    QString error, reason;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!prepare(query, sql, values) || !query.exec()) {
        error = errorText(query.lastError());
        reason = reasonText(query.lastError());
    } else {
        while (query.next()) {
            const CDbRow current(query.record());
            row(current);
            if (!current.MissingColumn().isEmpty()) {
                error = reason = u"no such column: "_s + current.MissingColumn();
                break;
            }
        }
        if (error.isEmpty() && query.lastError().isValid()) {
            error = errorText(query.lastError());
            reason = reasonText(query.lastError());
        }
    }
    if (error.isEmpty()) return true;
    m_strError = error;
    m_strReason = reason;
    // Told once a run, in the learner's words; every failed read is traced.
    Globals::WriteLog(u"SQL read failed: "_s + Render(sql, values) + u" -- "_s + error);
    CSaveFailure::ReportUnread(u"学习记录"_s, m_strPath, reason);
    return false;
}

bool CProgressDb::ReadFailed(const QString& sql, const QVariantList& values, const QString& error)
{
    Globals::WriteLog(u"SQL read failed: "_s + Render(sql, values) + u" -- "_s + error);
    MsgBox::show(error, Globals::m_strProductName, MsgBox::Ok, MsgBox::Error);
    return false;
}

QString CProgressDb::NotOpenText()
{
    return u"数据库未打开"_s;
}

void CProgressDb::SetUnread(const QString& kind, bool unread)
{
    if (unread)
        m_unread.insert(kind);
    else
        m_unread.remove(kind);
}

bool CProgressDb::Begin()
{
    m_bTransaction = IsOpen() && m_db.transaction();
    return m_bTransaction;
}

bool CProgressDb::Commit()
{
    // Through a query of our own: the driver's commit drops the database's
    // error code, and with the write-ahead log a full disk shows only here.
    if (!IsOpen()) {
        SetError(m_db.lastError());
    } else {
        QSqlQuery query(m_db);
        if (query.exec(u"COMMIT"_s)) {
            m_bTransaction = false;
            return true;
        }
        SetError(query.lastError());
    }
    Globals::WriteLog(u"SQL commit failed: "_s + m_strError);
    return false;
}

void CProgressDb::Rollback()
{
    if (IsOpen()) m_db.rollback();
    m_bTransaction = false;
}

QString CProgressDb::Render(const QString& sql, const QVariantList& values)
{
    QString out;
    out.reserve(sql.size() + 16 * values.size());
    bool quoted = false;
    qsizetype next = 0;
    for (const QChar c : sql) {
        if (c == u'\'') quoted = !quoted;
        if (c == u'?' && !quoted && next < values.size())
            out += literal(bindable(values.at(next++)));
        else
            out += c;
    }
    return out;
}

const QStringList& CProgressDb::Schema()
{
    static const QMap<QString, QString> kTypes = {
        {u"text"_s, u"TEXT COLLATE NOCASE"_s}, {u"time"_s, u"DATETIME"_s}, {u"bytes"_s, u"BLOB"_s}};
    static const QStringList statements = [] {
        QStringList list;
        for (const auto& [table, columnList] : kTables) {
            QStringList columns;
            for (const QString& column : QString::fromLatin1(columnList).split(u' ')) {
                const QString name = column.section(u':', 0, 0), kind = column.section(u':', 1);
                columns << name + u' ' + kTypes.value(kind, u"INTEGER"_s);
            }
            list << u"CREATE TABLE IF NOT EXISTS %1 (%2)"_s.arg(QString::fromLatin1(table),
                                                                columns.join(u", "_s));
        }
        return list;
    }();
    return statements;
}
