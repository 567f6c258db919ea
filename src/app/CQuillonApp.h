#pragma once

#include <QApplication>
#include <QTimer>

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
    // SIGTERM, SIGHUP and SIGINT (also one that came while the program
    // started), and a session manager's end (its Die), close the main window
    // as its quit button does while it runs (EndInOrder).
    int Run();
    // Ends the program as the main window's quit button does, whatever box or
    // popup is open: each popup menu is closed and each modal window cancelled
    // in turn, then the main window closes, and the exit routine keeps what
    // was being done.
    void EndInOrder();
    // A session manager's checkpoint: writes what the end would (the settings,
    // the progress held in memory) and goes on; the activity under way goes
    // on too. True when all of it was kept.
    bool Checkpoint();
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
    // A quit event (QCoreApplication::quit) ends the program in order too.
    bool event(QEvent* e) override;

private:
    // One step of the end: the top popup menu closed, else the top modal
    // window cancelled, or the main window closed once none is left.
    void EndStep();
    // The question, lesson and test progress of the loaded course, written
    // back.
    void SaveProgress();

    QTimer m_endTimer;  // the end's steps while it runs
    bool m_bMainClosed = false;
    bool m_bRunning = false;  // within Run
};
