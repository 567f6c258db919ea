#include "CExtractFiles.h"

#include <QFile>
#include <QtEndian>

#include "CKM.h"
#include "Globals.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/RegularFile.h"
#include "platform/base/TextFile.h"

namespace {

std::function<void(const QString&)> g_openedHook;

bool readAt(const QByteArray& pack, qint64 pos, qint64 size, QByteArray& bytes)
{
    if (pos < 0 || size < 0 || pos + size > pack.size() || size > CExtractFiles::kMaxEntry)
        return false;
    // A copy of its own: the pack may be a mapping that goes with the reader.
    bytes = QByteArray(pack.constData() + pos, size);
    return true;
}

bool readU32(const QByteArray& pack, qint64 pos, quint32& value)
{
    if (pos < 0 || pos + 4 > pack.size()) return false;
    value = qFromLittleEndian<quint32>(pack.constData() + pos);
    return true;
}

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

// The whole pack, mapped (or read) once: its lists are read backwards in
// small pieces, which straight from the file cost a read and a seek each.
bool CExtractFiles::LoadPack()
{
    if (m_pPackFile) return true;
    auto file = std::make_unique<QFile>();
    if (RegularFile::open(*file, m_strPackPath) != RegularFile::Ok) return false;
    const qint64 size = file->size();
    if (uchar* mapped = size > 0 ? file->map(0, size) : nullptr) {
        m_baPack = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size);
    } else {
        // Mapped, a pack of any size costs only what is read of it; read, it
        // costs all of it.
        if (size > kMaxReadPack) return false;
        QByteArray bytes = file->read(size);
        if (bytes.size() != size) return false;
        m_baPack = std::move(bytes);
    }
    m_pPackFile = std::move(file);
    if (g_openedHook) g_openedHook(m_strPackPath);
    return true;
}

bool CExtractFiles::ReadListWith(QList<FileInfo>& list, const Limits& limits)
{
    list.clear();
    if (!LoadPack()) return false;
    const QByteArray& pack = m_baPack;
    qint64 pos = pack.size();
    QByteArray trailer;
    if (!ReadString(pack, pos, 0, limits.nMaxName, trailer) || cutAtZero(trailer) != kTrailer)
        return false;
    QList<FileInfo> entries;
    qint64 nEntriesStart = 0;
    if (!ReadEntries(pack, pos, 0, limits, entries, nEntriesStart)) return false;
    list = entries;
    return true;
}

bool CExtractFiles::ReadString(const QByteArray& pack, qint64& pos, qint64 floor, int nMaxLen,
                               QByteArray& text)
{
    quint32 length = 0;
    if (pos - 4 < floor || !readU32(pack, pos - 4, length)) return false;
    if (length >= quint32(nMaxLen)) return false;
    const qint64 start = pos - 4 - qint64(length);
    if (start < floor || !readAt(pack, start, length, text)) return false;
    text = cutAtZero(text);
    pos = start;
    return true;
}

bool CExtractFiles::ReadEntry(const QByteArray& pack, qint64& pos, qint64 floor, int nMaxName,
                              FileInfo& entry)
{
    QByteArray name;
    if (!ReadString(pack, pos, floor, nMaxName, name)) return false;
    QByteArray fixed;
    if (pos - 9 < floor || !readAt(pack, pos - 9, 9, fixed)) return false;
    entry.m_nOffset = qFromLittleEndian<quint32>(fixed.constData());
    entry.m_nSize = qFromLittleEndian<quint32>(fixed.constData() + 4);
    entry.m_byFlags = quint8(fixed.at(8));
    entry.m_strName = Gbk::decode(name);
    pos -= 9;
    return IsEntryName(entry.m_strName, nMaxName);
}

