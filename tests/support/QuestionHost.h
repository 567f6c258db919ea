#pragma once

#include <QtTest>

#include "TestGuard.h"
#include "platform/ui/ChildPopup.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

// The page that hosts question runs in tests, as the exercise player does:
// the main window's client size at the screen's corner, the carrier of the
// runs' popups and the route of their keys. Counts the finish messages a run
// posts, which carry no parameters. Header only: only tests that link the
// window layer use it.
class QuestionHost : public Window {
public:
    int finished = 0;

    // Shows it and makes it the popup host and key route; false when it is
    // not shown.
    bool Open()
    {
        ChildPopup::SetPopupHost(this);
        KeyRouter::SetRoute(this, KeyRouter::ForwardConsumeEnterEscape);
        resize(1013, 604);
        move(0, 0);
        show();
        return TestGuard::WindowExposed(this);
    }

protected:
    qintptr OnMessage(int nMsg, qintptr wParam, qintptr lParam) override
    {
        if (nMsg == WM_QUESTION_FINISHED && wParam == 0 && lParam == 0) ++finished;
        return 0;
    }
};
