/*
 * Reads a pack's list backwards from the end of the file, then walks the entries and sends each to
 * the frame file, an image store or a nested list. Both the list and the extraction go through
 * LoadPack, which opens the pack once and fixes the size that later bounds are checked against.
 * List fields come through a sliding window, entry data through ReadAt, and both end in ReadFile.
 * A folder entry leads back into ReadEntries with its own region as the bounds. The first failure
 * ends the whole extraction, but what was already stored stays.
 */
#include "CExtractFiles.h"

#include <unistd.h>
#include <QFile>
#include <QtEndian>
#include <cerrno>

#include "CKM.h"
#include "Globals.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/RegularFile.h"
#include "platform/base/TextFile.h"

namespace {

std::function<void(const QString&)> g_openedHook;

// Text of a name or trailer ends at its first zero byte.
QByteArray cutAtZero(const QByteArray& bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

}  // namespace

CExtractFiles::CExtractFiles(const QString& strPackPath) : m_strPackPath(strPackPath) {}

CExtractFiles::~CExtractFiles() = default;

void CExtractFiles::SetImageStore(CImageMap* pMap, CImageList* pList)
{
    m_pMap = pMap;
    m_pList = pList;
}

QString CExtractFiles::ListFailedText()
{
    return QStringLiteral("读取文件列表失败，请与技术支持联系！");
}

void CExtractFiles::setOpenedHookForTest(std::function<void(const QString&)> hook)
{
    g_openedHook = std::move(hook);
}

QString CExtractFiles::ExtractFailedText()
{
    return QStringLiteral("Extra files error .");
}

// The limit counts GBK bytes, not characters: 130 Chinese characters take 260 bytes and fail the
// default limit, while 129 pass. An empty name is accepted.
bool CExtractFiles::IsEntryName(const QString& strName, int nMaxBytes)
{
    if (strName == u"." || strName == u"..") return false;
    if (strName.contains(u'/') || strName.contains(u'\\')) return false;
    return Gbk::encode(strName).size() < nMaxBytes;
}

CExtractFiles::Result CExtractFiles::Extract()
{
    QList<FileInfo> list;
    if (!ReadList(list)) {
        MsgBox::show(ListFailedText());
        return ListFailed;
    }
    // The folder name only has to be non-empty, since ExtractEntry refuses an empty one; no folder
    // of that name is created.
    if (!ExtractAll(list, QStringLiteral("notused"))) {
        MsgBox::show(ExtractFailedText());
        return ExtractFailed;
    }
    return Extracted;
}

bool CExtractFiles::ReadList(QList<FileInfo>& list)
{
    return ReadListWith(list, {kMaxCount, kMaxName});
}

bool CExtractFiles::ReadListFile(QList<FileInfo>& list)
{
    return ReadListWith(list, {100, 201});
}

// Opened once, its size taken then: nothing is read past that size, so a
// pack cut meanwhile fails to read, as a corrupt one, where a mapping of it
// would take the program down.
bool CExtractFiles::LoadPack()
{
    // Later calls keep the first descriptor and size, so a list and the data it points to come
    // from the same open file.
    if (m_pPackFile) return true;
    auto file = std::make_unique<QFile>();
    if (RegularFile::open(*file, m_strPackPath) != RegularFile::Ok) return false;
    m_nPackSize = file->size();
    m_pPackFile = std::move(file);
    m_baWindow.clear();
    m_nWindowAt = 0;
    if (g_openedHook) g_openedHook(m_strPackPath);
    return true;
}

bool CExtractFiles::ReadFile(qint64 pos, char* data, qint64 size)
{
    const int fd = m_pPackFile->handle();
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size_t(size), off_t(pos));
        // A signal may interrupt the read before any byte arrives; that is no failure, so the same
        // range is asked for again. A short read likewise goes on with the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // cut short since it was opened, or failing
        data += n;
        pos += n;
        size -= n;
    }
    return true;
}

// The pointer leads into m_baWindow, so a caller must copy or decode the bytes before asking for
// another piece that may move the window.
const char* CExtractFiles::Piece(qint64 pos, qint64 size)
{
    if (pos < 0 || size < 0 || size > kWindow || pos + size > m_nPackSize) return nullptr;
    if (pos < m_nWindowAt || pos + size > m_nWindowAt + m_baWindow.size()) {
        // Lists are read backwards: the window ends where the piece does.
        const qint64 end = pos + size;
        // In a pack of 200000 bytes, the piece at 199996 of size 4 loads 134464 to 200000; pieces
        // further back are then served from memory until one starts before 134464.
        const qint64 start = qMax<qint64>(0, end - kWindow);
        m_baWindow.resize(end - start);
        m_nWindowAt = start;
        if (!ReadFile(start, m_baWindow.data(), m_baWindow.size())) {
            // The window was already resized and moved; emptying it keeps later requests from
            // taking its unread bytes for pack data.
            m_baWindow.clear();
            return nullptr;
        }
    }
    return m_baWindow.constData() + (pos - m_nWindowAt);
}

