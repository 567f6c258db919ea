/*
 * Keeps the live session in one file-wide pointer: the object constructed last is current, and
 * destroying it leaves none, even if an earlier one still lives.
 */
#include "CAppSession.h"

#include <QDateTime>

#include "platform/base/Clock.h"

namespace {
CAppSession* g_current = nullptr;
}

CAppSession::CAppSession()
{
    g_current = this;
}

CAppSession::~CAppSession()
{
    if (g_current == this) g_current = nullptr;
}

QString CAppSession::MakeSessionID(qint64 start)
{
    return QStringLiteral("qvm") + Clock::compactText(start);
}

bool CAppSession::TakeNextSecond()
{
    static const QString kPrefix = QStringLiteral("qvm");
    if (!m_strSessionID.startsWith(kPrefix)) return false;
    const QDateTime named = QDateTime::fromString(m_strSessionID.mid(kPrefix.size()),
                                                  QStringLiteral("yyyyMMdd-HHmmss"));
    if (!named.isValid()) return false;
    // Adds in seconds, not in the text, so a time part of 235959 moves on to 000000 of the next
    // day.
    m_strSessionID = MakeSessionID(named.toSecsSinceEpoch() + 1);
    return true;
}

CAppSession* CAppSession::Current()
{
    return g_current;
}
