#pragma once

#include <functional>
#include <utility>

#include "chrome/CChromeClass.h"
#include "chrome/CChromeObject.h"

// What every chrome class has through its facade T: the process-wide
// instance getter T::s_pfnGetInstance, which scripts set and every callback
// and closing operation of the class asks first, and the class record.
// T declares its members and builders and supplies static Layout().
template <class T>
class CChromeFacade : public CChromeObject {
public:
    using GetInstance = T* (*)();
    static inline GetInstance s_pfnGetInstance = nullptr;

    static const CChromeClass& Class()
    {
        static const CChromeClass c{T::Layout(), &instance, &create, &setGetter};
        return c;
    }

protected:
    CChromeFacade(CBkDialog* pParent, int x, int y) : CChromeObject(Class(), pParent, x, y) {}

private:
    static CChromeObject* instance() { return s_pfnGetInstance ? s_pfnGetInstance() : nullptr; }
    static CChromeObject* create(CBkDialog* pFrame, int x, int y) { return new T(pFrame, x, y); }

    static inline std::function<CChromeObject*()> s_getter;
    static T* fromGetter() { return s_getter ? dynamic_cast<T*>(s_getter()) : nullptr; }
    static void setGetter(std::function<CChromeObject*()> getter)
    {
        s_getter = std::move(getter);
        s_pfnGetInstance = s_getter ? &fromGetter : nullptr;
    }
};
