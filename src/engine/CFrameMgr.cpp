#include "CFrameMgr.h"

#include <utility>

#include "data/Globals.h"
#include "engine/CRunObject.h"
#include "platform/ui/KeyRouter.h"

CFrameMgr::CFrameMgr() {
    KeyRouter::SetForwarder(&CFrameMgr::ForwardKey);
}

CFrameMgr::~CFrameMgr() {
    // Deleting a window deletes its child windows with it; their guards are
    // then empty and they are skipped.
    const QList<QPointer<QWidget>> windows = std::exchange(m_arrWindows, {});
    for (const QPointer<QWidget>& w : windows) delete w.data();
    const QList<CRunObject*> objects = std::exchange(m_arrObjects, {});
    for (CRunObject* o : objects) delete o;
}

void CFrameMgr::RegisterWindow(QWidget* pWnd) {
    if (Globals::m_pCurrentFrameMgr) Globals::m_pCurrentFrameMgr->m_arrWindows.append(pWnd);
}

void CFrameMgr::ForwardKey(int nChar) {
    CFrameMgr* run = Globals::m_pCurrentFrameMgr;
    if (run && run->m_pfnOnKeyDown) run->m_pfnOnKeyDown(nChar, 0, 0);
}
