#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "CDBImage.h"
#include "FileInfo.h"
#include "platform/base/RegularFile.h"

class QFile;

// Reads a pack and extracts its entries. A pack keeps its list at its end, read
// backwards from the trailer "This is a file list ."; folder entries hold
// nested lists. The frame file (a name holding ".ini") goes to .course.dat in
// the data folder, pictures (".jpg") into an image store: raw for a subject's
// store, decoded for a script's. Packs are outside input: every count, name,
// offset and size is checked against the file before it is used, so a corrupt
// pack fails instead of reaching outside it. The pack is opened once, on the
// first list or extraction (only a regular file is), and read in bounded
// pieces from its descriptor, never past the size it had then: a pack cut or
// rewritten while it is read fails as a corrupt one.
//
//     CExtractFiles pack(path);
//     pack.SetImageStore(&m_mapImages, &m_arrImages);
//     if (pack.Extract() != CExtractFiles::Extracted) ...  // message already shown
class CExtractFiles {
public:
    explicit CExtractFiles(const QString& strPackPath);
    virtual ~CExtractFiles();

    enum Result { Extracted, ListFailed, ExtractFailed };

    // Where pictures go. Without a store, raw pictures go to the current
    // subject's store and decoded ones are dropped.
    void SetImageStore(CImageMap* pMap, CImageList* pList);

    // Reads the list and extracts every entry into the target folder
    // "notused"; a failure shows its message.
    Result Extract();

    // The top-level list, offsets made absolute. False for a pack that cannot
    // be read or is corrupt; the list is then empty.
    bool ReadList(QList<FileInfo>& list);
    // The same with tighter limits: at most 100 entries, names below 201 bytes.
    bool ReadListFile(QList<FileInfo>& list);
    // Extracts the entries of a list read from this pack, in order, folders
    // recursively; stops at the first entry that fails. Folders only name
    // their entries' target folder: nothing is created on disk for them.
    bool ExtractAll(const QList<FileInfo>& list, const QString& strFolder);

    // The frame file .course.dat of the data folder, by its exact name: the
    // program alone writes it, so no other spelling is looked for (which
    // would list the whole folder).
    static QString FrameFilePath();

    static QString ListFailedText();
    static QString ExtractFailedText();

    // Test hook: runs with a pack's path once the pack is open, before
    // anything of it is read (empty = none).
    static void setOpenedHookForTest(std::function<void(const QString& strPath)> hook);

    // Whether a name can be an entry's: below 260 bytes of GBK, no path
    // separator, not "." or "..".
    static bool IsEntryName(const QString& strName, int nMaxBytes = kMaxName);

    // The text that ends every pack, after its list.
    static constexpr char kTrailer[] = "This is a file list .";
    static constexpr int kMaxName = 260;     // names are shorter
    static constexpr int kMaxDepth = 32;     // folders nest no deeper
    static constexpr int kMaxCount = 65536;  // entries of one list, far above any real pack
    static constexpr qint64 kMinEntry = 13;  // offset, size, flags, empty name, name length
    // An entry's data (a picture, a frame file) is copied out of the pack:
    // far above any real one, a few hundred kilobytes.
    static constexpr qint64 kMaxEntry = RegularFile::kMaxBytes;

    QString m_strPackPath;
    int m_bKeepRaw = 0;
    QByteArray m_baFrameFile;  // the last frame file extracted, as written to .course.dat

private:
    struct Limits {
        qint64 nMaxCount;
        int nMaxName;
    };
    bool LoadPack();
    // size bytes at pos, all of them or false; nothing past the size the
    // pack had when it was opened.
    bool ReadFile(qint64 pos, char* data, qint64 size);
    // A piece of a list, at most kWindow bytes, through the window; null when
    // it lies outside the pack or cannot be read. Valid until the next read.
    const char* Piece(qint64 pos, qint64 size);
    // A copy of an entry's size bytes at pos, at most kMaxEntry: from the
    // window when it lies there, else read on its own.
    bool ReadAt(qint64 pos, qint64 size, QByteArray& bytes);
    bool ReadU32(qint64 pos, quint32& value);
    bool ReadListWith(QList<FileInfo>& list, const Limits& limits);
    // A list ending at end, inside [floor, end); fills the entries' start.
    bool ReadEntries(qint64 end, qint64 floor, const Limits& limits, QList<FileInfo>& list,
                     qint64& nEntriesStart);
    // One entry ending at pos, its offset still relative to the list's base.
    bool ReadEntry(qint64& pos, qint64 floor, int nMaxName, FileInfo& entry);
    bool ReadString(qint64& pos, qint64 floor, int nMaxLen, QByteArray& text);
    bool ExtractList(const QList<FileInfo>& list, const QString& strFolder, int nDepth);
    bool ExtractFolder(const FileInfo& entry, const QString& strFolder, int nDepth);
    bool ExtractEntry(const FileInfo& entry, const QString& strFolder);
    bool ExtractFrameFile(const FileInfo& entry);
    bool ExtractPicture(const FileInfo& entry, const QString& strLowerName);

    // Lists are read backwards in small pieces, each of which would cost a
    // read of its own: they are read through a window of the pack this size.
    static constexpr qint64 kWindow = 64 * 1024;

    CImageMap* m_pMap = nullptr;
    CImageList* m_pList = nullptr;
    std::unique_ptr<QFile> m_pPackFile;  // open once the pack is loaded
    qint64 m_nPackSize = 0;              // its size when it was opened
    QByteArray m_baWindow;               // the part of it read last
    qint64 m_nWindowAt = 0;              // where that part starts
};
