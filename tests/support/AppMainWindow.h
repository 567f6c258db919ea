#pragma once

#include <QtTest>

#include "AppFixture.h"
#include "HtmlViewTester.h"
#include "TestGuard.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/Globals.h"
#include "platform/web/HtmlView.h"

// The start of the app tests: the fixture's folder made the app folder, its
// database open and a main window made as the program makes it, shown, with
// its home page loaded. Header only: the support library links no app, so only
// tests that link it (or its AddressSanitizer build) use this.
class AppMainWindow {
public:
    // The window, or null (nothing left open but the database) when a step
    // fails.
    static CQuillonDlg* Open(const AppFixture& f,
                             const QString& sessionID = QStringLiteral("qvm20260101-080000"))
    {
        return Open(f.path(), sessionID);
    }

    // The same on any app folder (the benchmarks' copy of the demo folder).
    static CQuillonDlg* Open(const QString& appDir,
                             const QString& sessionID = QStringLiteral("qvm20260101-080000"))
    {
        Globals::m_strAppDir = appDir;
        CQuillonApp::Current()->m_strSessionID = sessionID;
        Globals::OpenConnection();
        if (!Globals::m_pConnection) return nullptr;
        auto* main = new CQuillonDlg;
        if (main->Create(nullptr)) {
            main->show();
            if (TestGuard::WindowExposed(main) && HtmlViewTester::waitForLoaded(main->View()))
                return main;
        }
        delete main;
        return nullptr;
    }
};
