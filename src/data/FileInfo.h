#pragma once

#include <QString>
#include <QtGlobal>

// One entry of a pack's list: a file, or a folder holding a nested list.
class FileInfo {
public:
    FileInfo() = default;
    FileInfo(const QString& strName, qint64 nSize, qint64 nOffset, quint8 byFlags)
        : m_strName(strName), m_nSize(nSize), m_nOffset(nOffset), m_byFlags(byFlags)
    {
    }
    virtual ~FileInfo() = default;
    FileInfo(const FileInfo&) = default;
    FileInfo& operator=(const FileInfo&) = default;

    static constexpr quint8 kFolder = 0x80;
    bool IsFolder() const { return (m_byFlags & kFolder) != 0; }

    QString m_strName;
    qint64 m_nSize = -1;
    qint64 m_nOffset = -1;  // absolute, once the list's base is added
    quint8 m_byFlags = 0;
};
