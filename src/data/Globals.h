#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <utility>

class CKM;
class CTM;
class CFrameMgr;
class CFrame;
class CTest4Dlg;
class QFont;
class CProgressDb;
class CDbRow;
class QImage;

// The state the whole program shares and the static operations of the course
// data and progress store. Nothing creates an instance.
class Globals {
public:
    Globals() = delete;

    static inline QString m_strAppDir;  // folder of the executable, no trailing separator
    static inline const QString m_strDataFolder = QStringLiteral("pf_blue");
    static inline const QString m_strProductName = QStringLiteral("砺学舟");
    static inline const int m_nModuleID = 9;
    static inline const int m_nProgramVersion = 20120830;

    // The progress database; null when it could not be opened, and then the
    // progress goes to the text files of the data folder. One that can only
    // be read is read, and the progress goes to the text files too.
    static inline CProgressDb* m_pConnection = nullptr;
    static inline CProgressDb* m_pCourseConnection = nullptr;  // never opened

    static inline QList<CKM*> m_arrKM;  // every subject in course-file order; owns them
    static inline CKM* m_pCurrentKM = nullptr;
    static inline QList<CTM*> m_arrTM;  // every kept question in course-file order; owns them

    static inline CFrameMgr* m_pCurrentFrameMgr = nullptr;  // the running question script
    static inline CFrame* m_pCurrentFrame = nullptr;        // the frame being shown
    static inline QFont* m_pFont = nullptr;                 // shared control font of the script
    static inline CTest4Dlg* m_pTestToolbar = nullptr;
    static inline void* m_pTaskAndSM = nullptr;  // nothing reads it

    static inline int m_bNoVideo = 0;
    // Written by the version-check worker, read by the user-interface thread.
    static inline std::atomic<int> m_bUpdateReady{0};
    static inline int m_bExerRunning = 0;  // only under m_csExerRunning
    static inline QMutex m_csExerRunning;

    // Steps the running script to its next frame. Defined by the engine
    // (CFrameMgr.cpp), so only programs that link the engine may call it.
    static void AdvanceCurrentScript();
    // Stops the main window's step timer; 0. Defined by the app
    // (CQuillonDlg.cpp), as only the main window has that timer.
    static int StopStepTimer();

    // Module code and display name of this module's row of the module table.
    static QString GetModuleCode();
    static QString GetModuleTitle();

    // Reads the course file dat/tmdb/0000.dat into the course model.
    static void LoadKMFromXML();
    // Deletes the whole course model (questions, subjects with their chapters,
    // knowledge points, videos and papers) and empties it.
    static void FreeCourseModel();
    // A picture file (JPEG, BMP, ...) decoded; a null image when it cannot be
    // read or decoded.
    static QImage LoadPictureFile(const QString& path);

    // Full path of a file of the data folder ("pf_blue").
    static QString DataPath(const QString& name);

    // Session trace log, one file per session id in the data folder. StartLog
    // begins the run's log in a file of its own: where one of the session's
    // id stands already (a run started in the same second), the session
    // takes the id of the next second whose file it can make. From then on
    // the files refused as no regular file or as far too large (RegularFile)
    // are named in it; WriteLog appends. A null text writes no entry.
    // Failures are silent.
    static void StartLog(const QString& text);
    static void WriteLog(const QString& text);
    static QString LogPath();

    // Progress database (details in CProgressDb).
    static void OpenConnection();
    static void CloseConnection();
    // Runs one statement that returns no rows; each `?` takes the next value,
    // so texts are never spliced into the SQL:
    //     Globals::ExecuteSQL(u"insert into tb_op_tm_detail(f_userid,f_sessionid,"
    //                         "f_opid,f_id,f_fmindex,f_method) values(?,?,?,?,?,?)"_s,
    //                         {user, session, opid, tmid, frame, method});
    // True when it succeeded, or when it is kept because another program
    // holds the database for writing: it is written once that program lets
    // go (CProgressDb::Record). A failure is written to the trace log with
    // the statement and its values; nothing is shown. Without a database
    // nothing is written and the answer is false.
    static bool ExecuteSQL(const QString& sql, const QVariantList& values = {});
    // Runs a query and hands each row to row, first to last. A database error
    // (also: no database open) shows its text in a message box and ends the
    // read; false then.
    static bool ReadSQL(const QString& sql, const QVariantList& values,
                        const std::function<void(const CDbRow&)>& row);
    // Newest version recorded in tb_localversion, 0 when none.
    static int LoadLocalVersion();

    // Progress load and save (details in CProgressStore).
    static void loadTMStatus();
    static void saveTMStatus();
    static void loadMethodStatus(int nTmid,
                                 const std::function<void(int nFrame, int nMethod)>& apply);
    static QList<std::pair<int, int>> saveMethodStatus(int nTmid,
                                                       const QList<std::pair<int, int>>& unstored);
    static void loadTestStatus();
    static void saveTestStatus();
    static void loadVideoStatus();
    static void saveVideoStatus();
};
