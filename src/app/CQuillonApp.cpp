#include "CQuillonApp.h"

#include <QLabel>

#include "data/Globals.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Clock.h"
#include "platform/ui/WidgetMsgBox.h"

void CQuillonApp::PrepareProcess()
{
    // Screenshots and script coordinates are device pixels of an 800 by 600
    // frame: one logical pixel must be one device pixel.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

CQuillonApp::CQuillonApp(int& argc, char** argv) : QApplication(argc, argv)
{
    m_tStart = Clock::now();
    m_strSessionID = MakeSessionID(m_tStart);
    Globals::m_strAppDir = AppPaths::executableDir();
    Globals::StartLog(QStringLiteral("CQuillonApp::CQuillonApp exited ok!"));
    WidgetMsgBox::install();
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
