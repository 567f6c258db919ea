#pragma once

#include "platform/ui/Window.h"

// The page that hosts question runs in tests, as the exercise player does:
// the main window's client size at the screen's corner, the carrier of the
// runs' popups and the route of their keys. Counts the finish messages.
class QuestionHost : public Window {
public:
    int finished = 0;

    // Shows it and makes it the popup host and key route; false when it is
    // not shown.
    bool Open();

protected:
    qintptr OnMessage(int nMsg, qintptr wParam, qintptr lParam) override;
};
