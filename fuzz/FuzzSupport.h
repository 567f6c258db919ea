#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "data/Globals.h"
#include "platform/base/MsgBox.h"

// Shared by the fuzz targets: a scratch app folder that Globals points at, and
// a way to hand the input to readers that only take a path.
namespace Fuzz {

inline QString AppDir()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        QDir(dir.path()).mkpath(QStringLiteral("pf_blue"));
        QDir(dir.path()).mkpath(QStringLiteral("dat/tmdb"));
        Globals::m_strAppDir = dir.path();
        MsgBox::setPresenter({});  // messages are recorded, never shown
        return true;
    }();
    Q_UNUSED(made);
    return dir.path();
}

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Writes the input to a file of the scratch folder and returns its path.
inline QString Put(const QString& relPath, const QByteArray& bytes)
{
    const QString path = AppDir() + u'/' + relPath;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
    if (file.write(bytes) != bytes.size()) abort();
    return path;
}

}  // namespace Fuzz
