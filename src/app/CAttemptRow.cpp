/*
 * Builds one insert for tb_op_tm from a script and the current session, runs it, and renders the
 * same text and values as the return value.
 */
#include "CAttemptRow.h"

#include "data/CAppSession.h"
#include "data/CProgressDb.h"
#include "data/CProgressStore.h"
#include "data/CTM.h"
#include "data/CZSD.h"
#include "data/Globals.h"
#include "engine/CFrameMgr.h"
#include "platform/base/Clock.h"

using namespace Qt::StringLiterals;

QString CAttemptRow::Write(const CFrameMgr& script, const QString& strOpID, int nResult)
{
    const CTM* tm = script.m_pTM;
    const CAppSession* session = CAppSession::Current();
    const QString sql =
        u"insert into tb_op_tm (f_userid,f_sessionid,f_opid,f_kmid,f_zjid,f_zsdid,f_id,f_start,"
        "f_end,f_jifen,f_result) values(?,?,?,?,?,?,?,?,?,?,?)"_s;
    // The values are bound by position: eleven values for eleven columns and placeholders, so a
    // new column needs its value at the same place in this list. Without a session the session id
    // is an empty string.
    const QVariantList values = {CProgressStore::UserID(),
                                 session ? session->m_strSessionID : QString(),
                                 strOpID,
                                 tm ? tm->m_nKmid : 0,
                                 tm ? tm->m_nZjid : 0,
                                 tm && tm->m_pZSD ? tm->m_pZSD->m_nID : 0,
                                 script.m_nNumber,
                                 Clock::localText(script.m_tStart),
                                 Clock::localText(script.m_tEnd),
                                 1,
                                 nResult};
    // The outcome is not looked at, so the returned text does not tell whether the row was stored.
    Globals::ExecuteSQL(sql, values);
    return CProgressDb::Render(sql, values);
}
