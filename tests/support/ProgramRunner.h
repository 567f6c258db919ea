#pragma once

#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "AppFixture.h"
#include "TestGuard.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "app/CSplashWnd.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Spin.h"

// Runs the whole program on an app folder, start-up to exit routine, through
// the application object. `during` runs once the main window shows, its splash
// window has gone and its home page is in; the window is closed after it
// unless `during` closed it. Header only: only tests that link the app use it.
class ProgramRunner {
public:
    static int Run(const AppFixture& f, const std::function<void(CQuillonDlg&)>& during)
    {
        return Run(f.path(), during);
    }
    static int Run(const QString& appDir, const std::function<void(CQuillonDlg&)>& during)
    {
        AppPaths::setExecutableDirForTest(appDir);
        QTimer poll;
        bool ran = false;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            CQuillonDlg* main = CQuillonDlg::Main();
            if (ran || !main || !main->isVisible()) return;
            ran = true;
            poll.stop();
            const auto closeAtEnd = qScopeGuard([] {
                if (CQuillonDlg* m = CQuillonDlg::Main()) m->close();
            });
            if (!TestGuard::Until(
                    [&] { return !CSplashWnd::Current() && !main->View()->isLoading(); }))
                QFAIL("the main window did not settle");
            during(*main);
        });
        poll.start();
        // A program that never shows its window must not hang the test: it
        // is closed when the test's guard runs out.
        QTimer guard;
        guard.setSingleShot(true);
        guardClosed() = false;
        QObject::connect(&guard, &QTimer::timeout, [] {
            guardClosed() = true;
            if (CQuillonDlg* m = CQuillonDlg::Main()) m->close();
        });
        guard.start(TestGuard::Left());
        const int rc = CQuillonApp::Current()->Run();
        AppPaths::setExecutableDirForTest({});
        if (!ran) qWarning("the main window never showed");
        return rc;
    }
    // The last Run's guard ran out and closed the main window: the program
    // did not end by itself.
    static bool GuardClosed() { return guardClosed(); }

private:
    static bool& guardClosed()
    {
        static bool closed = false;
        return closed;
    }
};
