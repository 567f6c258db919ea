#pragma once

#include <QList>
#include <QRect>

#include "data/Globals.h"
#include "engine/CFrameInfo.h"
#include "engine/CFrameMgr.h"
#include "engine/CTMFactory.h"
#include "platform/ui/InputState.h"

// A question script for tests: on every frame a left press in kMethod1 does
// the step by method 1, one in kMethod2 by method 2 (a method the frame's hint
// lines do not name is not recorded); a press anywhere else does nothing. Keys are kept in keys().
// Header only: only tests that link the engine use it.
class TestClickScript : public CFrameMgr {
public:
    static constexpr QRect kMethod1{100, 100, 200, 100};
    static constexpr QRect kMethod2{400, 300, 200, 100};

    static void Register(int nNumber)
    {
        CTMFactory::Register(nNumber, &CTMFactory::Make<TestClickScript>);
    }
    static QList<int>& keys()
    {
        static QList<int> k;
        return k;
    }

    void SetupFrame(int n) override
    {
        if (n < 1 || n > m_arrFrames.size()) return;
        m_pfnOnKeyDown = &OnKey;
        m_arrFrames[n - 1]->m_pFrame->m_pfnOnLButtonDown = &OnLButtonDown;
    }

private:
    static int OnKey(int nChar, int, int)
    {
        keys() << nChar;
        return 0;
    }
    static int OnLButtonDown(CBkDialog* pFrame)
    {
        CFrameMgr* run = Globals::m_pCurrentFrameMgr;
        if (!run) return 0;
        const QPoint at = InputState::CursorPos(pFrame);
        const int method = kMethod1.contains(at) ? 1 : kMethod2.contains(at) ? 2 : 0;
        if (method == 0) return 0;
        // A frame whose description names no such method only steps on.
        const int frame = run->m_nCurFrame;
        if (method <= run->m_arrFrames[frame - 1]->m_helpInfo.m_arrLines.size())
            run->SaveMethod(frame, method);
        return CFrameMgr::NextFrameOfCurrent();
    }
};
