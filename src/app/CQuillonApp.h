#pragma once

#include <QApplication>

#include "data/CAppSession.h"

class CQuillonDlg;

// The application object: the session, the start-up that runs the main window
// until it closes, the exit routine, the filter that sees every event first,
// and the instance record by which a second start finds the running window.
class CQuillonApp : public QApplication, public CAppSession {
    Q_OBJECT
public:
    // Process-wide settings that must be made before the application object
    // exists.
    static void PrepareProcess();
    // Keeps the web engine's logging to the warnings that matter.
    static void QuietWebEngine();

    CQuillonApp(int& argc, char** argv);
    ~CQuillonApp() override;

    // The one application object; null before it exists.
    static CQuillonApp* Current();

    // Runs the program: InitInstance, then ExitInstance; returns the exit code.
    int Run();
    // The start-up; runs the main window until it closes. Always false: the
    // program then ends through ExitInstance.
    bool InitInstance();
    int ExitInstance();
    // Sees every event before its receiver; true when it is consumed.
    bool PreTranslateMessage(QObject* receiver, QEvent* e);

    // True when another instance runs and has been brought to the front.
    bool isRunning();
    // Records the main window for a second start to find (only with an open
    // database), replacing any earlier record.
    void WriteInstanceRecord();
    static void DeleteInstanceRecord();

    CQuillonDlg* m_pMainWnd = nullptr;  // while the main window runs
    bool m_bCourseLoaded = false;       // the main window read the course file

protected:
    bool notify(QObject* receiver, QEvent* e) override;
};
