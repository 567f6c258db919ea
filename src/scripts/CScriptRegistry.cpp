/*
 * Expands one list of question numbers twice, into factory registrations and into a plain number
 * list, so both match; start-up registers the context menus too.
 */
#include "scripts/CScriptRegistry.h"

#include "engine/CTMFactory.h"
#include "scripts/CContextMenuTable.h"
#include "scripts/CTMClasses.h"

void CScriptRegistry::RegisterAll()
{
#define QUILLON_REGISTER(n) CTMFactory::Register(n, &CTMFactory::Make<CTM##n>);
    QUILLON_SCRIPTED_QUESTIONS(QUILLON_REGISTER)
#undef QUILLON_REGISTER
    CContextMenuTable::registerAll();
}

QList<int> CScriptRegistry::Numbers()
{
#define QUILLON_NUMBER(n) n,
    return {QUILLON_SCRIPTED_QUESTIONS(QUILLON_NUMBER)};
#undef QUILLON_NUMBER
}
