#pragma once

#include <QFileInfo>
#include <QUrl>
#include <QtTest>

#include "AppFixture.h"
#include "AppMainWindow.h"
#include "app/CQuillonDlg.h"
#include "data/Globals.h"
#include "platform/base/MsgBox.h"

// One main window for a whole test class, made as the program makes it, on a
// small app folder with an open database and a video folder. A test's
// initTestCase, init and cleanupTestCase call startCase, startRow and endCase.
class MainWindowTest : public QObject {
protected:
    void startCase()
    {
        m_fixture = new AppFixture;
        m_fixture->addVideoFolder();
        m_main = AppMainWindow::Open(*m_fixture);
        QVERIFY(m_main);
    }
    void startRow() { MsgBox::clear(); }
    void endCase()
    {
        delete m_main;
        Globals::CloseConnection();
        delete m_fixture;
    }
    static QString fileName(const QUrl& url) { return QFileInfo(url.toLocalFile()).fileName(); }

    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
};
