#include "CQuillonApp.h"

#include <malloc.h>
#include <unistd.h>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtEndian>

#include "app/CQuillonDlg.h"
#include "app/CSplashWnd.h"
#include "data/CDbRow.h"
#include "data/CKM.h"
#include "data/CProgressDb.h"
#include "data/CSaveFailure.h"
#include "data/Globals.h"
#include "data/SqliteFolder.h"
#include "engine/CFrameMgr.h"
#include "platform/base/AppPaths.h"
#include "platform/base/BrokenPipes.h"
#include "platform/base/Clock.h"
#include "platform/base/EndSignals.h"
#include "platform/base/MsgBox.h"
#include "platform/desktop/IBusEngines.h"
#include "platform/desktop/SessionManagerClient.h"
#include "platform/desktop/UrlOpener.h"
#include "platform/ui/WidgetMsgBox.h"
#include "platform/ui/WindowHandle.h"
#include "platform/ui/WindowLayer.h"
#include "platform/web/LocalFileGuard.h"
#include "platform/web/LocalPageScheme.h"
#include "platform/web/PageFonts.h"
#include "scripts/CScriptRegistry.h"

namespace {

// What the preparation of the process has to say, traced once the trace log
// has begun.
QStringList& preparationNotes()
{
    static QStringList notes;
    return notes;
}

}  // namespace

void CQuillonApp::PrepareProcess()
{
    // First: before anything can wait, a signal ends the program in order
    // (once its main window runs); and before the first thread, as the
    // handlers are the process's.
    EndSignals::Install();
    // A write to a server, a bus peer or a helper that has gone fails where it
    // is made instead of ending the program: before the first thread too.
    BrokenPipes::Ignore();
    // Before any variable below is set: the learner's browser gets the
    // environment as the program found it.
    UrlOpener::KeepEnvironment();
    // Forks the session manager's connection: before any thread.
    SessionManagerClient::PrepareProcess();
    // A question's pictures are megabytes each. By default the allocator gives
    // such blocks back to the system when they are freed and maps fresh pages
    // for the next question, which then fault in one by one (a question with
    // large pictures loaded 1.7x slower). Kept in the heap they are reused;
    // resident memory stays flat over hundreds of loads all the same.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // Blocks freed by other threads are kept the same way, in arenas of
    // their own; every lesson opened starts new media threads, and resident
    // memory grew by the arenas they took. Two arenas serve every thread.
    mallopt(M_ARENA_MAX, 2);
    WindowLayer::PrepareProcess();
    SqliteFolder::PrepareProcess();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web engine's sandbox cannot run as root and the engine then refuses
    // to start; the pages it shows are our own local files.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QuietWebEngine();
    // The engine takes its schemes and its command line only before it starts.
    LocalPageScheme::Register();
    LocalFileGuard::PrepareProcess();
    // After the runtime folder is settled, before anything reads the fonts.
    PageFonts::Install();
    // Before the application object loads the input module.
    preparationNotes() << IBusEngines::PrepareProcess();
}

void CQuillonApp::QuietWebEngine()
{
    // The engine's start-up report (its GL settings, the sandbox, told as
    // plain information) is for its own developers; warnings stay.
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.webenginecontext.info=false\n"
                       "qt.webenginecontext.debug=false\n"
                       "default.info=false"));
    // Chromium's own log lines (a GPU channel that retries, ...) say nothing a
    // learner or we can act on; fatal ones still show.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level")) {
        flags += flags.isEmpty() ? "--log-level=3" : " --log-level=3";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    // Without a session's runtime folder Qt settles on one of its own in the
    // temporary folder (and warns at every asking); the one it settled on is
    // named for all that follows, the web engine's processes too, before any
    // thread runs. A folder Qt refuses (a link, another user's, open to
    // others) is left as it is, and there is then none.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString dir = AppPaths::runtimeFolder();
        if (!dir.isEmpty()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
    }
}

