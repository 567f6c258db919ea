#pragma once

#include <QtTest>

// The test files of a folder make one program: each file is an entry of it,
// named after the file (tst_<name>.cpp), and `<program> <name> [Qt Test
// arguments]` runs that entry alone, in a process of its own, as CTest does.
// One program per folder links the libraries once and lets its files compile
// together. A file ends with QUILLON_TEST_MAIN(Class) (or the GUILESS and
// APPLESS forms, as Qt Test's) or spells its own entry with
// QUILLON_TEST_ENTRY(Class, argc, argv) { ... }. The program's main is in
// TestMain.cpp of the test support library.
namespace TestMain {
using Entry = int (*)(int argc, char** argv);
// Adds the entry of the test file `file` (its __FILE__); true.
bool add(const char* file, Entry entry);
}  // namespace TestMain

#define QUILLON_TEST_ENTRY(Class, argc, argv)                     \
    static int quillonTestEntry_##Class(int argc, char** argv);   \
    [[maybe_unused]] static const bool quillonTestAdded_##Class = \
        TestMain::add(__FILE__, quillonTestEntry_##Class);        \
    static int quillonTestEntry_##Class(int argc, char** argv)

#define QUILLON_TEST_MAIN_BODY(Class, ...)      \
    {                                           \
        QTest::Internal::callInitMain<Class>(); \
        __VA_ARGS__                             \
        Class tc;                               \
        QTEST_SET_MAIN_SOURCE_PATH              \
        return QTest::qExec(&tc, argc, argv);   \
    }
#define QUILLON_TEST_MAIN(Class) \
    QUILLON_TEST_ENTRY(Class, argc, argv) QUILLON_TEST_MAIN_BODY(Class, QTEST_MAIN_SETUP())
#define QUILLON_TEST_GUILESS_MAIN(Class)  \
    QUILLON_TEST_ENTRY(Class, argc, argv) \
    QUILLON_TEST_MAIN_BODY(Class, QTEST_QAPP_SETUP(QCoreApplication))
#define QUILLON_TEST_APPLESS_MAIN(Class) \
    QUILLON_TEST_ENTRY(Class, argc, argv) QUILLON_TEST_MAIN_BODY(Class)
