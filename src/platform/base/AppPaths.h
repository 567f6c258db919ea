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

    // The user's runtime folder as Qt settles it: the session's, or without
    // one a folder of the user's in the temporary folder, made (mode 0700)
    // when absent and taken only when it is a real folder, no link, of the
    // user's alone with mode 0700; nothing is changed on the way. Empty when
    // there is none. Asked once; Qt's warning that the session names none is
    // kept quiet, its reasons for refusing a folder are not.
    static QString runtimeFolder();
};