CQuillonApp::CQuillonApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // The main window's close ends the program, not the last window's.
    setQuitOnLastWindowClosed(false);
    // No application display name: the window system would append it to
    // every title, and the program's titles stand alone.
    WidgetMsgBox::install(Globals::m_strProductName);
    WindowLayer::Install();
    CScriptRegistry::RegisterAll();
    // The session manager asks for the data to be kept at every checkpoint
    // (a saved session, a logout that may yet be cancelled): what the end
    // would keep is written, the manager told whether it was, and the program
    // goes on. Its Die ends the program as the quit button does.
    auto* session = new SessionManagerClient(this);
    connect(session, &SessionManagerClient::note, this,
            [](const QString& line) { Globals::WriteLog(line); });
    connect(session, &SessionManagerClient::saveYourself, this,
            [this, session] { session->saveDone(!m_pMainWnd || Checkpoint()); });
    connect(session, &SessionManagerClient::die, this, [this] {
        if (m_bRunning) EndInOrder();
    });
    m_endTimer.setInterval(100);
    connect(&m_endTimer, &QTimer::timeout, this, &CQuillonApp::EndStep);
}

CQuillonApp::~CQuillonApp() = default;

CQuillonApp* CQuillonApp::Current()
{
    return qobject_cast<CQuillonApp*>(QCoreApplication::instance());
}

int CQuillonApp::Run()
{
    m_bMainClosed = false;
    m_bRunning = true;
    EndSignals::Watch(this, [this](int) { EndInOrder(); });
    InitInstance();
    // From here to the process's exit the end runs whatever started it; a
    // first signal lets it finish.
    EndSignals::EndUnderWay();
    const int rc = ExitInstance();
    m_endTimer.stop();
    m_bRunning = false;
    return rc;
}

void CQuillonApp::EndInOrder()
{
    if (m_endTimer.isActive()) return;
    Globals::WriteLog(QStringLiteral("CQuillonApp::EndInOrder()!"));
    m_endTimer.start();
    EndStep();
}

bool CQuillonApp::Checkpoint()
{
    Globals::WriteLog(QStringLiteral("CQuillonApp::Checkpoint()!"));
    // This runs inside the session manager's request: what cannot be kept is
    // told once it has its answer, so that a box does not hold its save (or
    // a logout) until the learner closes it.
    const int failures = CSaveFailure::Count();
    MsgBox::holdWhile([this] {
        CSaveFailure::Begin();
        if (m_pMainWnd) m_pMainWnd->SaveSettings();
        SaveProgress();
        CSaveFailure::End();
    });
    return CSaveFailure::Count() == failures;
}

void CQuillonApp::SaveProgress()
{
    if (!m_bCourseLoaded) return;
    Globals::saveTMStatus();
    Globals::saveVideoStatus();
    Globals::saveTestStatus();
}