bool CExtractFiles::ReadEntries(const QByteArray& pack, qint64 end, qint64 floor,
                                const Limits& limits, QList<FileInfo>& list, qint64& nEntriesStart)
{
    quint32 count = 0;
    quint32 base = 0;
    if (end - 8 < floor || !readU32(pack, end - 4, count) || !readU32(pack, end - 8, base))
        return false;
    qint64 pos = end - 8;
    // Every entry takes at least kMinEntry bytes, which bounds the count by the
    // bytes the region has left.
    if (qint64(count) > limits.nMaxCount || qint64(count) * kMinEntry > pos - floor) return false;

    list.clear();
    for (quint32 i = 0; i < count; ++i) {
        FileInfo entry;
        if (!ReadEntry(pack, pos, floor, limits.nMaxName, entry)) return false;
        entry.m_nOffset += base;
        list.append(entry);
    }
    nEntriesStart = pos;

    for (const FileInfo& entry : list) {
        const qint64 entryEnd = entry.m_nOffset + entry.m_nSize;
        // A folder's region lies inside its parent's, before the parent's list,
        // so each level is smaller than the one above and a folder cannot hold
        // itself.
        if (entry.IsFolder() ? entry.m_nOffset < floor || entryEnd > nEntriesStart
                             : entryEnd > pack.size())
            return false;
    }
    return true;
}

bool CExtractFiles::ExtractAll(const QList<FileInfo>& list, const QString& strFolder)
{
    if (m_strPackPath.isEmpty() || !QFile::exists(m_strPackPath)) return false;
    if (!LoadPack()) return false;
    return ExtractList(m_baPack, list, strFolder, 0);
}

bool CExtractFiles::ExtractList(const QByteArray& pack, const QList<FileInfo>& list,
                                const QString& strFolder, int nDepth)
{
    for (const FileInfo& entry : list) {
        const bool ok = entry.IsFolder() ? ExtractFolder(pack, entry, strFolder, nDepth)
                                         : ExtractEntry(pack, entry, strFolder);
        if (!ok) return false;
    }
    return true;
}

bool CExtractFiles::ExtractFolder(const QByteArray& pack, const FileInfo& entry,
                                  const QString& strFolder, int nDepth)
{
    if (nDepth >= kMaxDepth || !IsEntryName(entry.m_strName)) return false;
    const qint64 start = entry.m_nOffset;
    const qint64 end = start + entry.m_nSize;
    if (start < 0 || entry.m_nSize < 0 || end > pack.size()) return false;
    QString folder = strFolder;
    if (!folder.endsWith(u'\\')) folder += u'\\';
    folder += entry.m_strName;

    QList<FileInfo> nested;
    qint64 nEntriesStart = 0;
    const Limits limits{kMaxCount, kMaxName};
    if (!ReadEntries(pack, end, start, limits, nested, nEntriesStart)) return false;
    return ExtractList(pack, nested, folder, nDepth + 1);
}

bool CExtractFiles::ExtractEntry(const QByteArray& pack, const FileInfo& entry,
                                 const QString& strFolder)
{
    if (strFolder.isEmpty() || entry.IsFolder()) return false;
    const QString name = entry.m_strName.toLower();
    if (name.contains(u".ini")) return ExtractFrameFile(pack, entry);
    if (name.contains(u".jpg")) return ExtractPicture(pack, entry, name);
    return true;
}

bool CExtractFiles::ExtractFrameFile(const QByteArray& pack, const FileInfo& entry)
{
    QByteArray bytes;
    if (!readAt(pack, entry.m_nOffset, entry.m_nSize, bytes)) {
        MsgBox::show(QStringLiteral("读取course.ini失败，请与技术支持联系！"));
        return false;
    }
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
    // whole.
    if (!TextFile::writeAtomic(path, bytes, &reason, TextFile::NotSynced)) {
        MsgBox::show(TextFile::failureMessage(text, path, reason));
        return false;
    }
    m_baFrameFile = bytes;
    return true;
}

QString CExtractFiles::FrameFilePath()
{
    return AppPaths::find(Globals::m_strAppDir, Globals::m_strDataFolder) +
           QStringLiteral("/.course.dat");
}

bool CExtractFiles::ExtractPicture(const QByteArray& pack, const FileInfo& entry,
                                   const QString& strLowerName)
{
    QByteArray bytes;
    if (!readAt(pack, entry.m_nOffset, entry.m_nSize, bytes)) return false;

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
    if (m_bKeepRaw) {
        if (map) CDBImage::Put(*map, *list, new CDBImage(key, bytes));
        return true;
    }
    const QImage picture = CDBImage::Decode(bytes);
    if (picture.isNull()) return false;
    if (map) CDBImage::Put(*map, *list, new CDBImage(key, picture));
    return true;
}
