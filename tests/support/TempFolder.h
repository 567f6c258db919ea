#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder, removed with the object, and its files by relative path.
class TempFolder {
public:
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.path() + u'/' + relative; }
    // Writes bytes to a file of the folder, creating folders on the way.
    void put(const QString& relative, const QByteArray& bytes) const;
    // The same as a new file, renamed onto the name once written: whoever
    // has the old one open goes on reading it unchanged.
    void putAnew(const QString& relative, const QByteArray& bytes) const;
    QByteArray read(const QString& relative) const;

private:
    QTemporaryDir m_dir;
};
