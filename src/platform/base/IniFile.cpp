#include "IniFile.h"

#include <QFile>
#include <QMutex>
#include <QSet>
#include <algorithm>

#include "FileSnapshot.h"
#include "Gbk.h"
#include "RegularFile.h"
#include "TextFile.h"

namespace {

// A line of the file, decoded and classified.
struct Line {
    enum Kind { Other, Section, Pair } kind = Other;
    QString name;  // section or key
    QString value;
    bool blank = false;
};

Line parseLine(QByteArrayView raw)
{
    Line line;
    const QString text = Gbk::decode(raw).trimmed();
    line.blank = text.isEmpty();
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
struct LastIniFile {
    QMutex mutex;
    FileSnapshot file;
    IniFile parsed;
    quint64 parsedGeneration = 0;  // the bytes of file that parsed holds

    // Brings the file up to date; parses it again only when its bytes differ
    // from those parsed, also where a write refreshed it in between.
    const IniFile& load(const QString& path)
    {
        file.refresh(path);
        if (parsedGeneration != file.generation()) {
            parsed = IniFile(file.bytes());
            parsedGeneration = file.generation();
        }
        return parsed;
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
    // Only the first of keys that match each other is ever found: the others
    // are not kept, so a file of a million equal lines costs one entry. Names
    // folded to one case are equal exactly where they match in any case.
    QSet<QString> kept;  // section LF key, folded
    QString section;
    bool inSection = false;
    for (qsizetype start = 0; start < content.size();) {
        const TextFile::LineEnd end = TextFile::lineAt(content, start);
        Line line = parseLine(QByteArrayView(content).sliced(start, end.text - start));
        start = end.next;
        if (line.kind == Line::Section) {
            section = std::move(line.name);
            inSection = true;
            continue;
        }
        if (line.kind != Line::Pair || !inSection) continue;
        const QString folded = (section + u'\n' + line.name).toCaseFolded();
        if (kept.contains(folded)) continue;
        if (m_entries.size() == kMaxKeys) break;
        kept.insert(folded);
        m_entries.append({section, std::move(line.name), std::move(line.value)});
    }
}

IniFile IniFile::load(const QString& path)
{
    LastIniFile& cache = LastIniFile::instance();
    const QMutexLocker lock(&cache.mutex);
    IniFile out = cache.load(path);
    out.m_origin = cache.file.origin();
    return out;
}

IniFile IniFile::loadOnce(const QString& path)
{
    QByteArray bytes;
    RegularFile::Origin origin;
    RegularFile::read(path, bytes, RegularFile::kMaxBytes, RegularFile::AnyLinks, &origin);
    IniFile out(bytes);
    out.m_origin = origin;
    return out;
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

bool IniFile::write(const QString& path, const QList<Setting>& settings, QString* pError,
                    const QList<Key>& trustedOnly)
{
    QByteArray content;
    bool trusted = false;
    {
        // A file unchanged since it was read is not read again.
        LastIniFile& cache = LastIniFile::instance();
        const QMutexLocker lock(&cache.mutex);
        const IniFile& read = cache.load(path);
        const RegularFile::Status status = cache.file.status();
        if (status != RegularFile::Ok && status != RegularFile::Missing) {
            if (pError) *pError = RegularFile::reasonText(status, cache.file.error());
            return false;
        }
        // A key the read would not keep is never read back, nor is a key a
        // new one pushes past the bound: keys are added only while the read
        // keeps them all. Keys it keeps already are set in their own lines.
        qsizetype added = 0;
        for (qsizetype i = 0; i < settings.size(); ++i) {
            const Setting& s = settings[i];
            const bool again =
                std::any_of(settings.begin(), settings.begin() + i, [&](const Setting& o) {
                    return sameName(o.section, s.section) && sameName(o.key, s.key);
                });
            if (!again && !read.contains(s.section, s.key)) ++added;
        }
        if (read.m_entries.size() + added > kMaxKeys) {
            if (pError) *pError = QStringLiteral("设置项超过 %1 个，多出的读不到").arg(kMaxKeys);
            return false;
        }
        content = cache.file.bytes();
        // Judged on the read of these bytes, not on a second look.
        trusted = RegularFile::trustOf(cache.file.origin()) == Trusted;
    }
    const QByteArray changed = withValues(content, settings);
    // Nothing to write is no failure, also where nothing could be written.
    // A file left alone stays its owner's, trusted as before.
    if (changed == content && QFile::exists(path)) return true;
    if (trusted || trustedOnly.isEmpty()) return TextFile::writeAtomic(path, changed, pError);
    return TextFile::writeAtomic(path, withValues(withoutKeys(content, trustedOnly), settings),
                                 pError);
}

bool IniFile::write(const QString& path, const QString& section, const QString& key,
                    const QString& value, QString* pError)
{
    return write(path, {{section, key, value}}, pError);
}

namespace {

// The settings of one section, as a rewrite applies them in turn: names match
// in any case, and a key set twice takes its last spelling and value.
struct Target {
    struct Pair {
        QString key;
        QByteArray bytes;                // key=value
        qsizetype start = -1, end = -1;  // the line that holds the key, if any
    };
    QString section;
    QList<Pair> pairs;
    bool found = false;                      // the section's first line was met
    qsizetype lastStart = -1, lastEnd = -1;  // its last line that is not blank
};

// Whether a line is a section's, and its name: decided by the first byte after
// blanks where that is ASCII, as it nearly always is; decoded otherwise. Lines
// outside the sections written need no more than this.
bool isSectionLine(QByteArrayView raw, QString& name)
{
    qsizetype i = 0;
    while (i < raw.size() && (raw[i] == ' ' || (raw[i] >= '\t' && raw[i] <= '\r'))) ++i;
    if (i == raw.size() || (raw[i] != '[' && uchar(raw[i]) < 0x80)) return false;
    Line line = parseLine(raw);
    if (line.kind != Line::Section) return false;
    name = std::move(line.name);
    return true;
}

}  // namespace

QByteArray IniFile::withValues(const QByteArray& content, const QList<Setting>& settings)
{
    QList<Target> targets;
    for (const Setting& setting : settings) {
        auto target = std::find_if(targets.begin(), targets.end(), [&](const Target& t) {
            return sameName(t.section, setting.section);
        });
        if (target == targets.end()) target = targets.insert(targets.end(), {setting.section, {}});
        const QByteArray bytes = Gbk::encode(setting.key) + '=' + Gbk::encode(setting.value);
        auto pair =
            std::find_if(target->pairs.begin(), target->pairs.end(),
                         [&](const Target::Pair& p) { return sameName(p.key, setting.key); });
        if (pair == target->pairs.end())
            target->pairs.append({setting.key, bytes});
        else
            pair->bytes = bytes;
    }

    // One walk over the lines: a section's first line starts it, any other
    // section line ends it; the first line of a key is the one set. A line is
    // judged without its line end, as a read judges it: a GBK lead byte at
    // its end then reads alike whether a line end follows it or not (a file's
    // last line may have none until a key is added after it).
    Target* in = nullptr;
    QString name;
    for (qsizetype start = 0; start < content.size();) {
        const TextFile::LineEnd lineEnd = TextFile::lineAt(content, start);
        const qsizetype end = lineEnd.next;
        const QByteArrayView raw(content.constData() + start, lineEnd.text - start);
        if (isSectionLine(raw, name)) {
            in = nullptr;
            for (Target& target : targets) {
                if (!target.found && sameName(target.section, name)) {
                    target.found = true;
                    target.lastStart = start;
                    target.lastEnd = end;
                    in = &target;
                    break;
                }
            }
        } else if (in) {
            const Line line = parseLine(raw);
            if (line.kind == Line::Pair) {
                for (Target::Pair& pair : in->pairs) {
                    if (pair.start < 0 && sameName(pair.key, line.name)) {
                        pair.start = start;
                        pair.end = end;
                    }
                }
            }
            if (!line.blank) {
                in->lastStart = start;
                in->lastEnd = end;
            }
        }
        start = end;
    }

    // The edits in file order: lines replaced, and keys added after the last
    // line of their section that is not blank.
    struct Edit {
        qsizetype start, end;
        QByteArray replacement;  // null: the line stays
        QByteArray added;
    };
    QList<Edit> edits;
    const auto editAt = [&edits](qsizetype start, qsizetype end) -> Edit& {
        for (Edit& edit : edits)
            if (edit.start == start) return edit;
        return edits.emplaceBack(Edit{start, end, {}, {}});
    };
    QByteArray newSections;
    for (const Target& target : std::as_const(targets)) {
        QByteArray added;
        for (const Target::Pair& pair : target.pairs) {
            if (pair.start >= 0) {
                // The line keeps its own line end.
                const qsizetype text = TextFile::lineAt(content, pair.start).text;
                QByteArray& replacement = editAt(pair.start, pair.end).replacement;
                replacement = pair.bytes;
                replacement.append(QByteArrayView(content).sliced(text, pair.end - text));
            } else {
                added += pair.bytes + "\r\n";
            }
        }
        if (!target.found)
            newSections += "[" + Gbk::encode(target.section) + "]\r\n" + added;
        else if (!added.isEmpty())
            editAt(target.lastStart, target.lastEnd).added = added;
    }
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.start < b.start; });

    QByteArray out;
    out.reserve(content.size() + 256);
    qsizetype at = 0;
    for (const Edit& edit : std::as_const(edits)) {
        out.append(QByteArrayView(content).sliced(at, edit.start - at));
        out.append(edit.replacement.isNull()
                       ? QByteArrayView(content).sliced(edit.start, edit.end - edit.start)
                       : QByteArrayView(edit.replacement));
        if (!edit.added.isEmpty()) {
            if (!out.endsWith('\n')) out += "\r\n";
            out += edit.added;
        }
        at = edit.end;
    }
    out.append(QByteArrayView(content).sliced(at));
    if (!newSections.isEmpty()) {
        if (!out.isEmpty() && !out.endsWith('\n')) out += "\r\n";
        out += newSections;
    }
    return out;
}

QByteArray IniFile::withoutKeys(const QByteArray& content, const QList<Key>& keys)
{
    QByteArray out;
    out.reserve(content.size());
    qsizetype copied = 0;  // where the bytes not yet copied start
    QString section, name;
    bool in = false;  // within a section of a key's name
    for (qsizetype start = 0; start < content.size();) {
        const TextFile::LineEnd lineEnd = TextFile::lineAt(content, start);
        const QByteArrayView raw(content.constData() + start, lineEnd.text - start);
        if (isSectionLine(raw, name)) {
            section = name;
            in = std::any_of(keys.begin(), keys.end(),
                             [&](const Key& k) { return sameName(k.section, section); });
        } else if (in) {
            const Line line = parseLine(raw);
            const bool drop =
                line.kind == Line::Pair && std::any_of(keys.begin(), keys.end(), [&](const Key& k) {
                    return sameName(k.section, section) && sameName(k.key, line.name);
                });
            if (drop) {
                out.append(QByteArrayView(content).sliced(copied, start - copied));
                copied = lineEnd.next;
            }
        }
        start = lineEnd.next;
    }
    out.append(QByteArrayView(content).sliced(copied));
    return out;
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