bool CExtractFiles::ReadAt(qint64 pos, qint64 size, QByteArray& bytes)
{
    // The size is checked before the buffer is allocated, so a corrupt entry cannot ask for more
    // memory than kMaxEntry.
    if (pos < 0 || size < 0 || pos + size > m_nPackSize || size > kMaxEntry) return false;
    if (pos >= m_nWindowAt && pos + size <= m_nWindowAt + m_baWindow.size()) {
        bytes = QByteArray(m_baWindow.constData() + (pos - m_nWindowAt), size);
        return true;
    }
    bytes.resize(size);
    if (ReadFile(pos, bytes.data(), size)) return true;
    bytes.clear();
    return false;
}

bool CExtractFiles::ReadU32(qint64 pos, quint32& value)
{
    const char* piece = Piece(pos, 4);
    if (!piece) return false;
    value = qFromLittleEndian<quint32>(piece);
    return true;
}

bool CExtractFiles::ReadListWith(QList<FileInfo>& list, const Limits& limits)
{
    list.clear();
    if (!LoadPack()) return false;
    // The last thing in a pack is the trailer text followed by its length. ReadString moves pos to
    // the start of that text, which is where the top-level list ends.
    qint64 pos = m_nPackSize;
    QByteArray trailer;
    if (!ReadString(pos, 0, limits.nMaxName, trailer) || cutAtZero(trailer) != kTrailer)
        return false;
    QList<FileInfo> entries;
    qint64 nEntriesStart = 0;
    if (!ReadEntries(pos, 0, limits, entries, nEntriesStart)) return false;
    list = entries;
    return true;
}

// The text lies before its four-byte length, so it is read from behind. On success pos moves to
// the start of the text; on failure it stays. The move uses the stored length, not the cut text:
// 22 stored bytes, the last one zero, give 21 bytes of text and move pos back by 26.
bool CExtractFiles::ReadString(qint64& pos, qint64 floor, int nMaxLen, QByteArray& text)
{
    quint32 length = 0;
    if (pos - 4 < floor || !ReadU32(pos - 4, length)) return false;
    if (length >= quint32(nMaxLen)) return false;
    const qint64 start = pos - 4 - qint64(length);
    const char* piece = start < floor ? nullptr : Piece(start, length);
    if (!piece) return false;
    text = QByteArray(piece, length);
    text = cutAtZero(text);
    pos = start;
    return true;
}

bool CExtractFiles::ReadEntry(qint64& pos, qint64 floor, int nMaxName, FileInfo& entry)
{
    QByteArray name;
    if (!ReadString(pos, floor, nMaxName, name)) return false;
    // Before the name lie nine fixed bytes: offset (4), size (4) and flags (1). With a name of 5
    // bytes and its length field the entry takes 9 + 5 + 4 = 18 bytes.
    const char* fixed = pos - 9 < floor ? nullptr : Piece(pos - 9, 9);
    if (!fixed) return false;
    entry.m_nOffset = qFromLittleEndian<quint32>(fixed);
    entry.m_nSize = qFromLittleEndian<quint32>(fixed + 4);
    entry.m_byFlags = quint8(fixed[8]);
    entry.m_strName = Gbk::decode(name);
    pos -= 9;
    return IsEntryName(entry.m_strName, nMaxName);
}

bool CExtractFiles::ReadEntries(qint64 end, qint64 floor, const Limits& limits,
                                QList<FileInfo>& list, qint64& nEntriesStart)
{
    quint32 count = 0;
    quint32 base = 0;
    // A list ends with its base offset and then its entry count, four bytes each; the entries lie
    // before them.
    if (end - 8 < floor || !ReadU32(end - 4, count) || !ReadU32(end - 8, base)) return false;
    qint64 pos = end - 8;
    // Every entry takes at least kMinEntry bytes, which bounds the count by the
    // bytes the region has left.
    if (qint64(count) > limits.nMaxCount || qint64(count) * kMinEntry > pos - floor) return false;

    list.clear();
    // Reading backwards puts the entry stored last first in the list, and extraction follows that
    // order. Of two pictures with the same key, the one stored earlier in the pack therefore
    // replaces the other.
    for (quint32 i = 0; i < count; ++i) {
        FileInfo entry;
        if (!ReadEntry(pos, floor, limits.nMaxName, entry)) return false;
        // Stored offsets count from the list's base: base 1000 and offset 24 give position 1024 in
        // the pack.
        entry.m_nOffset += base;
        list.append(entry);
    }
    nEntriesStart = pos;

    // This needs a second pass, because where the entries start is known only after the last of
    // them has been read. A file's data need only lie inside the pack, not inside its folder's
    // region.
    for (const FileInfo& entry : list) {
        const qint64 entryEnd = entry.m_nOffset + entry.m_nSize;
        // A folder's region lies inside its parent's, before the parent's list,
        // so each level is smaller than the one above and a folder cannot hold
        // itself.
        if (entry.IsFolder() ? entry.m_nOffset < floor || entryEnd > nEntriesStart
                             : entryEnd > m_nPackSize)
            return false;
    }
    return true;
}

bool CExtractFiles::ExtractAll(const QList<FileInfo>& list, const QString& strFolder)
{
    if (m_strPackPath.isEmpty() || !QFile::exists(m_strPackPath)) return false;
    if (!LoadPack()) return false;
    return ExtractList(list, strFolder, 0);
}

