/*
 * Appends each new object to the current frame manager's m_arrObjects, if there is one.
 */
#include "CRunObject.h"

#include "data/Globals.h"
#include "engine/CFrameMgr.h"

CRunObject::CRunObject()
{
    if (Globals::m_pCurrentFrameMgr) Globals::m_pCurrentFrameMgr->m_arrObjects.append(this);
}

CRunObject::~CRunObject() = default;
