#include "CExtractFiles.h"

#include <QFile>
#include <QtEndian>

#include "CKM.h"
#include "Globals.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/TextFile.h"

namespace {

bool readAt(QFile& file, qint64 pos, qint64 size, QByteArray& bytes)
{
    if (pos < 0 || size < 0 || pos + size > file.size() || !file.seek(pos)) return false;
    bytes = file.read(size);
    return bytes.size() == size;
}

bool readU32(QFile& file, qint64 pos, quint32& value)
{
    QByteArray bytes;
    if (!readAt(file, pos, 4, bytes)) return false;
    value = qFromLittleEndian<quint32>(bytes.constData());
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

void CExtractFiles::SetImageStore(CImageMap* pMap, CImageList* pList)
{
    m_pMap = pMap;
    m_pList = pList;
}

QString CExtractFiles::ListFailedText()
{
    return QStringLiteral("读取文件列表失败，请与技术支持联系！");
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

bool CExtractFiles::ReadListWith(QList<FileInfo>& list, const Limits& limits)
{
    list.clear();
    QFile file(m_strPackPath);
    if (m_strPackPath.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
    qint64 pos = file.size();
    QByteArray trailer;
    if (!ReadString(file, pos, 0, limits.nMaxName, trailer) || cutAtZero(trailer) != kTrailer)
        return false;
    QList<FileInfo> entries;
    qint64 nEntriesStart = 0;
    if (!ReadEntries(file, pos, 0, limits, entries, nEntriesStart)) return false;
    list = entries;
    return true;
}

bool CExtractFiles::ReadString(QFile& file, qint64& pos, qint64 floor, int nMaxLen,
                               QByteArray& text)
{
    quint32 length = 0;
    if (pos - 4 < floor || !readU32(file, pos - 4, length)) return false;
    if (length >= quint32(nMaxLen)) return false;
    const qint64 start = pos - 4 - qint64(length);
    if (start < floor || !readAt(file, start, length, text)) return false;
    text = cutAtZero(text);
    pos = start;
    return true;
}

bool CExtractFiles::ReadEntry(QFile& file, qint64& pos, qint64 floor, int nMaxName, FileInfo& entry)
{
    QByteArray name;
    if (!ReadString(file, pos, floor, nMaxName, name)) return false;
    QByteArray fixed;
    if (pos - 9 < floor || !readAt(file, pos - 9, 9, fixed)) return false;
    entry.m_nOffset = qFromLittleEndian<quint32>(fixed.constData());
    entry.m_nSize = qFromLittleEndian<quint32>(fixed.constData() + 4);
    entry.m_byFlags = quint8(fixed.at(8));
    entry.m_strName = Gbk::decode(name);
    pos -= 9;
    return IsEntryName(entry.m_strName, nMaxName);
}

bool CExtractFiles::ReadEntries(QFile& file, qint64 end, qint64 floor, const Limits& limits,
                                QList<FileInfo>& list, qint64& nEntriesStart)
{
    quint32 count = 0;
    quint32 base = 0;
    if (end - 8 < floor || !readU32(file, end - 4, count) || !readU32(file, end - 8, base))
        return false;
    qint64 pos = end - 8;
    // Every entry takes at least kMinEntry bytes, which bounds the count by the
    // bytes the region has left.
    if (qint64(count) > limits.nMaxCount || qint64(count) * kMinEntry > pos - floor) return false;

    list.clear();
    for (quint32 i = 0; i < count; ++i) {
        FileInfo entry;
        if (!ReadEntry(file, pos, floor, limits.nMaxName, entry)) return false;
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
                             : entryEnd > file.size())
            return false;
    }
    return true;
}

bool CExtractFiles::ExtractAll(const QList<FileInfo>& list, const QString& strFolder)
{
    if (m_strPackPath.isEmpty() || !QFile::exists(m_strPackPath)) return false;
    QFile file(m_strPackPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return ExtractList(file, list, strFolder, 0);
}

bool CExtractFiles::ExtractList(QFile& file, const QList<FileInfo>& list, const QString& strFolder,
                                int nDepth)
{
    for (const FileInfo& entry : list) {
        const bool ok = entry.IsFolder() ? ExtractFolder(file, entry, strFolder, nDepth)
                                         : ExtractEntry(file, entry, strFolder);
        if (!ok) return false;
    }
    return true;
}

bool CExtractFiles::ExtractFolder(QFile& file, const FileInfo& entry, const QString& strFolder,
                                  int nDepth)
{
    if (nDepth >= kMaxDepth || !IsEntryName(entry.m_strName)) return false;
    const qint64 start = entry.m_nOffset;
    const qint64 end = start + entry.m_nSize;
    if (start < 0 || entry.m_nSize < 0 || end > file.size()) return false;
    QString folder = strFolder;
    if (!folder.endsWith(u'\\')) folder += u'\\';
    folder += entry.m_strName;

    QList<FileInfo> nested;
    qint64 nEntriesStart = 0;
    const Limits limits{kMaxCount, kMaxName};
    if (!ReadEntries(file, end, start, limits, nested, nEntriesStart)) return false;
    return ExtractList(file, nested, folder, nDepth + 1);
}

bool CExtractFiles::ExtractEntry(QFile& file, const FileInfo& entry, const QString& strFolder)
{
    if (strFolder.isEmpty() || entry.IsFolder()) return false;
    const QString name = entry.m_strName.toLower();
    if (name.contains(u".ini")) return ExtractFrameFile(file, entry);
    if (name.contains(u".jpg")) return ExtractPicture(file, entry, name);
    return true;
}

bool CExtractFiles::ExtractFrameFile(QFile& file, const FileInfo& entry)
{
    QByteArray bytes;
    if (!readAt(file, entry.m_nOffset, entry.m_nSize, bytes)) {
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

bool CExtractFiles::ExtractPicture(QFile& file, const FileInfo& entry, const QString& strLowerName)
{
    QByteArray bytes;
    if (!readAt(file, entry.m_nOffset, entry.m_nSize, bytes)) return false;

    QString pack = m_strPackPath;
    pack = pack.mid(qMax(pack.lastIndexOf(u'/'), pack.lastIndexOf(u'\\')) + 1);
    pack.chop(4);
    const QString key = (pack + u'\\' + strLowerName).toLower();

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
