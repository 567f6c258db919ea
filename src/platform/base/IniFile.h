#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Settings files in the legacy INI form (cfg.ini, a question's frame file).
// Section and key names match case-insensitively, the first matching key wins,
// values are trimmed and lose one pair of surrounding double quotes, a missing
// key gives the default, numbers are read from leading digits as atoi reads
// them. Text is GBK. QSettings differs on all of these, hence this class.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QByteArray& content);
    // A file that cannot be read gives an empty IniFile.
    static IniFile load(const QString& path);

    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& def = {}) const;
    int intValue(const QString& section, const QString& key, int def) const;

    // Sets one key and keeps every other line of the file as it was; creates
    // the section or the file when missing. False when it cannot be written.
    static bool write(const QString& path, const QString& section, const QString& key,
                      const QString& value);

    static QString readString(const QString& path, const QString& section, const QString& key,
                              const QString& def = {});
    static int readInt(const QString& path, const QString& section, const QString& key, int def);

    // atoi: leading blanks, an optional sign, then digits; anything else ends it.
    static int atoi(QStringView text);

private:
    const QString* find(const QString& section, const QString& key) const;

    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    QList<Entry> m_entries;
};
