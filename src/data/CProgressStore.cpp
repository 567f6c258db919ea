#include "CProgressStore.h"

#include <limits>
#include <optional>

#include "CAppSession.h"
#include "CDbRow.h"
#include "CFieldLine.h"
#include "CKM.h"
#include "CProgressDb.h"
#include "CTM.h"
#include "CTest.h"
#include "CVideo.h"
#include "Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/TextFile.h"

using namespace Qt::StringLiterals;

namespace {

const QString kTMFile = u".tm.st"_s;
const QString kTestFile = u".test.st"_s;
const QString kVideoFile = u".video.st"_s;
const QString kMethodFile = u".method.st"_s;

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
    if (!tm->m_bHasRow) {
        return Step{
            [=](CProgressDb& db) {
                return db.Execute(
                    u"insert into tb_st_tm(f_userid,f_kmid,f_zjid,f_zsdid,f_id,f_status) "
                    "values(?,?,?,?,?,?)"_s,
                    {user, tm->m_nKmid, tm->m_nZjid, tm->m_nZsdid, tm->m_nID, tm->m_nStatus});
            },
            [=] { tm->m_bHasRow = 1; }};
    }
    if (tm->m_bChanged) {
        return Step{[=](CProgressDb& db) {
                        return db.Execute(
                            u"update tb_st_tm set f_status = ? where f_kmid = ? and f_id = ? and "
                            "f_userid = ?"_s,
                            {tm->m_nStatus, tm->m_nKmid, tm->m_nID, user});
                    },
                    [=] { tm->m_bChanged = 0; }};
    }
    return std::nullopt;
}

QList<QByteArray> readDataFile(const QString& name)
{
    QList<QByteArray> lines;
    TextFile::readLines(Globals::DataPath(name), lines);  // a missing file loads nothing
    return lines;
}

