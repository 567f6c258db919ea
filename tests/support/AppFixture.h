#pragma once

#include <QString>
#include <QStringList>

#include "TempFolder.h"

// A small app folder for starting the program: the fixed pages of resources/
// in the data folder, a course file of one subject with two chapters, two
// questions, three lesson videos and a paper, and on request the video folder
// and a cfg.ini. It does not make itself the program's app folder; the main
// window on it is opened by AppMainWindow (header only, since it needs the app).
class AppFixture : public TempFolder {
public:
    AppFixture();

    void addVideoFolder() const;
    // Rows of the folder's progress database, each row's columns joined by '|',
    // read over a connection of its own, as another program would read.
    QStringList rows(const QString& sql) const;
    // The lines of a session's trace log.
    QStringList traceLines(const QString& sessionID) const;
    // Before the application object exists: the offscreen platform of the tests
    // gets one screen of that size (nothing changes on another platform).
    static void UseScreen(int width, int height);
    // The course file's text (GBK on disk).
    static QString CourseText();
    // The source tree, for tests that read its fixed files.
    static QString SourceDir();
};
