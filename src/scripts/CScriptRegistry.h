#pragma once

#include <QList>

// Start-up of the question scripts: the program calls RegisterAll once,
// before the first question is created.
class CScriptRegistry {
public:
    CScriptRegistry() = delete;

    // Registers every CTMnnnn with the question factory and the context menus
    // with the window layer's popup menus.
    static void RegisterAll();
    // The numbers that have a script class, ascending.
    static QList<int> Numbers();
};
