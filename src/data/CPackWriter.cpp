/*
 * Builds a tree of named entries in memory and serialises it in one pass. Each folder entry owns a
 * nested writer, so WriteRegion recurses through the tree, appending to one shared buffer. Names
 * are checked when entries are added, while the total size is checked only once the bytes exist.
 */
#include "CPackWriter.h"

#include <QtEndian>
#include <limits>

#include "CExtractFiles.h"
#include "FileInfo.h"
#include "platform/base/Gbk.h"
#include "platform/base/TextFile.h"

struct CPackWriter::Entry {
    QByteArray name;
    QByteArray data;
    // Null for a file; when set, data stays empty and the nested writer supplies the bytes.
    std::unique_ptr<CPackWriter> folder;
};

namespace {

void appendU32(QByteArray& out, quint64 value)
{
    char bytes[4];
    qToLittleEndian<quint32>(quint32(value), bytes);
    out.append(bytes, 4);
}

}  // namespace

CPackWriter::CPackWriter() = default;
CPackWriter::~CPackWriter() = default;

bool CPackWriter::EntryName(const QString& strName, QByteArray& bytes)
{
    bytes = Gbk::encode(strName);
    // Decoding back must give the same name, which catches characters GBK cannot represent.
    return CExtractFiles::IsEntryName(strName) && Gbk::decode(bytes) == strName &&
           !bytes.contains('\0');
}

bool CPackWriter::HasRoom() const
{
    return m_entries.size() < size_t(CExtractFiles::kMaxCount);
}

bool CPackWriter::AddFile(const QString& strName, const QByteArray& data)
{
    Entry entry;
    if (!HasRoom() || !EntryName(strName, entry.name)) return false;
    entry.data = data;
    m_entries.push_back(std::move(entry));
    return true;
}

CPackWriter* CPackWriter::AddFolder(const QString& strName)
{
    Entry entry;
    if (!HasRoom() || !EntryName(strName, entry.name)) return nullptr;
    entry.folder = std::make_unique<CPackWriter>();
    m_entries.push_back(std::move(entry));
    // Stays valid as m_entries grows: reallocation moves the unique_ptr, not the writer it owns.
    return m_entries.back().folder.get();
}

void CPackWriter::WriteRegion(QByteArray& out) const
{
    const qint64 base = out.size();
    std::vector<std::pair<qint64, qint64>> spans;  // offset from base, size
    for (const Entry& entry : m_entries) {
        const qint64 start = out.size();
        if (entry.folder)
            entry.folder->WriteRegion(out);
        else
            out.append(entry.data);
        // Files of 3 and 5 bytes give spans (0,3) and (3,5), whatever out held before.
        spans.emplace_back(start - base, out.size() - start);
    }
    // The reader meets the entries from the end of the file, first entry first.
    for (size_t i = m_entries.size(); i-- > 0;) {
        const Entry& entry = m_entries[i];
        appendU32(out, spans[i].first);
        appendU32(out, spans[i].second);
        out.append(char(entry.folder ? FileInfo::kFolder : 0));
        out.append(entry.name);
        // The length follows the name so that a backward reader knows how far to step.
        appendU32(out, entry.name.size());
    }
    appendU32(out, base);
    appendU32(out, m_entries.size());
}

QByteArray CPackWriter::ToBytes() const
{
    const QByteArray trailer(CExtractFiles::kTrailer);
    QByteArray out;
    WriteRegion(out);
    out.append(trailer);
    appendU32(out, trailer.size());
    // No offset or size exceeds the total, so this one check covers every value appendU32
    // narrowed.
    if (out.size() > qint64(std::numeric_limits<quint32>::max())) return {};
    return out;
}

bool CPackWriter::WriteToFile(const QString& strPath) const
{
    const QByteArray bytes = ToBytes();
    return !bytes.isEmpty() && TextFile::writeAtomic(strPath, bytes);
}
