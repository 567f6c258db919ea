#pragma once

// Shows the program's messages in real message boxes.
class WidgetMsgBox {
public:
    static void install();
};
