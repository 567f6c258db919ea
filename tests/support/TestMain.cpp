#include "TestMain.h"

#include <QByteArray>
#include <QFileInfo>
#include <QMap>
#include <cstdio>

#include "platform/base/BrokenPipes.h"

namespace {

// Entries by name; filled before main by the test files' static initialisers.
QMap<QByteArray, TestMain::Entry>& entries()
{
    static QMap<QByteArray, TestMain::Entry> map;
    return map;
}

// Handed down to a test's child processes, which start this program again
// without arguments.
constexpr char kEntryVariable[] = "QUILLON_TEST_ENTRY";

}  // namespace

bool TestMain::add(const char* file, Entry entry)
{
    QByteArray name = QFileInfo(QString::fromLocal8Bit(file)).completeBaseName().toLocal8Bit();
    if (name.startsWith("tst_")) name.remove(0, 4);
    entries().insert(name, entry);
    return true;
}

int main(int argc, char** argv)
{
    // As the program: before any thread.
    BrokenPipes::Ignore();
    const auto& all = entries();
    QByteArray name;
    if (argc > 1 && all.contains(argv[1])) {
        name = argv[1];
        // The entry sees its own arguments only, as if it were the program.
        for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
        --argc;
        argv[argc] = nullptr;
    } else if (const QByteArray inherited = qgetenv(kEntryVariable); all.contains(inherited)) {
        name = inherited;
    } else if (all.size() == 1) {
        name = all.firstKey();
    } else {
        fprintf(stderr, "Usage: %s TEST [Qt Test arguments]\nTESTS:", argv[0]);
        for (auto it = all.keyBegin(); it != all.keyEnd(); ++it)
            fprintf(stderr, " %s", it->constData());
        fprintf(stderr, "\n");
        return 2;
    }
    qputenv(kEntryVariable, name);
    return all.value(name)(argc, argv);
}
