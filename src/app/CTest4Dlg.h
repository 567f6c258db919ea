#pragma once

#include "platform/ui/Window.h"

// The floating test toolbar. Only the entry the question grid uses is here
// yet; the toolbar follows with the test flow.
class CTest4Dlg : public Window {
    Q_OBJECT
public:
    CTest4Dlg() = default;
    void GoToQuestion(int n);
};
