#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class CRunObject;

// The question script base: one object is one run of one question. For now it
// holds the run's registries, its current frame and its key callback; the rest
// of the run follows with the engine.
class CFrameMgr {
public:
    // The script's key callback: the key number and two values that are always
    // 0; the result is ignored.
    using KeyCallback = int (*)(int nChar, int nRepCnt, int nFlags);

    CFrameMgr();
    // Destroys every window of the run, then deletes every object of the run,
    // each in the order of registration. A window that Qt already deleted with
    // its parent is skipped.
    virtual ~CFrameMgr();
    CFrameMgr(const CFrameMgr&) = delete;
    CFrameMgr& operator=(const CFrameMgr&) = delete;

    // Appends a window to the window registry of the running script, if one
    // runs; the run then destroys it.
    static void RegisterWindow(QWidget* pWnd);

    // Hands a key to the running script's key callback as (key, 0, 0), when a
    // script with a callback runs. Installed as the key router's forwarder.
    static void ForwardKey(int nChar);

    int m_nCurFrame = 0;                    // current frame, 1-based; 0 before the run starts
    QList<CRunObject*> m_arrObjects;        // objects owned by the run
    QList<QPointer<QWidget>> m_arrWindows;  // windows owned by the run
    KeyCallback m_pfnOnKeyDown = nullptr;
};
