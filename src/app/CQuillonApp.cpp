#include "CQuillonApp.h"

#include <QLabel>

#include "data/Globals.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Clock.h"
#include "platform/ui/WidgetMsgBox.h"
#include "platform/ui/WindowLayer.h"

void CQuillonApp::PrepareProcess()
{
    WindowLayer::PrepareProcess();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

CQuillonApp::CQuillonApp(int& argc, char** argv) : QApplication(argc, argv)
{
    m_tStart = Clock::now();
    m_strSessionID = MakeSessionID(m_tStart);
    Globals::m_strAppDir = AppPaths::executableDir();
    Globals::StartLog(QStringLiteral("CQuillonApp::CQuillonApp exited ok!"));
    WidgetMsgBox::install();
    WindowLayer::Install();
}

CQuillonApp::~CQuillonApp() = default;

int CQuillonApp::Run()
{
    QLabel window(Globals::m_strProductName);
    window.setAlignment(Qt::AlignCenter);
    window.resize(1017, 688);
    window.show();
    return exec();
}
