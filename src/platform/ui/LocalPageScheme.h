#pragma once

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

// The web engine reads local pages, their style sheets, scripts and pictures
// through this scheme, never by opening a path itself: the data folder may be
// shared, and a file that is a regular one when it is looked at may be a FIFO
// a moment later, in whose open an engine thread (and the program's exit)
// would wait for good. Each file is read here, as a regular file alone,
// without waiting and within a bound, and handed to the engine whole; a file
// that cannot be read so counts as missing.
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

    // The scheme's address of a local file's address; any other is returned
    // as it is.
    static QUrl fromFileUrl(const QUrl& url);
    // The local file's address of the scheme's; any other is returned as it is.
    static QUrl toFileUrl(const QUrl& url);

    void requestStarted(QWebEngineUrlRequestJob* job) override;
};
