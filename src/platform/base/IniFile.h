#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "RegularFile.h"

// Settings files in the legacy INI form (cfg.ini, a question's frame file).
// Section and key names match case-insensitively, the first matching key wins,
// values are trimmed and lose one pair of surrounding double quotes, a missing
// key gives the default, numbers are read from leading digits as atoi reads
// them. Text is GBK. QSettings differs on all of these, hence this class.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QByteArray& content);
    // A file that cannot be read gives an empty IniFile: missing, not a regular
    // file, above RegularFile::kMaxBytes or unreadable. The file read last is
    // kept parsed, and read and parsed again only when it changed.
    static IniFile load(const QString& path);
    // The same, read anew and not kept: for a file read once beside the
    // one load() keeps.
    static IniFile loadOnce(const QString& path);

    // Where the file load() read came from (RegularFile::Origin: a link
    // another user made makes it theirs); none for content given.
    const RegularFile::Origin& origin() const { return m_origin; }
    qint64 owner() const { return m_origin.owner; }
    // Whether settings that steer what the program opens may be taken from
    // the file (RegularFile::trustOf).
    using Trust = RegularFile::Trust;
    using enum RegularFile::Trust;
    Trust trust() const { return RegularFile::trustOf(m_origin); }

    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& def = {}) const;
    int intValue(const QString& section, const QString& key, int def) const;

    struct Setting {
        QString section;
        QString key;
        QString value;
    };
    struct Key {
        QString section;
        QString key;
    };
    // Sets the keys in one rewrite of the file and keeps every other line as
    // it was; creates a missing section or file; a file that already says so
    // is left alone. A file unchanged since load() read it is not read again.
    // False when the file cannot be read or written, or when a key set would
    // lie past the kMaxKeys keys a read keeps (pError: the reason); the file
    // then stays as it was.
    // The rewritten file is the program's own. trustedOnly names the keys
    // taken only from a trusted file (trust()): the rewrite of a file that is
    // not leaves out every line of them, so that what was not taken from it
    // is not taken from the program's own file either.
    static bool write(const QString& path, const QList<Setting>& settings,
                      QString* pError = nullptr, const QList<Key>& trustedOnly = {});
    static bool write(const QString& path, const QString& section, const QString& key,
                      const QString& value, QString* pError = nullptr);
    // The file's bytes with the keys set in one pass, every other line kept,
    // as if they were set one after the other.
    static QByteArray withValues(const QByteArray& content, const QList<Setting>& settings);

    static QString readString(const QString& path, const QString& section, const QString& key,
                              const QString& def = {});
    static int readInt(const QString& path, const QString& section, const QString& key, int def);

    // atoi: leading blanks, an optional sign, then digits; anything else ends it.
    static int atoi(QStringView text);

    // Keys kept of one file, far above any real one (cfg.ini holds a few
    // dozen, a question's frame file a few hundred): a file of more keys is
    // read up to that many, so that reading it costs memory near its size
    // however many lines it holds. A write never sets a key past them.
    static constexpr qsizetype kMaxKeys = 8192;

private:
    const QString* find(const QString& section, const QString& key) const;
    // The bytes without any line of the keys, in every section of their name:
    // a key left in a second section of that name would be read in place of
    // the first's.
    static QByteArray withoutKeys(const QByteArray& content, const QList<Key>& keys);

    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    QList<Entry> m_entries;
    RegularFile::Origin m_origin;
};
