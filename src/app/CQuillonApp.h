#pragma once

#include <QApplication>

#include "data/CAppSession.h"

// The application object: the session, start-up and the exit routine.
class CQuillonApp : public QApplication, public CAppSession {
    Q_OBJECT
public:
    // Process-wide settings that must be made before the application object
    // exists.
    static void PrepareProcess();

    CQuillonApp(int& argc, char** argv);
    ~CQuillonApp() override;

    // Runs the program and returns its exit code.
    int Run();
};
