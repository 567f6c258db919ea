#pragma once

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <functional>

// The web engine reads local pages, their style sheets, scripts and pictures
// through this scheme, never by opening a path itself: the data folder may be
// shared, and a file that is a regular one when it is looked at may be a FIFO
// a moment later, in whose open an engine thread (and the program's exit)
// would wait for good. The scheme serves the files of one folder, the data
// folder, where every page, style sheet and picture of the program lies, and
// nothing outside it: a page there may have been written by any learner.
// Each file is read off the interface thread, as a regular file alone,
// through no link another user owns, without waiting and within a bound, and
// handed to the engine as it comes (PageFileReply); a file that cannot be
// read so, or lies outside the folder, counts as missing.
//
// A local file's address "file:///a/b.htm" is "quillon-file://local/a/b.htm"
// here, so that addresses relative to a page (css/page.css, #top, ?row=2) stay
// within the scheme. Registered with the engine before it starts, installed on
// the profile every page uses.
class LocalPageScheme : public QWebEngineUrlSchemeHandler {
public:
    static const QByteArray kScheme;
    static const QString kHost;

    // Before the application object exists (the engine takes schemes only
    // until it starts); once.
    static void Register();
    // The handler on the profile every page uses; once. It registers the
    // scheme too where nothing did (a test program), which the engine takes
    // as long as it has not started.
    static void Install();

    // The folder whose files the scheme serves, asked on the interface thread
    // at each request (the program's follows its app folder). None at first:
    // nothing is served.
    static void setFolder(std::function<QString()> folder);
    // Whether the absolute path lies in that folder, by its name ("a/../b"
    // counts as "b"); links on the way are the read's to judge.
    static bool serves(const QString& path);

    // The scheme's address of a local file's address; any other is returned
    // as it is.
    static QUrl fromFileUrl(const QUrl& url);
    // The local file's address of the scheme's; any other is returned as it is.
    static QUrl toFileUrl(const QUrl& url);

    void requestStarted(QWebEngineUrlRequestJob* job) override;
};
