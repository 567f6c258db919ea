#pragma once

#include <QString>

// Shows the program's messages in real message boxes; a message without a
// caption of its own carries `caption`.
class WidgetMsgBox {
public:
    static void install(const QString& caption);
};
