/*
 * Loads the embedded description files into one shared Library on the first call that needs it.
 * all(), find() and errors() read that object, which is not changed afterwards, so the references
 * and pointers they return stay valid while the program runs.
 */
#include "scripts/CDescLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

// The descriptions live in a static library: pull its resources in. The macro
// declares a global function, so this stays outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(descriptions);
}

namespace {

struct Library {
    QList<CQuestionDesc> all;
    QHash<int, int> index;
    QList<CDescParser::Error> errors;
};

const Library& library()
{
    static const Library lib = [] {
        initResources();
        Library l;
        for (const QString& path : CDescLibrary::files()) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                l.errors.append(CDescParser::Error{path, 0, QStringLiteral("cannot be read")});
                continue;
            }
            l.all += CDescParser::parse(QString::fromUtf8(f.readAll()), QFileInfo(path).fileName(),
                                        &l.errors);
        }
        // When a number occurs twice, find() returns the first description, while all() keeps
        // both.
        for (int i = 0; i < l.all.size(); ++i)
            if (!l.index.contains(l.all[i].number)) l.index.insert(l.all[i].number, i);
        return l;
    }();
    return lib;
}

}  // namespace

QStringList CDescLibrary::files()
{
    // Needed here too, since files() can be called before the library is built.
    initResources();
    QStringList out;
    const QDir dir(QStringLiteral(":/scripts"));
    for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        out.append(dir.filePath(name));
    return out;
}

const QList<CQuestionDesc>& CDescLibrary::all()
{
    return library().all;
}

const CQuestionDesc* CDescLibrary::find(int number)
{
    const Library& l = library();
    const auto it = l.index.find(number);
    return it == l.index.end() ? nullptr : &l.all[it.value()];
}

const QList<CDescParser::Error>& CDescLibrary::errors()
{
    return library().errors;
}
