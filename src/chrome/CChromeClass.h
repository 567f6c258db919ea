#pragma once

#include <functional>

class CBkDialog;
class CChromeLayout;
class CChromeObject;

// What the runtime and the question descriptions need of one chrome class
// besides its table: its instance getter, a way to make an object and a way
// to install a getter without knowing the class's type.
struct CChromeClass {
    const CChromeLayout& layout;
    // The object the class's instance getter returns; none while the getter
    // is unset or returns none.
    CChromeObject* (*instance)();
    // A new object of the class on a frame at (x, y), as its constructor.
    CChromeObject* (*create)(CBkDialog* pFrame, int x, int y);
    // Points the class's instance getter at getter (an empty one clears it).
    // The getter must return objects of this class; any other counts as none.
    void (*setGetter)(std::function<CChromeObject*()> getter);
};