void writeDataFile(const QString& name, const QByteArray& text)
{
    // A crash or a full disk keeps the previous file instead of a cut one.
    TextFile::writeAtomic(Globals::DataPath(name), text);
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

CTest* currentTest(int kmid, int id, bool matchKmid)
{
    for (CTest* test : Globals::m_pCurrentKM->m_arrTest)
        if ((!matchKmid || test->m_nKmid == kmid) && test->m_nID == id) return test;
    return nullptr;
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
    const auto apply = [](int kmid, int id, int status, bool matchKmid) {
        for (CTM* tm : Globals::m_arrTM) {
            if (tm->m_nID == id && (!matchKmid || tm->m_nKmid == kmid)) {
                tm->m_nStatus = status;
                tm->m_bHasRow = 1;
                return;
            }
        }
    };
    if (CProgressDb* db = Globals::m_pConnection) {
        db->Read(u"SELECT * FROM tb_st_tm"_s, {}, [&](const CDbRow& row) {
            const int kmid = row.Int(u"f_kmid"_s), id = row.Int(u"f_id"_s);
            const int status = row.Int(u"f_status"_s);
            if (row.Ok()) apply(kmid, id, status, true);
        });
        return;
    }
    for (const QByteArray& line : readDataFile(kTMFile)) {
        QByteArray tmid, status;
        if (CFieldLine::Find(line, "<tmid:", &tmid) && CFieldLine::Find(line, "<status:", &status))
            apply(0, CFieldLine::Int(tmid), CFieldLine::Int(status), false);
    }
}

void CProgressStore::SaveTMStatus()
{
    if (Globals::m_arrKM.isEmpty()) return;
    if (Globals::m_pConnection) {
        QList<Step> steps;
        for (CTM* tm : Globals::m_arrTM)
            if (auto step = tmStep(tm)) steps.append(*step);
        runSteps(steps);
        return;
    }
    QByteArray text;
    for (const CTM* tm : Globals::m_arrTM)
        text += "<tmid:" + QByteArray::number(tm->m_nID) +
                "><status:" + QByteArray::number(tm->m_nStatus) + ">\r\n";
    writeDataFile(kTMFile, text);
}

bool CProgressStore::SaveTMRow(CTM& tm)
{
    if (!Globals::m_pConnection) return false;
    const auto step = tmStep(&tm);
    return !step || runSteps({*step});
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
    if (CProgressDb* db = Globals::m_pConnection) {
        db->Read(u"SELECT * FROM tb_st_test"_s, {}, [](const CDbRow& row) {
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
        return;
    }
    for (const QByteArray& line : readDataFile(kTestFile)) {
        QByteArray value;
        if (!CFieldLine::Find(line, "<id:", &value)) continue;
        CTest* test = currentTest(0, CFieldLine::Int(value), false);
        // Each field counts only when the one before it is there.
        if (!test || !CFieldLine::Find(line, "<lastchange:", &value)) continue;
        test->m_tLastChange = LastChangeFromStore(CFieldLine::Int64(value));
        if (!CFieldLine::Find(line, "<timeused:", &value)) continue;
        test->m_nTimeUsed = CFieldLine::Int(value);
        if (!CFieldLine::Find(line, "<score:", &value)) continue;
        test->m_nStoredScore = CFieldLine::Int(value);
    }
}

void CProgressStore::SaveTestStatus()
{
    if (Globals::m_arrKM.isEmpty()) return;
    if (Globals::m_pConnection) {
        const QString user = UserID();
        QList<Step> steps;
        for (CKM* km : Globals::m_arrKM) {
            for (CTest* test : km->m_arrTest) {
                if (!test->m_bChanged) continue;
                if (test->m_bHasRow) {
                    steps.append({[=](CProgressDb& db) {
                                      return db.Execute(
                                          u"update tb_st_test set f_lastchange=?,f_timeused = ?, "
                                          "f_score= ? where f_userid = ? and f_kmid = ? and "
                                          "f_id = ?"_s,
                                          {test->m_tLastChange, test->m_nTimeUsed,
                                           test->m_nStoredScore, user, test->m_nKmid, test->m_nID});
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
        runSteps(steps);
        return;
    }
    QByteArray text;
    for (const CKM* km : Globals::m_arrKM)
        for (const CTest* test : km->m_arrTest)
            text += "<id:" + QByteArray::number(test->m_nID) +
                    "><lastchange:" + QByteArray::number(test->m_tLastChange) +
                    "><timeused:" + QByteArray::number(test->m_nTimeUsed) +
                    "><score:" + QByteArray::number(test->m_nStoredScore) + ">\r\n";
    writeDataFile(kTestFile, text);
}

void CProgressStore::LoadVideoStatus()
{
    if (!Globals::m_pCurrentKM) return;
    if (CProgressDb* db = Globals::m_pConnection) {
        db->Read(u"SELECT * FROM tb_st_video"_s, {}, [](const CDbRow& row) {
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
        return;
    }
    for (const QByteArray& line : readDataFile(kVideoFile)) {
        QByteArray value;
        CFieldLine::Find(line, "<filename:", &value);  // missing: the empty name
        CVideo* video = currentVideo(0, value.trimmed(), false);
        // Each field counts only when the one before it is there.
        if (!video || !CFieldLine::Find(line, "<startpos:", &value)) continue;
        video->m_nStartPos = CFieldLine::Int(value);
        if (!CFieldLine::Find(line, "<endpos:", &value)) continue;
        video->m_nPos = CFieldLine::Int(value);
        if (!CFieldLine::Find(line, "<status:", &value)) continue;
        video->m_nStatus = CFieldLine::Int(value);
    }
}

void CProgressStore::SaveVideoStatus()
{
    if (Globals::m_arrKM.isEmpty()) return;
    if (Globals::m_pConnection) {
        const QString user = UserID();
        QList<Step> steps;
        for (CKM* km : Globals::m_arrKM) {
            for (CVideo* video : km->m_arrVideo) {
                if (!video->m_bChanged) continue;
                // Replaces every row of the file name, whatever its user and
                // subject; the two statements land together.
                steps.append(
                    {[=](CProgressDb& db) {
                         return db.Execute(u"delete from  tb_st_video where f_filename =?"_s,
                                           {video->m_strFileName}) &&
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
        runSteps(steps);
        return;
    }
    QByteArray text;
    for (const CKM* km : Globals::m_arrKM)
        for (const CVideo* video : km->m_arrVideo)
            text += "<filename:" + Gbk::encode(video->m_strFileName) +
                    "><startpos:" + QByteArray::number(video->m_nStartPos) +
                    "><endpos:" + QByteArray::number(video->m_nPos) +
                    "><status:" + QByteArray::number(video->m_nStatus) + ">\r\n";
    writeDataFile(kVideoFile, text);
}
