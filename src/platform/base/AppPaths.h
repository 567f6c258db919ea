#pragma once

#include <QString>

// Where the program's files are. The app folder is the executable's folder (no
// command line is read); paths use '/' internally.
class AppPaths {
public:
    static QString executableDir();
    // Test hook: the folder executableDir answers (empty = the real one).
    static void setExecutableDirForTest(const QString& dir);

    // Resolves a relative path under a folder: each component by its exact name
    // first, then by a case-insensitive match, since data folders come from a
    // case-insensitive file system. Backslashes count as separators. When a
    // component is not found the exact remainder is appended, so the result can
    // be used to create the file.
    static QString find(const QString& folder, const QString& relative);
};
