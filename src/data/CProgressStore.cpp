#include "CProgressStore.h"

#include <sys/stat.h>

#include <QFile>
#include <functional>
#include <limits>
#include <optional>

#include "CAppSession.h"
#include "CDbRow.h"
#include "CFieldLine.h"
#include "CKM.h"
#include "CProgressDb.h"
#include "CProgressMarks.h"
#include "CSaveFailure.h"
#include "CTM.h"
#include "CTest.h"
#include "CVideo.h"
#include "Globals.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Gbk.h"
#include "platform/base/RegularFile.h"
#include "platform/base/TextFile.h"

using namespace Qt::StringLiterals;

namespace {

const QString kTMFile = u".tm.st"_s;
const QString kTestFile = u".test.st"_s;
const QString kVideoFile = u".video.st"_s;
const QString kMethodFile = u".method.st"_s;
const QString kProgress = u"学习进度"_s;

// A text file holds the whole state (for a run without a database), and
// marks the records whose state the database lacks: those changed by a run
// that could not write them there (none open, open read-only, a save or the
// rows refused). Only those are taken over the database's rows
// (CProgressMarks).
using TextLoad = CProgressMarks::Load;

// Whether the open database refused the rows of a kind (by its text file) at
// the load: its saves then go to the text file alone, marked.
bool isUnread(const QString& name)
{
    const CProgressDb* db = Globals::m_pConnection;
    return db && db->Unread().contains(name);
}

// One row to store: the statements, and the marks to move once they landed.
struct Step {
    std::function<bool(CProgressDb&)> write;
    std::function<void()> stored;
};

// Runs every step in one transaction, so that a save of hundreds of rows costs
// one disk sync. When anything fails, the whole batch is rolled back and the
// steps run again one at a time, so every row that can be stored is, and only
// the marks of stored rows move. False when a step could not be stored.
bool runSteps(const QList<Step>& steps)
{
    CProgressDb* db = Globals::m_pConnection;
    if (!db || steps.isEmpty()) return db != nullptr;
    // A database open for reading only takes none of them.
    if (db->IsReadOnly()) return false;
    if (db->Begin()) {
        bool ok = true;
        for (const Step& step : steps)
            if (!(ok = step.write(*db))) break;
        if (ok && db->Commit()) {
            for (const Step& step : steps) step.stored();
            return true;
        }
        db->Rollback();
    }
    bool all = true;
    for (const Step& step : steps) {
        const bool transaction = db->Begin();
        bool ok = step.write(*db);
        if (transaction) {
            ok = ok && db->Commit();
            if (!ok) db->Rollback();
        }
        if (ok) step.stored();
        all = all && ok;
    }
    return all;
}

std::optional<Step> tmStep(CTM* tm)
{
    const QString user = CProgressStore::UserID();
    const bool hasRow = tm->m_bHasRow, changed = tm->m_bChanged;
    if (hasRow && !changed) return std::nullopt;
    // Another learner's run of the folder may have stored the question since
    // this run loaded it: a row is made only where none stands, so that the
    // state this run merely loaded never stands beside (and, read last,
    // over) that run's; a state this run changed is written over it.
    return Step{
        [=](CProgressDb& db) {
            if (!hasRow &&
                !db.Execute(u"insert into tb_st_tm(f_userid,f_kmid,f_zjid,f_zsdid,f_id,f_status) "
                            "select ?,?,?,?,?,? where not exists (select 1 from tb_st_tm where "
                            "f_kmid = ? and f_id = ? and f_userid = ?)"_s,
                            {user, tm->m_nKmid, tm->m_nZjid, tm->m_nZsdid, tm->m_nID, tm->m_nStatus,
                             tm->m_nKmid, tm->m_nID, user}))
                return false;
            return !changed || db.Execute(
                                   u"update tb_st_tm set f_status = ? where f_kmid = ? and "
                                   "f_id = ? and f_userid = ?"_s,
                                   {tm->m_nStatus, tm->m_nKmid, tm->m_nID, user});
        },
        [=] {
            tm->m_bHasRow = 1;
            if (changed) tm->m_bChanged = 0;
        }};
}

// A kind's rows read from the database (true), or refused: then how its text
// file is taken.
TextLoad afterRead(const QString& name, bool read)
{
    Globals::m_pConnection->SetUnread(name, !read);
    return read ? TextLoad::OverDatabase : TextLoad::InPlaceOfDatabase;
}

// Each kind's records as its text file holds them, and whether the database
// lacks their state.
using Record = CProgressMarks::Record;

QList<Record> tmRecords()
{
    QList<Record> records;
    for (const CTM* tm : std::as_const(Globals::m_arrTM))
        records.append({"<tmid:" + QByteArray::number(tm->m_nID) +
                            "><status:" + QByteArray::number(tm->m_nStatus) + ">",
                        tm->m_bChanged != 0});
    return records;
}

QList<Record> testRecords()
{
    QList<Record> records;
    for (const CKM* km : std::as_const(Globals::m_arrKM))
        for (const CTest* test : km->m_arrTest) {
            // A random paper is not kept, so its result is not either: the
            // next run's random paper of the same id would take it up.
            if (test->m_nKind != 0) continue;
            records.append({"<id:" + QByteArray::number(test->m_nID) +
                                "><lastchange:" + QByteArray::number(test->m_tLastChange) +
                                "><timeused:" + QByteArray::number(test->m_nTimeUsed) +
                                "><score:" + QByteArray::number(test->m_nStoredScore) + ">",
                            test->m_bChanged != 0});
        }
    return records;
}

QList<Record> videoRecords()
{
    QList<Record> records;
    for (const CKM* km : std::as_const(Globals::m_arrKM))
        for (const CVideo* video : km->m_arrVideo)
            records.append({"<filename:" + Gbk::encode(video->m_strFileName) +
                                "><startpos:" + QByteArray::number(video->m_nStartPos) +
                                "><endpos:" + QByteArray::number(video->m_nPos) +
                                "><status:" + QByteArray::number(video->m_nStatus) + ">",
                            video->m_bChanged != 0});
    return records;
}

// Sets a value read from a text file; over the database's a differing value
// marks its record changed, so that the next save stores it.
template <class T, class V>
void take(T& field, V value, bool overDatabase, int& changed)
{
    if (overDatabase && field != T(value)) changed = 1;
    field = T(value);
}

// White space around a video file name does not count when it is matched.
QByteArray trimmedName(const QString& name)
{
    return Gbk::encode(name).trimmed();
}

CVideo* currentVideo(int kmid, const QByteArray& name, bool matchKmid)
{
    for (CVideo* video : Globals::m_pCurrentKM->m_arrVideo)
        if ((!matchKmid || video->m_nKmid == kmid) && trimmedName(video->m_strFileName) == name)
            return video;
    return nullptr;
}

// A column's value, none when it is NULL.
std::optional<qint64> valueOrNone(const CDbRow& row, const QString& column)
{
    const QVariant value = row.Value(column);
    if (value.isNull()) return std::nullopt;
    return value.toLongLong();
}

// The stored video rows of a file name, for its value of videoName: white
// space around a stored name does not count, as for the load, nor, as the
// column has it, case.
const QString kVideoRowsOfName =
    u"trim(f_filename, char(32, 9, 10, 11, 12, 13)) = ? COLLATE NOCASE"_s;

QString videoName(const CVideo* video)
{
    return Gbk::decode(trimmedName(video->m_strFileName));
}

// The row a video save writes replaces every stored row of its file name
// (kVideoRowsOfName): the one the load took, and also one it did not take
// (another subject's, a name spelt in other case). The text files carry no
// time used or last change: a state taken from them (a run on a read-only
// database, folded in) would put back less than those rows hold. What they
// hold is kept when it is more.
void keepStoredTimes(CProgressDb& db, CVideo* video)
{
    db.Read(
        u"select max(f_timeused) as timeused, max(f_lastchange) as lastchange "
        "from tb_st_video where "_s +
            kVideoRowsOfName,
        {videoName(video)}, [&](const CDbRow& row) {
            if (const auto timeUsed = valueOrNone(row, u"timeused"_s))
                video->m_nTimeUsed = int(qMax<qint64>(
                    video->m_nTimeUsed, qMin<qint64>(*timeUsed, std::numeric_limits<int>::max())));
            if (const auto lastChange = valueOrNone(row, u"lastchange"_s))
                video->m_tLastChange =
                    qMax(video->m_tLastChange, CProgressStore::LastChangeFromStore(*lastChange));
        });
}

CTest* currentTest(int kmid, int id, bool matchKmid)
{
    for (CTest* test : Globals::m_pCurrentKM->m_arrTest)
        if ((!matchKmid || test->m_nKmid == kmid) && test->m_nID == id) return test;
    return nullptr;
}

// How the lines of each kind's text file are taken (CProgressMarks::Fold). A
// record this run changed itself is not taken from another run's.
using Lines = CProgressMarks::Apply;

Lines tmLines(TextLoad load)
{
    const bool over = load == TextLoad::OverDatabase || load == TextLoad::OthersChanges;
    return [load, over](QByteArrayView line, bool changed) {
        QByteArray tmid, status;
        if (!CFieldLine::Find(line, "<tmid:", &tmid) ||
            !CFieldLine::Find(line, "<status:", &status))
            return;
        const int id = CFieldLine::Int(tmid);
        for (CTM* tm : std::as_const(Globals::m_arrTM)) {
            if (tm->m_nID != id) continue;
            if (load == TextLoad::OthersChanges && tm->m_bChanged) break;
            take(tm->m_nStatus, CFieldLine::Int(status), over, tm->m_bChanged);
            if (!over) tm->m_bHasRow = 1;
            if (changed) tm->m_bChanged = 1;
            break;
        }
    };
}

Lines testLines(TextLoad load)
{
    const bool over = load == TextLoad::OverDatabase || load == TextLoad::OthersChanges;
    return [load, over](QByteArrayView line, bool changed) {
        QByteArray value;
        if (!Globals::m_pCurrentKM || !CFieldLine::Find(line, "<id:", &value)) return;
        CTest* test = currentTest(0, CFieldLine::Int(value), false);
        if (test && load == TextLoad::OthersChanges && test->m_bChanged) return;
        if (test && changed) test->m_bChanged = 1;
        // Each field counts only when the one before it is there.
        if (!test || !CFieldLine::Find(line, "<lastchange:", &value)) return;
        take(test->m_tLastChange, CProgressStore::LastChangeFromStore(CFieldLine::Int64(value)),
             over, test->m_bChanged);
        if (!CFieldLine::Find(line, "<timeused:", &value)) return;
        take(test->m_nTimeUsed, CFieldLine::Int(value), over, test->m_bChanged);
        if (!CFieldLine::Find(line, "<score:", &value)) return;
        take(test->m_nStoredScore, CFieldLine::Int(value), over, test->m_bChanged);
    };
}

Lines videoLines(TextLoad load)
{
    const bool over = load == TextLoad::OverDatabase || load == TextLoad::OthersChanges;
    return [load, over](QByteArrayView line, bool changed) {
        QByteArray value;
        if (!Globals::m_pCurrentKM) return;
        CFieldLine::Find(line, "<filename:", &value);  // missing: the empty name
        CVideo* video = currentVideo(0, value.trimmed(), false);
        if (video && load == TextLoad::OthersChanges && video->m_bChanged) return;
        if (video && changed) video->m_bChanged = 1;
        // Each field counts only when the one before it is there.
        if (!video || !CFieldLine::Find(line, "<startpos:", &value)) return;
        take(video->m_nStartPos, CFieldLine::Int(value), over, video->m_bChanged);
        if (!CFieldLine::Find(line, "<endpos:", &value)) return;
        take(video->m_nPos, CFieldLine::Int(value), over, video->m_bChanged);
        if (!CFieldLine::Find(line, "<status:", &value)) return;
        take(video->m_nStatus, CFieldLine::Int(value), over, video->m_bChanged);
    };
}

Lines linesOf(const QString& name, TextLoad load)
{
    if (name == kTMFile) return tmLines(load);
    if (name == kTestFile) return testLines(load);
    return videoLines(load);
}

// A kind's text: with the records the database lacks marked, or as a plain
// store.
QByteArray textOf(const QString& name, bool marked)
{
    return CProgressMarks::Text(name,
                                name == kTMFile     ? tmRecords()
                                : name == kTestFile ? testRecords()
                                                    : videoRecords(),
                                marked);
}

// Whether the app folder holds a database (a file, or a link, of that
// name), which a run without a connection could not use: the next run that
// can takes such a run's progress over from the text files. A folder of
// that name is no database any run could write.
bool databaseStands()
{
    struct stat st;
    const QString path = AppPaths::find(Globals::m_strAppDir, u"oprecord.db"_s);
    return !Globals::m_strAppDir.isEmpty() &&
           ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
           (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

// Takes over what another learner's run changed in a kind's text file since
// this run last saw it: to be stored with this run's own, and never written
// back older.
void takeOthersChanges(const QString& name)
{
    CProgressMarks::Fold(name, TextLoad::OthersChanges, linesOf(name, TextLoad::OthersChanges));
}

// Rewrites a kind's text file whole. Beside a database (open, or one this
// run could not open), the records it lacks are marked and the file is noted
// in `.pending.st` as newer than the database, so that the next run that can
// write the database takes them over; what another run marked there since
// this run read it is taken over first, so that no rewrite puts an older
// state back. A crash or a full disk keeps the previous file instead of a
// cut one. False, with the reason, when it cannot be kept.
bool keepInText(const QString& name, QString* pReason)
{
    // No other run writes the file or the note from here until both are
    // written.
    CProgressMarks::Section section;
    const bool database = Globals::m_pConnection || databaseStands();
    if (database) takeOthersChanges(name);
    const QByteArray text = textOf(name, database);
    const QString path = Globals::DataPath(name);
    // A file that holds the state already needs no writing.
    QFile file;
    if (RegularFile::open(file, path) == RegularFile::Ok && file.size() == text.size() &&
        file.read(text.size()) == text)
        return true;
    if (!TextFile::writeAtomic(path, text, pReason)) return false;
    // The note goes once a save of the kind has landed (CProgressMarks::Landed).
    return !database || CProgressMarks::Written(name, text, pReason);
}

// A run without the database keeps the progress in the text files; the
// learner is told when it cannot be kept.
bool saveText(const QString& name)
{
    QString reason;
    if (keepInText(name, &reason)) return true;
    CSaveFailure::Report(kProgress, Globals::DataPath(name), reason);
    return false;
}

// The database did not take a save: the whole state of that kind goes to its
// text file, noted as newer than the database.
bool fallBack(const QString& name)
{
    const CProgressDb* db = Globals::m_pConnection;
    const QString dbPath = db ? db->Path() : QString();
    const QString dbReason = db ? db->LastReason() : QString();
    const QString path = Globals::DataPath(name);
    QString reason;
    if (keepInText(name, &reason)) {
        Globals::WriteLog(
            u"学习进度未能存入数据库 %1（%2），已改存到 %3"_s.arg(dbPath, dbReason, path));
        return true;
    }
    CSaveFailure::Begin();
    CSaveFailure::Report(kProgress, dbPath, dbReason);
    CSaveFailure::Report(kProgress, path, reason);
    CSaveFailure::End();
    return false;
}

// A save of one kind has landed in the database: its text file is no longer
// newer, unless another run marked more in it meanwhile (the next save, or
// the next run, takes those over).
bool landed(const QString& name)
{
    CProgressMarks::Landed(name);
    return true;
}

}  // namespace

QString CProgressStore::UserID()
{
    const CAppSession* session = CAppSession::Current();
    return session ? session->m_strUserID : u"default"_s;
}

int CProgressStore::LoadLocalVersion(int* pUpdaterVersion)
{
    int newest = 0;
    if (CProgressDb* db = Globals::m_pConnection) {
        db->Read(u"SELECT f_filename,f_version FROM tb_localversion"_s, {}, [&](const CDbRow& row) {
            const int version = row.Int(u"f_version"_s);
            if (!row.Ok()) return;
            if (pUpdaterVersion &&
                row.Text(u"f_filename"_s).compare(u"autoupdate.exe"_s, Qt::CaseInsensitive) == 0)
                *pUpdaterVersion = version;
            newest = qMax(newest, version);
        });
    }
    return newest;
}

qint64 CProgressStore::LastChangeFromStore(qint64 stored)
{
    if (stored < 0 && stored >= std::numeric_limits<qint32>::min())
        return stored + (qint64(1) << 32);
    return stored;
}

void CProgressStore::LoadTMStatus()
{
    TextLoad load = TextLoad::AsStore;
    if (CProgressDb* db = Globals::m_pConnection) {
        const bool read = db->Read(u"SELECT * FROM tb_st_tm"_s, {}, [&](const CDbRow& row) {
            const int kmid = row.Int(u"f_kmid"_s), id = row.Int(u"f_id"_s);
            const int status = row.Int(u"f_status"_s);
            if (!row.Ok()) return;
            for (CTM* tm : std::as_const(Globals::m_arrTM)) {
                if (tm->m_nID == id && tm->m_nKmid == kmid) {
                    tm->m_nStatus = status;
                    tm->m_bHasRow = 1;
                    return;
                }
            }
        });
        load = afterRead(kTMFile, read);
    }
    CProgressMarks::Fold(kTMFile, load, tmLines(load));
}

bool CProgressStore::SaveTMStatus()
{
    if (Globals::m_arrKM.isEmpty()) return true;
    if (Globals::m_pConnection && isUnread(kTMFile)) return fallBack(kTMFile);
    if (Globals::m_pConnection) {
        takeOthersChanges(kTMFile);
        QList<Step> steps;
        for (CTM* tm : std::as_const(Globals::m_arrTM))
            if (auto step = tmStep(tm)) steps.append(*step);
        return runSteps(steps) ? landed(kTMFile) : fallBack(kTMFile);
    }
    return saveText(kTMFile);
}

bool CProgressStore::SaveTMRow(CTM& tm)
{
    // Without the rows read, an insert could not tell a new one from one there.
    if (!Globals::m_pConnection || isUnread(kTMFile)) return false;
    const auto step = tmStep(&tm);
    return !step || runSteps({*step});
}

bool CProgressStore::SaveTMState(CTM& tm)
{
    if (Globals::m_arrKM.isEmpty()) return true;
    if (!Globals::m_pConnection) return saveText(kTMFile);
    if (!SaveTMRow(tm)) return fallBack(kTMFile);
    // While the text file is noted as newer than the database it is kept
    // current too, so that it never carries an older state back.
    if (CProgressMarks::IsPending(kTMFile)) keepInText(kTMFile, nullptr);
    return true;
}

void CProgressStore::LoadMethodStatus(int nTmid,
                                      const std::function<void(int nFrame, int nMethod)>& apply)
{
    if (CProgressDb* db = Globals::m_pConnection) {
        db->Read(u"SELECT f_fmindex,f_method FROM tb_st_tmmethod where f_id = ? "_s, {nTmid},
                 [&](const CDbRow& row) {
                     const int frame = row.Int(u"f_fmindex"_s), method = row.Int(u"f_method"_s);
                     if (row.Ok()) apply(frame, method);
                 });
    }
}

QList<std::pair<int, int>> CProgressStore::SaveMethodStatus(
    int nTmid, const QList<std::pair<int, int>>& unstored)
{
    QList<std::pair<int, int>> stored;
    for (const auto& [frame, method] : unstored) {
        bool ok;
        if (CProgressDb* db = Globals::m_pConnection) {
            ok = db->Execute(
                u"insert into tb_st_tmmethod(f_userid,f_kmid,f_id,f_fmindex,f_method) values "
                "(?,?,?,?,?)"_s,
                {UserID(), nTmid / 1000, nTmid, frame, method});
        } else {
            const QString line = QString::asprintf("%04d%02d%02d\r\n", nTmid, frame, method);
            ok = TextFile::append(Globals::DataPath(kMethodFile), line.toLatin1());
        }
        if (ok) stored.append({frame, method});
    }
    return stored;
}

void CProgressStore::LoadTestStatus()
{
    if (!Globals::m_pCurrentKM) return;
    TextLoad load = TextLoad::AsStore;
    if (CProgressDb* db = Globals::m_pConnection) {
        const bool read = db->Read(u"SELECT * FROM tb_st_test"_s, {}, [](const CDbRow& row) {
            const int kmid = row.Int(u"f_kmid"_s), id = row.Int(u"f_id"_s);
            const auto timeUsed = valueOrNone(row, u"f_timeused"_s);
            const auto lastChange = valueOrNone(row, u"f_lastchange"_s);
            const auto score = valueOrNone(row, u"f_score"_s);
            CTest* test = row.Ok() ? currentTest(kmid, id, true) : nullptr;
            if (!test) return;
            test->m_bHasRow = 1;
            if (timeUsed) test->m_nTimeUsed = int(*timeUsed);
            if (lastChange) test->m_tLastChange = LastChangeFromStore(*lastChange);
            if (score) test->m_nStoredScore = int(*score);
        });
        load = afterRead(kTestFile, read);
    }
    CProgressMarks::Fold(kTestFile, load, testLines(load));
}

bool CProgressStore::SaveTestStatus()
{
    if (Globals::m_arrKM.isEmpty()) return true;
    if (!Globals::m_pConnection) return saveText(kTestFile);
    if (isUnread(kTestFile)) return fallBack(kTestFile);
    takeOthersChanges(kTestFile);
    const QString user = UserID();
    QList<Step> steps;
    for (CKM* km : std::as_const(Globals::m_arrKM)) {
        for (CTest* test : km->m_arrTest) {
            if (!test->m_bChanged || test->m_nKind != 0) continue;
            if (test->m_bHasRow) {
                steps.append({[=](CProgressDb& db) {
                                  return db.Execute(
                                      u"update tb_st_test set f_lastchange=?,f_timeused = ?, "
                                      "f_score= ? where f_userid = ? and f_kmid = ? and "
                                      "f_id = ?"_s,
                                      {test->m_tLastChange, test->m_nTimeUsed, test->m_nStoredScore,
                                       user, test->m_nKmid, test->m_nID});
                              },
                              [=] { test->m_bChanged = 0; }});
            } else {
                steps.append({[=](CProgressDb& db) {
                                  return db.Execute(
                                      u"insert into tb_st_test(f_userid,f_kmid,f_id,"
                                      "f_lastchange,f_timeused,f_score) values "
                                      "(?,?,?,?,?,?)"_s,
                                      {user, test->m_nKmid, test->m_nID, test->m_tLastChange,
                                       test->m_nTimeUsed, test->m_nStoredScore});
                              },
                              [=] { test->m_bHasRow = 1; }});
            }
        }
    }
    return runSteps(steps) ? landed(kTestFile) : fallBack(kTestFile);
}

void CProgressStore::LoadVideoStatus()
{
    if (!Globals::m_pCurrentKM) return;
    TextLoad load = TextLoad::AsStore;
    if (CProgressDb* db = Globals::m_pConnection) {
        const bool read = db->Read(u"SELECT * FROM tb_st_video"_s, {}, [](const CDbRow& row) {
            const int kmid = row.Int(u"f_kmid"_s);
            const QByteArray name = trimmedName(row.Text(u"f_filename"_s));
            const auto lastChange = valueOrNone(row, u"f_lastchange"_s);
            const auto timeUsed = valueOrNone(row, u"f_timeused"_s);
            const auto startPos = valueOrNone(row, u"f_startpos"_s);
            const auto endPos = valueOrNone(row, u"f_endpos"_s);
            const auto status = valueOrNone(row, u"f_status"_s);
            CVideo* video = row.Ok() ? currentVideo(kmid, name, true) : nullptr;
            if (!video) return;
            video->m_bHasRow = 1;
            if (lastChange) video->m_tLastChange = LastChangeFromStore(*lastChange);
            if (timeUsed) video->m_nTimeUsed = int(*timeUsed);
            if (startPos) video->m_nStartPos = int(*startPos);
            if (endPos) video->m_nPos = int(*endPos);
            if (status) video->m_nStatus = int(*status);
        });
        load = afterRead(kVideoFile, read);
    }
    CProgressMarks::Fold(kVideoFile, load, videoLines(load));
}

bool CProgressStore::SaveVideoStatus()
{
    if (Globals::m_arrKM.isEmpty()) return true;
    if (!Globals::m_pConnection) return saveText(kVideoFile);
    if (isUnread(kVideoFile)) return fallBack(kVideoFile);
    takeOthersChanges(kVideoFile);
    const QString user = UserID();
    QList<Step> steps;
    for (CKM* km : std::as_const(Globals::m_arrKM)) {
        for (CVideo* video : km->m_arrVideo) {
            if (!video->m_bChanged) continue;
            // Replaces every row of the file name, whatever its user and
            // subject; the two statements land together.
            steps.append(
                {[=](CProgressDb& db) {
                     keepStoredTimes(db, video);
                     return db.Execute(u"delete from tb_st_video where "_s + kVideoRowsOfName,
                                       {videoName(video)}) &&
                            db.Execute(
                                u"insert into tb_st_video(f_userid,f_kmid,f_zjid,"
                                "f_zsdid,f_filename,f_lastchange,f_timeused,"
                                "f_startpos,f_endpos,f_status) values "
                                "(?,?,?,?,?,?,?,?,?,?)"_s,
                                {user, video->m_nKmid, video->m_nZjid, video->m_nZsdid,
                                 video->m_strFileName, video->m_tLastChange, video->m_nTimeUsed,
                                 video->m_nStartPos, video->m_nPos, video->m_nStatus});
                 },
                 [=] { video->m_bChanged = 0; }});
        }
    }
    return runSteps(steps) ? landed(kVideoFile) : fallBack(kVideoFile);
}
