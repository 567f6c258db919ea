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
    // web address, the browser could not be started or its start ended with an
    // error; true when its start ended well or still runs after kOpenedAfterMs.
    using Done = std::function<void(bool opened)>;
    // A test's stand-in for the browser start: true when it "opened".
    using Opener = std::function<bool(const QUrl&)>;

    // How long xdg-open may run before its start counts as done. A desktop's
    // opener hands the address on and ends well within it, and so does a
    // failure (no browser set up). On a desktop it does not know, xdg-open
    // runs the browser itself and ends only with it, minutes later: by then
    // the site has long been open, and how the browser ended says nothing of
    // that.
    static constexpr int kOpenedAfterMs = 3000;

    // Before the program changes its environment: the one the browser gets.
    // Without it the browser gets the environment as it stands.
    static void KeepEnvironment();
    static bool IsWebAddress(const QUrl& url);
    static void open(const QUrl& url, Done done = {});
    // An empty opener puts the browser start back.
    static void setOpener(Opener opener);
};
