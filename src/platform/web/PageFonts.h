#pragma once

// The web views find their fonts through fontconfig, which knows none of the
// Windows face names the pages ask for ("宋体", "黑体"), so the engine would
// fall back character by character: digits in one face, Chinese in another.
// The program hands fontconfig a configuration of its own: the one it would
// read anyway, with each face of FontMapper made an alias of the family the
// widgets draw it with. The configuration is named in the environment, which
// the web engine's helper processes inherit; the learner's browser gets the
// environment as the program found it (UrlOpener).
class PageFonts {
public:
    // Before the application object and the web engine start: writes the
    // configuration into the runtime folder and names it. False, and nothing
    // changed, when it cannot be written.
    static bool Install();
};