bool CExtractFiles::ExtractList(const QList<FileInfo>& list, const QString& strFolder, int nDepth)
{
    for (const FileInfo& entry : list) {
        const bool ok = entry.IsFolder() ? ExtractFolder(entry, strFolder, nDepth)
                                         : ExtractEntry(entry, strFolder);
        if (!ok) return false;
    }
    return true;
}

bool CExtractFiles::ExtractFolder(const FileInfo& entry, const QString& strFolder, int nDepth)
{
    // The top level has depth 0, so 32 nested folders pass and the next one fails. Name and range
    // are checked here as well, because ExtractAll takes its list from the caller.
    if (nDepth >= kMaxDepth || !IsEntryName(entry.m_strName)) return false;
    const qint64 start = entry.m_nOffset;
    const qint64 end = start + entry.m_nSize;
    if (start < 0 || entry.m_nSize < 0 || end > m_nPackSize) return false;
    QString folder = strFolder;
    if (!folder.endsWith(u'\\')) folder += u'\\';
    folder += entry.m_strName;

    QList<FileInfo> nested;
    qint64 nEntriesStart = 0;
    const Limits limits{kMaxCount, kMaxName};
    // A nested list has no trailer: its count is the last field of the folder's region, and the
    // region's start is the floor that no read of the list may cross.
    if (!ReadEntries(end, start, limits, nested, nEntriesStart)) return false;
    return ExtractList(nested, folder, nDepth + 1);
}

bool CExtractFiles::ExtractEntry(const FileInfo& entry, const QString& strFolder)
{
    if (strFolder.isEmpty() || entry.IsFolder()) return false;
    const QString name = entry.m_strName.toLower();
    // The name only has to contain the extension, and ".ini" is tested first, so "a.ini.jpg"
    // counts as a frame file. Entries of other kinds are skipped as a success and do not stop the
    // pack.
    if (name.contains(u".ini")) return ExtractFrameFile(entry);
    if (name.contains(u".jpg")) return ExtractPicture(entry, name);
    return true;
}

bool CExtractFiles::ExtractFrameFile(const FileInfo& entry)
{
    QByteArray bytes;
    if (!ReadAt(entry.m_nOffset, entry.m_nSize, bytes)) {
        MsgBox::show(QStringLiteral("读取course.ini失败，请与技术支持联系！"));
        return false;
    }
    // Line ends are converted before the bytes are written and kept, so the file and m_baFrameFile
    // hold the same text.
    bytes = TextFile::toCrLf(bytes);
    const QString text = QStringLiteral("创建course.dat失败，请与技术支持联系！");
    if (Globals::m_strAppDir.isEmpty()) {
        MsgBox::show(text);
        return false;
    }
    const QString path = FrameFilePath();
    QString reason;
    // Nothing reads the frame file after a restart, so a load does not wait
    // for the disk; the write is still checked and replaces the old file
    // whole. Nothing reads it back either: the question runs from the bytes
    // read here, so one that cannot be written (a full disk) costs the
    // learner nothing and is only traced.
    if (!TextFile::writeAtomic(path, bytes, &reason, TextFile::NotSynced))
        Globals::WriteLog(QStringLiteral("%1 无法写入：%2").arg(path, reason));
    m_baFrameFile = bytes;
    return true;
}

QString CExtractFiles::FrameFilePath()
{
    return AppPaths::find(Globals::m_strAppDir, Globals::m_strDataFolder) +
           QStringLiteral("/.course.dat");
}

bool CExtractFiles::ExtractPicture(const FileInfo& entry, const QString& strLowerName)
{
    QByteArray bytes;
    if (!ReadAt(entry.m_nOffset, entry.m_nSize, bytes)) return false;

    // The key is the pack's file name without its last four characters, a backslash and the entry
    // name, all in lower case: "dat/common/Pic.dat" with "Logo.JPG" gives "pic\logo.jpg". Folders
    // inside the pack do not show in it.
    QString packName = m_strPackPath;
    packName = packName.mid(qMax(packName.lastIndexOf(u'/'), packName.lastIndexOf(u'\\')) + 1);
    packName.chop(4);
    const QString key = (packName + u'\\' + strLowerName).toLower();

    CImageMap* map = m_pMap;
    CImageList* list = m_pList;
    if (!map && m_bKeepRaw && Globals::m_pCurrentKM) {
        map = &Globals::m_pCurrentKM->m_mapImages;
        list = &Globals::m_pCurrentKM->m_arrImages;
    }
    // Raw bytes are stored undecoded, so a damaged picture does not fail here; CKM::GetImage later
    // returns a null image for it.
    if (m_bKeepRaw) {
        if (map) CDBImage::Put(*map, *list, new CDBImage(key, bytes));
        return true;
    }
    const QImage picture = CDBImage::Decode(bytes);
    // In decoded mode a damaged picture fails the pack, even when there is no store to receive it.
    if (picture.isNull()) return false;
    if (map) CDBImage::Put(*map, *list, new CDBImage(key, picture));
    return true;
}
