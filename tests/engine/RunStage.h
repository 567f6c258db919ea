#pragma once

#include <QPointer>
#include <QWindow>
#include <memory>

#include "data/Globals.h"
#include "engine/CFrame.h"
#include "engine/CFrameMgr.h"
#include "platform/ui/Window.h"

// A running script with one visible 800 by 600 frame at the origin of a host
// window that reaches beyond it, as a script's SetupFrame finds it.
struct RunStage {
    Window host;
    std::unique_ptr<CFrameMgr> run;
    QPointer<CFrame> frame;

    RunStage()
    {
        host.resize(900, 700);
        run = std::make_unique<CFrameMgr>();
        Globals::m_pCurrentFrameMgr = run.get();
        frame = new CFrame(&host);
        frame->Create(CBkDialog::IDD_CHILD, &host);
        frame->setGeometry(0, 0, 800, 600);
        frame->show();
        Globals::m_pCurrentFrame = frame;
        host.show();
    }
    ~RunStage() { EndRun(); }

    void EndRun()
    {
        run.reset();
        Globals::m_pCurrentFrameMgr = nullptr;
        Globals::m_pCurrentFrame = nullptr;
    }
    QWindow* window() { return host.windowHandle(); }
    // A point of a widget in the host window's coordinates.
    QPoint at(const QWidget* w, QPoint p) { return w->mapTo(&host, p); }
};
