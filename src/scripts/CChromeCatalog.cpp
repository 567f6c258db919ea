/*
 * Checks class names, button stems and builder names against one fixed table, built on first use
 * with a picture folder and a regular expression for each class. find() turns a name or alias into
 * a table entry, and isButton() and hasBuilder() both go through it, so an unknown class has no
 * buttons and no builders. isButton() then asks a replaceable resolver, which by default looks in
 * the chrome's registry.
 */
#include "scripts/CChromeCatalog.h"

#include "chrome/CChromeClass.h"
#include "chrome/CChromeLayout.h"
#include "chrome/CChromeRegistry.h"

namespace {

// Hands out a reference to the one stored function, so that setStemResolver() can replace it in
// place.
CChromeCatalog::StemResolver& resolver()
{
    // The chrome's own tables confirm the stems of the classes it has.
    static CChromeCatalog::StemResolver r = [](const QString& className, const QString& stem) {
        const CChromeClass* c = CChromeRegistry::Find(className);
        // A class the registry lacks passes here, which leaves the decision to the table's
        // pattern.
        return !c || c->layout.hasStem(stem);
    };
    return r;
}

CChromeCatalog::Class make(const char* name, const char* folder, const char* buttons,
                           QStringList builders = {})
{
    const QString f = QString::fromLatin1(folder);
    // The four backslashes become two in the pattern, which match one in the stem. The group keeps
    // the alternatives between both anchors: without it, CTbXPSMenu would accept any stem that
    // merely begins with menu_smenu\btn_start.
    QString pattern = QStringLiteral("^%1\\\\btn_(%2)$").arg(f, QString::fromLatin1(buttons));
    return {QString::fromLatin1(name), f, QRegularExpression(pattern), builders};
}

}  // namespace

// Classes may share a folder and even stems: gjl_ruvo\btn_xiangmu_01 fits both CTbRUVOXiangMu and
// CTbRUVOTableColor, so a stem alone does not tell its class.
const QList<CChromeCatalog::Class>& CChromeCatalog::classes()
{
    // Item and cell stems of panels whose contents the chrome defines are given a
    // loose form here; the resolver tightens it.
    static const QList<Class> all = {
        make("CMenu_RuvoMain", "menu_ruvomain", R"(\d{2}(_\d{2}(_\d{2}|_\d{4})?)?)",
             {"DropDown01", "DropDown02", "DropDown03", "DropDown04", "DropDown05", "DropDown06",
              "DropDown07", "DropDown08", "DropDown09", "SubMenu03_04", "SubMenu03_06",
              "SubMenu04_05", "SubMenu04_06", "SubMenu04_07", "SubMenu05_03", "SubMenu05_04",
              "SubMenu07_03"}),
        make("CTbXPSMenu", "menu_smenu", R"(start|smenu_\d{2}(_\d{2})?|prog(_\d{2}){1,3})",
             {"Prog", "Prog17"}),
        make("CTbRuvoGeneral", "gjl_general", R"(01_\d{2})"),
        make("CTbRuvoFormat", "gjl_format", R"(01_\d{2})"),
        make("CTbRUVOFont", "gjl_ruvo", R"(font(_\d{2}|_\d{4})?)", {"Panel"}),
        make("CTbRUVOXiangMu", "gjl_ruvo", R"(xiangmu(_\d{2}|_\d{4})?)", {"Panel"}),
        make("CTbRUVOBgColor", "gjl_ruvo", R"(bgcolor(_\d{2}|_\d{4})?)", {"Panel"}),
        make("CTbRUVOBgColorTA", "gjl_ruvo", R"(bgcolorta(_\d{2}|_\d{4})?)", {"Panel"}),
        make("CTbRUVOMuban", "gjl_ruvo", R"(01_\d{2})"),
        make("CTbRUVOTableColor", "gjl_ruvo", R"(tablecolor|xiangmu_\d{2}|xiangmu_\d{4})",
             {"Panel"}),
        make("CTbRUVOTianchongColor", "gjl_ruvotiantong",
             R"(tianchongcolor(_\d{2})?|draw_14_\d{4}|draw_15_\d{4})", {"Panel"}),
        make("CTbRUVOLinecolor", "gjl_ruvotiantong", R"(linecolor|draw_14_\d{4}|draw_15_\d{2,4})",
             {"Panel"}),
        make("CTbRUVOLine", "gjl_ruvotiantong", R"(line(_\d{2})?)", {"Panel"}),
        make("CTbRUVODraw", "gjl_ruvodraw", R"(draw_\d{2}(_\d{2}|_\d{4})*)",
             {"Panel01", "Panel01_03", "Panel01_05", "Panel01_06", "Panel01_07", "Panel01_10",
              "Panel01_10_01", "Panel03", "Panel03_01", "Panel03_02", "Panel03_03", "Panel03_07",
              "Panel03_08", "Panel12", "Panel18", "Panel19"}),
        make("CTbRUVOSwsz", "gjl_swsz", R"(\d{2}(_\d{2})?)",
             {"Panel06", "Panel07", "Panel08", "Panel09", "Panel10"}),
        make("CTbRUVOYinying", "gjl_yinying", R"(yinying_\d{2})"),
        make("CTbRUVOArt", "gjl_art", R"(art_\d{2}(_\d{2}|_\d{4})?)", {"Panel09"}),
        make("CTbRUVOEffect", "gjl_xiaoguo", R"(xiaoguo(_\d{2})*)"),
        make("CTbRUVOEffect1", "gjl_xiaoguo", R"(xiaoguo1|xiaoguo(_\d{2}){1,2})"),
        make("CTbRUVOTable", "gjl_table", R"(table_\d{2}(_\d{2})?)", {"Panel"}),
        make("CTbRUVOBgColor1", "gjl_table", R"(bgcolor1|bgcolor_\d{2}|bgcolor_\d{4})", {"Panel"}),
    };
    return all;
}

const CChromeCatalog::Class* CChromeCatalog::find(const QString& name)
{
    QString n = name;
    if (n == QLatin1String("main menu")) n = QStringLiteral("CMenu_RuvoMain");
    if (n == QLatin1String("start menu")) n = QStringLiteral("CTbXPSMenu");
    for (const Class& c : classes())
        if (c.name == n) return &c;
    return nullptr;
}

bool CChromeCatalog::isButton(const QString& className, const QString& stem)
{
    const Class* c = find(className);
    if (!c || !c->buttons.match(stem).hasMatch()) return false;
    // Passes the entry's name, not className, so a resolver gets CMenu_RuvoMain even when the
    // caller wrote "main menu". With an empty resolver the form is the only test.
    return !resolver() || resolver()(c->name, stem);
}

bool CChromeCatalog::hasBuilder(const QString& className, const QString& builder)
{
    const Class* c = find(className);
    return c && c->builders.contains(builder);
}

bool CChromeCatalog::isPictureStem(const QString& stem)
{
    // Looks at the form alone: a capital or a digit in the folder fails, but the folder need not
    // belong to a class of the table.
    static const QRegularExpression form(QStringLiteral(R"(^[a-z_]+\\btn_[a-z0-9_]+$)"));
    return form.match(stem).hasMatch();
}

void CChromeCatalog::setStemResolver(StemResolver r)
{
    // Takes the place of the registry check rather than adding to it; an empty function turns that
    // second test off.
    resolver() = std::move(r);
}
