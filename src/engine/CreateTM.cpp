#include "CreateTM.h"

#include "data/CTM.h"
#include "data/Globals.h"
#include "engine/CFrameFile.h"
#include "engine/CFrameMgr.h"
#include "engine/CTMFactory.h"

CFrameMgr* CreateTM(QWidget* pOwner, int x, int y, int mode, int nNumber)
{
    CFrameMgr* script = CTMFactory::Construct(nNumber);
    if (!script) return nullptr;
    // From here on everything the run makes registers with it.
    Globals::m_pCurrentFrameMgr = script;
    script->m_nNumber = nNumber;
    script->m_pOwner = pOwner;
    script->m_nLeft = x;
    script->m_nTop = y;
    script->SetShowHelpButton(mode);
    for (CTM* tm : std::as_const(Globals::m_arrTM)) {
        if (tm->m_nID == nNumber) {
            script->m_pTM = tm;
            break;
        }
    }
    script->m_strNumber = QString::number(nNumber);
    // A box on the way lets the learner leave the question as it closes, and
    // its host delete this script: nothing more is done for it then.
    const std::shared_ptr<const bool> alive = script->LifeToken();
    script->ExtractQuestionPack();
    if (!*alive) return nullptr;
    CFrameFile::ReadFrames(*script, script->m_baFrameFile);
    script->CreateFrames();
    return *alive ? script : nullptr;
}
