#pragma once

#include <QUrl>
#include <functional>

// Hands a web address to the desktop, which opens it in the learner's browser
// (started with the environment the program found, PageFonts::OpenInBrowser).
// Tests put an opener of their own in its place, so that no browser starts
// and a desktop that cannot open the address can be played.
class UrlOpener {
public:
    using Opener = std::function<bool(const QUrl&)>;

    // True when the desktop took the address.
    static bool open(const QUrl& url);
    // An empty opener puts the desktop's own back.
    static void setOpener(Opener opener);
};
