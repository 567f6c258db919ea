#pragma once

class CFrameMgr;

// The table of question script classes: one entry per question number from
// 1001 to 1400, each constructing that number's class CTMnnnn with its default
// constructor. The scripts library fills it at start-up with an explicit call
// (and a test with its own classes); a number without a class has no entry.
//
//     CTMFactory::Register(1003, &CTMFactory::Make<CTM1003>);
class CTMFactory {
public:
    using Constructor = CFrameMgr* (*)();

    static constexpr int kFirst = 1001;
    static constexpr int kLast = 1400;

    CTMFactory() = delete;

    template <class T>
    static CFrameMgr* Make()
    {
        return new T;
    }

    // Sets (or with none, clears) the entry of a number; false outside the
    // table.
    static bool Register(int nNumber, Constructor pfnMake);
    static void Clear();
    static Constructor Find(int nNumber);
    // A new script of the number's class, or none.
    static CFrameMgr* Construct(int nNumber);
};
