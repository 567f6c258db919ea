#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>

class CKM;
class CTM;
class CFrameMgr;
class CFrame;
class CTest4Dlg;
class QFont;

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

    static inline QList<CKM*> m_arrKM;    // every subject in course-file order; owns them
    static inline CKM* m_pCurrentKM = nullptr;
    static inline QList<CTM*> m_arrTM;    // every kept question in course-file order; owns them

    static inline CFrameMgr* m_pCurrentFrameMgr = nullptr;  // the running question script
    static inline CFrame* m_pCurrentFrame = nullptr;        // the frame being shown
    static inline QFont* m_pFont = nullptr;                 // shared control font of the script
    static inline CTest4Dlg* m_pTestToolbar = nullptr;
    static inline void* m_pTaskAndSM = nullptr;             // nothing reads it

    static inline int m_bNoVideo = 0;
    // Written by the version-check worker, read by the user-interface thread.
    static inline std::atomic<int> m_bUpdateReady{0};
    static inline int m_bExerRunning = 0;  // only under m_csExerRunning
    static inline QMutex m_csExerRunning;

    // Module code and display name of this module's row of the module table.
    static QString GetModuleCode();
    static QString GetModuleTitle();

    // Full path of a file of the data folder ("pf_blue").
    static QString DataPath(const QString& name);

    // Session trace log, one file per session id in the data folder. StartLog
    // begins the run's log (appending when a run of the same second already
    // wrote one); WriteLog appends. A null text writes no entry. Failures are
    // silent.
    static void StartLog(const QString& text);
    static void WriteLog(const QString& text);
    static QString LogPath();
};