void CQuillonApp::EndStep()
{
    // A popup menu, a message box or a dialog of its own runs a loop of its
    // own, which the main window's loop waits for; and code that goes on
    // after one may open the next. Each is closed as it comes, the menus
    // (over everything else) first.
    if (QWidget* popup = activePopupWidget()) {
        popup->close();
        return;
    }
    if (QWidget* modal = activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    // Before the main window runs its loop (while the course loads) the end
    // waits for it.
    CQuillonDlg* main = CQuillonDlg::Main();
    if (!main || m_bMainClosed || !main->IsRunning()) return;
    m_bMainClosed = true;
    // From the loop, not from this tick: a box the close shows (settings not
    // kept) is closed by the ticks that follow, and a timer's tick does not
    // come again while its own is still running.
    QTimer::singleShot(0, main, [main] { main->EndSession(); });
}

bool CQuillonApp::event(QEvent* e)
{
    if (e->type() == QEvent::Quit && m_pMainWnd) {
        EndInOrder();
        return true;
    }
    return QApplication::event(e);
}

bool CQuillonApp::InitInstance()
{
    // What the trace log's name needs comes first.
    m_tStart = Clock::now();
    m_tEnd = 0;
    m_strSessionID = MakeSessionID(m_tStart);
    Globals::m_strAppDir = AppPaths::executableDir();
    m_bCourseLoaded = false;
    CSaveFailure::Reset();
    Globals::StartLog(QStringLiteral("CQuillonApp::CQuillonApp exited ok!"));
    for (const QString& note : std::as_const(preparationNotes())) Globals::WriteLog(note);

    // Start-up steps that have nothing to do on this platform keep their
    // trace entries, so traces read the same wherever the program ran.
    Globals::WriteLog(QStringLiteral("InitCommonControlsEx(&InitCtrls)!"));
    Globals::WriteLog(QStringLiteral("CWinApp::InitInstance()!"));
    Globals::WriteLog(QStringLiteral("AfxOleInit();!"));
    Globals::WriteLog(QStringLiteral("AfxEnableControlContainer()!"));
    setOrganizationName(QStringLiteral("qvm"));
    Globals::WriteLog(QStringLiteral("SetRegistryKey(_T(qvm));"));
    Globals::WriteLog(QStringLiteral("GetModuleFileName(NULL,szExePath,MAX_PATH);"));

    Globals::m_bNoVideo =
        QFileInfo(AppPaths::find(Globals::m_strAppDir, QStringLiteral("dat/video"))).isDir() ? 0
                                                                                             : 1;
    Globals::OpenConnection();
    Globals::WriteLog(QStringLiteral("Globals::OpenConnection()!"));

    if (isRunning()) {
        Globals::CloseConnection();
        return false;
    }
    Globals::WriteLog(QStringLiteral("isRunning()!"));
    CSplashWnd::EnableSplashScreen(true);
    Globals::WriteLog(QStringLiteral("CSplashWnd::EnableSplashScreen(TRUE)!"));
    // Globals::m_csExerRunning is ready as it is.

    CQuillonDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return false;
}

int CQuillonApp::ExitInstance()
{
    CSplashWnd::HideSplash();
    if (m_bCourseLoaded) {
        // What cannot be kept is told in one message.
        CSaveFailure::Begin();
        SaveProgress();
        CSaveFailure::End();
    }
    if (Globals::m_pCurrentFrameMgr) {
        // Left without an attempt row.
        delete Globals::m_pCurrentFrameMgr;
        Globals::m_pCurrentFrameMgr = nullptr;
        Globals::m_pCurrentFrame = nullptr;
    }
    m_tEnd = Clock::now();
    if (Globals::m_pCurrentKM) {
        Globals::ExecuteSQL(QStringLiteral("insert into tb_op_login (f_sessionid,f_kmid,f_userid,"
                                           "f_start,f_end,f_jifen) values(?,?,?,?,?,?)"),
                            {m_strSessionID, Globals::m_pCurrentKM->m_nID, m_strUserID,
                             Clock::localText(m_tStart), Clock::localText(m_tEnd), 1});
    }
    Globals::FreeCourseModel();
    m_bCourseLoaded = false;
    Globals::CloseConnection();
    return 0;
}

bool CQuillonApp::notify(QObject* receiver, QEvent* e)
{
    if (PreTranslateMessage(receiver, e)) return true;
    return QApplication::notify(receiver, e);
}

bool CQuillonApp::PreTranslateMessage(QObject*, QEvent* e)
{
    // System keys (Alt held, F10) are forwarded to the running question and
    // consumed by the window layer's key routing, before any window sees them.
    return CSplashWnd::SplashFilterMessage(e);
}

bool CQuillonApp::isRunning()
{
    if (!Globals::m_pConnection) return false;
    quint32 handle = 0;
    Globals::ReadSQL(
        QStringLiteral("SELECT * FROM tb_rawdata where f_id = 0"), {}, [&](const CDbRow& row) {
            const QByteArray data = row.Bytes(QStringLiteral("f_data"));
            if (!row.Ok()) return;
            // Only a value of exactly four bytes is a window's number.
            handle = data.size() == 4 ? qFromLittleEndian<quint32>(data.constData()) : 0;
        });
    if (handle == 0) return false;
    const QString title = WindowHandle::GetWindowText(handle, 79);
    if (title.isEmpty() || !title.contains(Globals::m_strProductName)) return false;
    return WindowHandle::RestoreAndActivate(handle);
}

void CQuillonApp::WriteInstanceRecord()
{
    DeleteInstanceRecord();
    // A database open for reading only cannot hold the record.
    if (!Globals::m_pConnection || Globals::m_pConnection->IsReadOnly() || !m_pMainWnd) return;
    const quint32 handle = WindowHandle::Publish(m_pMainWnd);
    if (handle == 0) return;
    QByteArray data(4, '\0');
    qToLittleEndian(handle, data.data());
    // The program's own record, not the learner's: not counted among the
    // learner's records lost while another program holds the database.
    if (!Globals::m_pConnection->Record(
            QStringLiteral("insert into tb_rawdata (f_id,f_data) values(0,?)"), {data},
            CProgressDb::Bookkeeping))
        MsgBox::show(Globals::m_pConnection->LastError());
}

void CQuillonApp::DeleteInstanceRecord()
{
    if (Globals::m_pConnection && !Globals::m_pConnection->IsReadOnly())
        Globals::m_pConnection->Record(QStringLiteral("delete from tb_rawdata where f_id = 0"), {},
                                       CProgressDb::Bookkeeping);
}
