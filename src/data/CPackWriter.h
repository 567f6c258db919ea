#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

// Writes packs as CExtractFiles reads them: the entries' data, then the list
// (entries last to first, base, count), then the trailer. A folder's data is a
// nested region laid out the same way without the trailer, its offsets
// relative to its own base.
//
//     CPackWriter pack;
//     pack.AddFile("frame.ini", ini);
//     pack.AddFolder("more")->AddFile("02.jpg", jpeg);
//     pack.WriteToFile(path);
class CPackWriter {
public:
    CPackWriter();
    ~CPackWriter();
    CPackWriter(const CPackWriter&) = delete;
    CPackWriter& operator=(const CPackWriter&) = delete;

    // False, and nothing added, for a name the reader would refuse or that GBK
    // cannot hold, or when the list is full.
    bool AddFile(const QString& strName, const QByteArray& data);
    // The folder's own writer (owned by this one), or null for a refused name.
    CPackWriter* AddFolder(const QString& strName);

    // The whole pack; empty when it would not fit the 32-bit offsets.
    QByteArray ToBytes() const;
    // Written atomically; false when it cannot be.
    bool WriteToFile(const QString& strPath) const;

private:
    struct Entry;
    bool HasRoom() const;
    static bool EntryName(const QString& strName, QByteArray& bytes);
    // Appends this folder's region (data, then list) to out.
    void WriteRegion(QByteArray& out) const;

    std::vector<Entry> m_entries;
};
