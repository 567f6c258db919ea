#pragma once

#include <QString>
#include <QtGlobal>

// A lesson video with its viewing progress.
class CVideo {
public:
    CVideo() = default;
    virtual ~CVideo() = default;

    int m_nKmid = 0;
    int m_nZjid = 0;
    int m_nZsdid = 0;
    QString m_strFileName;
    int m_nLength = 0;
    // The length is what the media estimate while they play (it may still
    // grow): nothing counts as listened to the end against it.
    int m_bLengthEstimated = 0;
    int m_nJifen = 0;
    QString m_strDesc;
    qint64 m_tStart = 0;
    qint64 m_tEnd = 0;
    // The open stretch has played a second or more: it is booked when closed.
    int m_bStretchPlayed = 0;
    int m_nStartPos = 0;
    int m_nPos = 0;
    int m_nTimeUsed = 0;
    qint64 m_tLastChange = 0;
    int m_nStatus = 0;  // 1 end reached, -1 partly watched, 0 never played
    int m_bHasRow = 0;
    int m_bChanged = 0;
};
