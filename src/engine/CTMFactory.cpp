/*
 * Keeps one constructor pointer per number in a fixed array of 400 slots, slot 0 standing for
 * 1001. Register and Find share one range check, so a number outside gives false or null before
 * the array is touched.
 */
#include "CTMFactory.h"

#include <array>

namespace {

std::array<CTMFactory::Constructor, CTMFactory::kLast - CTMFactory::kFirst + 1>& table()
{
    // Built and zeroed on first use, whichever caller comes first.
    static std::array<CTMFactory::Constructor, CTMFactory::kLast - CTMFactory::kFirst + 1> t{};
    return t;
}

bool inTable(int nNumber)
{
    return nNumber >= CTMFactory::kFirst && nNumber <= CTMFactory::kLast;
}

}  // namespace

bool CTMFactory::Register(int nNumber, Constructor pfnMake)
{
    if (!inTable(nNumber)) return false;
    table()[nNumber - kFirst] = pfnMake;
    return true;
}

void CTMFactory::Clear()
{
    table().fill(nullptr);
}

CTMFactory::Constructor CTMFactory::Find(int nNumber)
{
    return inTable(nNumber) ? table()[nNumber - kFirst] : nullptr;
}

CFrameMgr* CTMFactory::Construct(int nNumber)
{
    const Constructor make = Find(nNumber);
    return make ? make() : nullptr;
}
