#pragma once

#include "data/Globals.h"
#include "engine/CFrameMgr.h"

// The frame and the question number of the question that runs: -1 and 0 when
// none does.
inline int currentFrame()
{
    return Globals::m_pCurrentFrameMgr ? Globals::m_pCurrentFrameMgr->m_nCurFrame : -1;
}

inline int currentNumber()
{
    return Globals::m_pCurrentFrameMgr ? Globals::m_pCurrentFrameMgr->m_nNumber : 0;
}
