#include "CAppSession.h"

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

CAppSession* CAppSession::Current()
{
    return g_current;
}
