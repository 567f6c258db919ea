#include "CViewingRecord.h"

#include "data/CAppSession.h"
#include "data/CVideo.h"
#include "data/Globals.h"
#include "platform/base/Clock.h"

void CViewingRecord::StartStretch(CVideo* pVideo)
{
    if (!pVideo) return;
    pVideo->m_tStart = Clock::now();
    // An end left by the last stop or pause would date the stretch before its
    // start.
    pVideo->m_tEnd = 0;
    pVideo->m_bStretchPlayed = 0;
}

void CViewingRecord::ExtendStretch(CVideo* pVideo)
{
    if (pVideo) pVideo->m_tEnd = Clock::now();
}

void CViewingRecord::SetLength(CVideo* pVideo, qint64 llDuration, bool bEstimated)
{
    if (!pVideo) return;
    pVideo->m_nLength = int(llDuration / kUnitsPerSecond);
    pVideo->m_bLengthEstimated = bEstimated ? 1 : 0;
}

void CViewingRecord::LengthUnknown(CVideo* pVideo)
{
    if (pVideo) pVideo->m_bLengthEstimated = 1;
}

void CViewingRecord::Tick(CVideo* pVideo, qint64 llPosition)
{
    if (!pVideo) return;
    // A medium that sits at its start, or gets no further than its first
    // second, has not been listened to: its ticks change nothing.
    if (llPosition >= kUnitsPerSecond) pVideo->m_bStretchPlayed = 1;
    if (!pVideo->m_bStretchPlayed) return;
    pVideo->m_nPos = int(llPosition / kUnitsPerSecond);
    // An early estimate of a length (a variable-rate MP3 with no header of its
    // length) may fall far short of the end.
    pVideo->m_nStatus =
        !pVideo->m_bLengthEstimated && pVideo->m_nPos >= pVideo->m_nLength - 3 ? 1 : -1;
    pVideo->m_bChanged = 1;
    pVideo->m_tEnd = Clock::now();
}

bool CViewingRecord::Played(const CVideo* pVideo)
{
    return pVideo && pVideo->m_bStretchPlayed;
}

void CViewingRecord::ReachEnd(CVideo* pVideo)
{
    if (Played(pVideo)) pVideo->m_nPos = pVideo->m_nLength;
}

void CViewingRecord::CloseStretch(CVideo* pVideo)
{
    if (!pVideo) return;
    // One left before it reached an end, or before anything played, is not
    // kept, nor left for a later stop to count.
    if (pVideo->m_tStart > 0 && pVideo->m_tEnd > 0 && pVideo->m_bStretchPlayed) {
        // The time its row tells is the time used: the reports read one, the
        // progress the other.
        pVideo->m_nTimeUsed += int(pVideo->m_tEnd - pVideo->m_tStart);
        // Progress to keep, even when no tick marked it.
        pVideo->m_bChanged = 1;
        const CAppSession* session = CAppSession::Current();
        const QString start = Clock::localText(pVideo->m_tStart);
        Globals::ExecuteSQL(
            QStringLiteral("insert into tb_op_video(f_userid,f_sessionid,f_opid,f_kmid,f_zjid,"
                           "f_zsdid,f_filename,f_startpos,f_endpos,f_start,f_end,f_jifen,f_result,"
                           "f_desc) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {session ? session->m_strUserID : QString(),
             session ? session->m_strSessionID : QString(), QStringLiteral("video") + start,
             pVideo->m_nKmid, pVideo->m_nZjid, pVideo->m_nZsdid, pVideo->m_strFileName,
             pVideo->m_nStartPos, pVideo->m_nPos, start, Clock::localText(pVideo->m_tEnd), 1,
             pVideo->m_nStatus, QStringLiteral("play video")});
    }
    DropStretch(pVideo);
}

void CViewingRecord::EndStretch(CVideo* pVideo)
{
    if (!pVideo) return;
    pVideo->m_tEnd = Clock::now();
    CloseStretch(pVideo);
}

void CViewingRecord::DropStretch(CVideo* pVideo)
{
    if (!pVideo) return;
    pVideo->m_tStart = 0;
    pVideo->m_tEnd = 0;
    pVideo->m_bStretchPlayed = 0;
}
