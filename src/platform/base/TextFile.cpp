#include "TextFile.h"

#include <QFile>
#include <QSaveFile>

namespace {
qint64 g_failAfter = -1;
}

QList<QByteArray> TextFile::splitLines(const QByteArray& data)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        const bool last = end < 0;
        if (last) end = data.size();
        qsizetype len = end - start;
        if (!last && len > 0 && data.at(end - 1) == '\r') --len;
        lines.append(data.mid(start, len));
        start = end + 1;
    }
    return lines;
}

bool TextFile::readLines(const QString& path, QList<QByteArray>& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    lines = splitLines(file.readAll());
    return true;
}

QByteArray TextFile::toCrLf(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\n' && (i == 0 || text.at(i - 1) != '\r')) out.append('\r');
        out.append(c);
    }
    return out;
}

bool TextFile::writeAtomic(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const qint64 failAfter = std::exchange(g_failAfter, -1);
    if (failAfter >= 0 && failAfter < bytes.size()) {
        file.write(bytes.constData(), failAfter);
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

bool TextFile::append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    return file.write(bytes) == bytes.size();
}

void TextFile::failNextAtomicWriteAfter(qint64 bytes)
{
    g_failAfter = bytes;
}
