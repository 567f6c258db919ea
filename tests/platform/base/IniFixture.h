#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

// What the tests of the settings file share.

// Writes a file dated back by secsAgo, so that nothing but its stamp tells a
// later change.
inline bool putDatedBack(const QString& path, const QByteArray& bytes, qint64 secsAgo)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() &&
           f.setFileTime(QDateTime::currentDateTime().addSecs(-secsAgo),
                         QFileDevice::FileModificationTime);
}
