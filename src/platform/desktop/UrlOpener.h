#pragma once

#include <QUrl>
#include <functional>

// Hands web addresses to the learner's browser: the desktop's `xdg-open`,
// started in a session of its own with the environment the program found at
// its start. The program sets variables for itself and the web engine before
// any thread runs and never changes its environment afterwards, so the
// browser's environment is a copy handed to the child, not the program's own
// made right for a moment.
//
// Only web addresses go: http or https with a host, never a file, a program or
// a script. Tests put an opener of their own in place of the browser start, so
// that no browser starts and a desktop that cannot open the address can be
// played; the check of the address stays in front of it.
class UrlOpener {
public:
    // Told once, at once or later on this thread: false when the address is no
    // web address, xdg-open could not be started or it ended with an error,
    // however long it ran; true when it ended well. Nothing is told while it
    // runs: on a desktop it does not know, xdg-open runs the browser itself
    // and ends only with it, and how it ended then is told as it stands (a
    // browser that ended with an error counts as one that did not open). A
    // start still running when the program ends is never told.
    using Done = std::function<void(bool opened)>;
    // A test's stand-in for the browser start: true when it "opened".
    using Opener = std::function<bool(const QUrl&)>;

    // Before the program changes its environment: the one the browser gets.
    // Without it the browser gets the environment as it stands.
    static void KeepEnvironment();
    static bool IsWebAddress(const QUrl& url);
    static void open(const QUrl& url, Done done = {});
    // An empty opener puts the browser start back.
    static void setOpener(Opener opener);
};
