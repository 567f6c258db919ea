#include "Globals.h"

#include <QFile>
#include <QImage>
#include <cerrno>

#include "CAppSession.h"
#include "CCourseReader.h"
#include "CDBImage.h"
#include "CKM.h"
#include "CProgressDb.h"
#include "CProgressStore.h"
#include "CTM.h"
#include "CTest.h"
#include "CTestTM.h"
#include "CVideo.h"
#include "CZSD.h"
#include "CZhangjie.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Gbk.h"
#include "platform/base/RegularFile.h"
#include "platform/base/TextFile.h"

namespace {

struct ModuleRow {
    const char* code;
    const char* title;
};

// The maker's module table; this program is row 9 and no other row is used.
const ModuleRow kModules[22] = {
    {"", ""}, {"", ""}, {"", ""},
    {"", ""}, {"", ""}, {"", ""},
    {"", ""}, {"", ""}, {"RUVO", "云帆讲台"},
    {"", ""}, {"", ""}, {"", ""},
    {"", ""}, {"", ""}, {"", ""},
    {"", ""}, {"", ""}, {"", ""},
    {"", ""}, {"", ""}, {"", ""},
    {"", ""},
};

// Longest entry text: the entry and its CR LF fit a 2048-byte buffer.
constexpr qsizetype kMaxEntry = 2045;

// Seconds a run's session id may move on past its start for a trace file of
// its own: far more runs than start at once, or than a clock set back meets.
constexpr int kMaxSessionTries = 3600;

QByteArray entryBytes(const QString& text)
{
    QByteArray bytes = Gbk::encode(text);
    if (bytes.size() > kMaxEntry) {
        // Cut on a character boundary so the log stays readable.
        QString cut = text;
        while (Gbk::encode(cut).size() > kMaxEntry) cut.chop(1);
        bytes = Gbk::encode(cut);
    }
    return bytes + "\r\n";
}

void writeEntry(const QString& text)
{
    const QString path = Globals::LogPath();
    if (path.isEmpty()) return;
    TextFile::append(path, text.isNull() ? QByteArray() : entryBytes(text));
}

}  // namespace

QString Globals::GetModuleCode()
{
    static QString buffer;
    if (m_nModuleID >= 1 && m_nModuleID <= 22)
        buffer = QString::fromUtf8(kModules[m_nModuleID - 1].code);
    return buffer;
}

QString Globals::GetModuleTitle()
{
    static QString buffer;
    if (m_nModuleID >= 1 && m_nModuleID <= 22)
        buffer = QString::fromUtf8(kModules[m_nModuleID - 1].title);
    return buffer;
}

void Globals::LoadKMFromXML()
{
    CCourseReader::Load(m_strAppDir.isEmpty()
                            ? QString()
                            : AppPaths::find(m_strAppDir, QStringLiteral("dat/tmdb/0000.dat")));
}

void Globals::FreeCourseModel()
{
    qDeleteAll(m_arrTM);
    m_arrTM.clear();
    for (CKM* km : std::as_const(m_arrKM)) {
        for (CZhangjie* zj : std::as_const(km->m_arrZhangjie)) qDeleteAll(zj->m_arrZSD);
        qDeleteAll(km->m_arrZhangjie);
        qDeleteAll(km->m_arrVideo);
        for (CTest* test : std::as_const(km->m_arrTest)) qDeleteAll(test->m_arrTestTM);
        qDeleteAll(km->m_arrTest);
        delete km;
    }
    m_arrKM.clear();
    m_pCurrentKM = nullptr;
}

QImage Globals::LoadPictureFile(const QString& path)
{
    QByteArray bytes;
    if (RegularFile::read(path, bytes) != RegularFile::Ok) return {};
    return CDBImage::Decode(bytes);
}

QString Globals::DataPath(const QString& name)
{
    return AppPaths::find(m_strAppDir, m_strDataFolder + u'/' + name);
}

QString Globals::LogPath()
{
    const CAppSession* session = CAppSession::Current();
    if (!session || m_strAppDir.isEmpty()) return {};
    return DataPath(session->m_strSessionID + QStringLiteral(".txt"));
}

void Globals::StartLog(const QString& text)
{
    // From here on, a file of the app folder refused as no regular file, or
    // as far too large, is named in the trace.
    RegularFile::setTrace(&Globals::WriteLog);
    // Each run its own session: ids tell runs apart by their second alone,
    // so a run whose trace file stands already (another run started in the
    // same second, perhaps by another learner of a shared folder, or a clock
    // set back) takes the next second whose file it makes itself. The id
    // keeps its form and stays within seconds of the start.
    CAppSession* session = CAppSession::Current();
    const QByteArray entry = text.isNull() ? QByteArray() : entryBytes(text);
    const QString first = session ? session->m_strSessionID : QString();
    for (int tries = 0; session && tries < kMaxSessionTries; ++tries) {
        const QString path = LogPath();
        if (path.isEmpty()) return;
        const int made = TextFile::makeNew(path, entry);
        if (made == 0) return;
        // No trace can be made at all (no data folder, no permission): the
        // id of the start stands, and entries are lost as any are.
        if (made != EEXIST || !session->TakeNextSecond()) break;
    }
    if (session) session->m_strSessionID = first;
    writeEntry(text);
}

void Globals::WriteLog(const QString& text)
{
    writeEntry(text);
}

void Globals::OpenConnection()
{
    CloseConnection();
    m_pConnection = CProgressDb::OpenAppDatabase();
}

void Globals::CloseConnection()
{
    delete std::exchange(m_pConnection, nullptr);
}

bool Globals::ExecuteSQL(const QString& sql, const QVariantList& values)
{
    return m_pConnection && m_pConnection->Record(sql, values);
}

bool Globals::ReadSQL(const QString& sql, const QVariantList& values,
                      const std::function<void(const CDbRow&)>& row)
{
    if (m_pConnection) return m_pConnection->Read(sql, values, row);
    return CProgressDb::ReadFailed(sql, values, CProgressDb::NotOpenText());
}

int Globals::LoadLocalVersion()
{
    return CProgressStore::LoadLocalVersion();
}

void Globals::loadTMStatus()
{
    CProgressStore::LoadTMStatus();
}
void Globals::saveTMStatus()
{
    CProgressStore::SaveTMStatus();
}
void Globals::loadTestStatus()
{
    CProgressStore::LoadTestStatus();
}
void Globals::saveTestStatus()
{
    CProgressStore::SaveTestStatus();
}
void Globals::loadVideoStatus()
{
    CProgressStore::LoadVideoStatus();
}
void Globals::saveVideoStatus()
{
    CProgressStore::SaveVideoStatus();
}

void Globals::loadMethodStatus(int nTmid, const std::function<void(int nFrame, int nMethod)>& apply)
{
    CProgressStore::LoadMethodStatus(nTmid, apply);
}

QList<std::pair<int, int>> Globals::saveMethodStatus(int nTmid,
                                                     const QList<std::pair<int, int>>& unstored)
{
    return CProgressStore::SaveMethodStatus(nTmid, unstored);
}
