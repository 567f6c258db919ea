#include "IniFile.h"

#include <sys/stat.h>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <cerrno>

#include "Gbk.h"
#include "TextFile.h"

namespace {

// A line of the file, decoded and classified.
struct Line {
    enum Kind { Other, Section, Pair } kind = Other;
    QString name;  // section or key
    QString value;
};

Line parseLine(const QByteArray& raw)
{
    Line line;
    const QString text = Gbk::decode(raw).trimmed();
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        line.kind = Line::Section;
        line.name = (close < 0 ? text.mid(1) : text.mid(1, close - 1)).trimmed();
        return line;
    }
    const qsizetype eq = text.indexOf(u'=');
    if (eq <= 0) return line;
    line.kind = Line::Pair;
    line.name = text.left(eq).trimmed();
    line.value = text.mid(eq + 1).trimmed();
    if (line.value.size() >= 2 && line.value.startsWith(u'"') && line.value.endsWith(u'"'))
        line.value = line.value.mid(1, line.value.size() - 2);
    return line;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The file read last, kept parsed: settings are read a key at a time, and a
// large file read and parsed again for each key delays the start by seconds.
// It is taken from memory while its times, size and identity are those it was
// read with. A file's times tick coarsely, so one changed in the last seconds
// could change again with the same times: such a file is read again, and
// parsed again only when its bytes differ.
struct LastIniFile {
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified{};
        timespec changed{};
        bool operator==(const Stamp& o) const
        {
            return device == o.device && inode == o.inode && size == o.size &&
                   modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
                   changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
        }
    };
    static constexpr qint64 kSettledSecs = 2;

    QMutex mutex;
    QString path;
    Stamp stamp;
    bool settled = false;
    QByteArray content;
    IniFile parsed;

    static bool stampOf(const QString& path, Stamp& stamp)
    {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
        stamp = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
        return true;
    }

    static LastIniFile& instance()
    {
        static LastIniFile cache;
        return cache;
    }
};

}  // namespace

IniFile::IniFile(const QByteArray& content)
{
    QString section;
    bool inSection = false;
    for (const QByteArray& raw : TextFile::splitLines(content)) {
        const Line line = parseLine(raw);
        if (line.kind == Line::Section) {
            section = line.name;
            inSection = true;
        } else if (line.kind == Line::Pair && inSection) {
            m_entries.append({section, line.name, line.value});
        }
    }
}

IniFile IniFile::load(const QString& path)
{
    LastIniFile& cache = LastIniFile::instance();
    const QMutexLocker lock(&cache.mutex);
    LastIniFile::Stamp stamp;
    const bool stamped = LastIniFile::stampOf(path, stamp);
    if (stamped && cache.settled && path == cache.path && stamp == cache.stamp) return cache.parsed;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return IniFile();
    const QByteArray content = file.readAll();
    if (path != cache.path || content != cache.content) {
        cache.path = path;
        cache.content = content;
        cache.parsed = IniFile(content);
    }
    cache.stamp = stamp;
    // The stamp of a file taken before its read stays good only for a file
    // unchanged since before the last tick of its clock.
    cache.settled = stamped && QDateTime::currentSecsSinceEpoch() - stamp.modified.tv_sec >
                                   LastIniFile::kSettledSecs;
    return cache.parsed;
}

const QString* IniFile::find(const QString& section, const QString& key) const
{
    for (const Entry& e : m_entries)
        if (sameName(e.section, section) && sameName(e.key, key)) return &e.value;
    return nullptr;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return find(section, key) != nullptr;
}

QString IniFile::value(const QString& section, const QString& key, const QString& def) const
{
    const QString* v = find(section, key);
    return v ? *v : def;
}

int IniFile::intValue(const QString& section, const QString& key, int def) const
{
    const QString* v = find(section, key);
    return v ? atoi(*v) : def;
}

int IniFile::atoi(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' ||
                               text[i] == u'\r' || text[i] == u'\v' || text[i] == u'\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    qint64 n = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        n = n * 10 + (text[i].unicode() - u'0');
        if (n > qint64(INT_MAX) + 1) n = qint64(INT_MAX) + 1;  // saturate, never overflow
    }
    if (negative) n = -n;
    return int(qBound<qint64>(qint64(INT_MIN), n, qint64(INT_MAX)));
}

bool IniFile::write(const QString& path, const QList<Setting>& settings, QString* pError)
{
    QByteArray content;
    {
        QFile file(path);
        if (file.exists()) {
            errno = 0;
            if (!file.open(QIODevice::ReadOnly)) {
                if (pError) *pError = errno ? TextFile::reasonText(errno) : file.errorString();
                return false;
            }
            content = file.readAll();
        }
    }
    QByteArray changed = content;
    for (const Setting& setting : settings) changed = withValue(changed, setting);
    // Nothing to write is no failure, also where nothing could be written.
    if (changed == content && QFile::exists(path)) return true;
    return TextFile::writeAtomic(path, changed, pError);
}

bool IniFile::write(const QString& path, const QString& section, const QString& key,
                    const QString& value, QString* pError)
{
    return write(path, {{section, key, value}}, pError);
}

QByteArray IniFile::withValue(const QByteArray& content, const Setting& setting)
{
    const QString& section = setting.section;
    const QString& key = setting.key;
    const QByteArray pair = Gbk::encode(key) + '=' + Gbk::encode(setting.value) + "\r\n";

    // Walk the lines with their terminators so untouched lines keep their bytes.
    QList<QByteArray> lines;
    for (qsizetype start = 0; start < content.size();) {
        qsizetype end = content.indexOf('\n', start);
        end = end < 0 ? content.size() : end + 1;
        lines.append(content.mid(start, end - start));
        start = end;
    }

    qsizetype sectionAt = -1, lastInSection = -1;
    bool inTarget = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line line = parseLine(lines[i]);
        if (line.kind == Line::Section) {
            if (inTarget) break;
            inTarget = sameName(line.name, section);
            if (inTarget) sectionAt = lastInSection = i;
            continue;
        }
        if (!inTarget) continue;
        if (line.kind == Line::Pair && sameName(line.name, key)) {
            QByteArray ending = lines[i].endsWith("\r\n") ? "\r\n"
                                : lines[i].endsWith('\n') ? "\n"
                                                          : "";
            lines[i] = pair.left(pair.size() - 2) + ending;
            return lines.join();
        }
        if (!Gbk::decode(lines[i]).trimmed().isEmpty()) lastInSection = i;
    }

    if (sectionAt < 0) {
        if (!lines.isEmpty() && !lines.last().endsWith('\n')) lines.last().append("\r\n");
        lines.append("[" + Gbk::encode(section) + "]\r\n");
        lines.append(pair);
    } else {
        if (!lines[lastInSection].endsWith('\n')) lines[lastInSection].append("\r\n");
        lines.insert(lastInSection + 1, pair);
    }
    return lines.join();
}

QString IniFile::readString(const QString& path, const QString& section, const QString& key,
                            const QString& def)
{
    return load(path).value(section, key, def);
}

int IniFile::readInt(const QString& path, const QString& section, const QString& key, int def)
{
    return load(path).intValue(section, key, def);
}
