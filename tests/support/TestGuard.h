#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QTest>
#include <functional>
#include <source_location>

// What ends a test that hangs, and never a verdict. A test's waits have no
// time of their own: each is bounded only by the guard of the running test
// function, Qt Test's watchdog for it (QTEST_FUNCTION_TIMEOUT, which
// tests/CMakeLists.txt sizes for a machine ten times oversubscribed), less a
// reserve for what follows a wait that gives up: its checks, its report, the
// ends of its processes. So on a loaded machine a wait lasts as long as it
// needs, and a hung one fails at its own line, before the watchdog ends the
// whole test. The rows of a function share its guard, as they share the
// watchdog, which counts rows that follow one another as one span.
//
// A child process of the test (ChildProgram) is handed the same deadline
// less a reserve of its own, so that a child whose wait gives up says which
// it was before the parent gives up on the child.
//
// Should the watchdog end the test all the same, the waits in progress are
// named on the standard error, with where they were made.
class TestGuard {
public:
    // The deadline of the running test function's waits, counted from the
    // first wait in the function (in a child: the one its parent handed down).
    static QDeadlineTimer Deadline();
    // Milliseconds left of it, 0 once it has passed: a wait's timeout.
    static int Left();
    // The deadline of one step whose not coming is the fault a row looks
    // for (a program's end that an order should bring, a daemon that should
    // go with its test): a tenth of the function's watchdog from now, within
    // the function's deadline. The watchdog is sized for a whole function on
    // a machine ten times oversubscribed, so this is still far more than one
    // step takes there, and such a fault fails its row in minutes rather
    // than at the function's guard.
    static QDeadlineTimer StepDeadline();
    // Milliseconds left of it, 0 once it has passed.
    static int StepLeft();
    // Turns the event loop until done() holds (true) or the guard ends the
    // wait (false).
    static bool Until(const std::function<bool()>& done,
                      std::source_location where = std::source_location::current());
    // For waits of Qt Test that take a time: a window (QWidget or QWindow)
    // exposed or active.
    template <typename Window>
    static bool WindowExposed(Window* window,
                              std::source_location where = std::source_location::current());
    template <typename Window>
    static bool WindowActive(Window* window,
                             std::source_location where = std::source_location::current());

    // While one lives, a wait in progress is named in the report of a
    // watchdog that ends the test.
    class Waiting {
    public:
        explicit Waiting(QByteArray what,
                         std::source_location where = std::source_location::current());
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

    private:
        quint64 m_id;
    };

    // Hands the deadline down to a child process started with `env`.
    static void HandDown(QProcessEnvironment& env);
};

template <typename Window>
bool TestGuard::WindowExposed(Window* window, std::source_location where)
{
    Waiting waiting("a window exposed", where);
    return QTest::qWaitForWindowExposed(window, Left());
}

template <typename Window>
bool TestGuard::WindowActive(Window* window, std::source_location where)
{
    Waiting waiting("a window active", where);
    return QTest::qWaitForWindowActive(window, Left());
}

// Qt Test's QTRY_VERIFY and QTRY_COMPARE, bounded by the guard alone rather
// than by a time of their own (five seconds unless told).
#define GUARDED_VERIFY(expr)                                                   \
    QVERIFY2(TestGuard::Until([&]() -> bool { return bool(expr); }) || (expr), \
             "the guard ended the wait for " #expr)
#define GUARDED_VERIFY2(expr, message) \
    QVERIFY2(TestGuard::Until([&]() -> bool { return bool(expr); }) || (expr), message)
#define GUARDED_COMPARE(actual, expected)                                   \
    do {                                                                    \
        TestGuard::Until([&]() -> bool { return (actual) == (expected); }); \
        QCOMPARE(actual, expected);                                         \
    } while (false)
