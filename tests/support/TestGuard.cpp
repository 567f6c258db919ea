#include "TestGuard.h"

#include <QMutex>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/base/Spin.h"

namespace {

// The deadline a parent hands down: milliseconds of the monotonic clock,
// which every process of the machine shares.
constexpr char kDeadlineVariable[] = "QUILLON_TEST_DEADLINE";
// Qt Test's watchdog when the environment does not size it.
constexpr qint64 kDefaultWatchdogMs = 300000;
// What a child leaves its parent: time to read what the child said and
// report it.
constexpr qint64 kChildReserveMs = 30000;

qint64 watchdogMs()
{
    bool set = false;
    const qint64 watchdog = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT", &set);
    return set && watchdog > 0 ? watchdog : kDefaultWatchdogMs;
}

struct Wait {
    quint64 id;
    QByteArray what;
    QByteArray file;
    unsigned line;
};

QMutex& waitsLock()
{
    static QMutex lock;
    return lock;
}

std::vector<Wait>& waits()
{
    static std::vector<Wait> list;
    return list;
}

QtMessageHandler g_previous = nullptr;

// Qt Test's watchdog ends the test with a fatal message from a thread of its
// own: the waits in progress are named first.
void reportingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && message.contains(QLatin1String("Test function timed out"))) {
        QMutexLocker lock(&waitsLock());
        const std::vector<Wait>& list = waits();
        fprintf(stderr, "The guard of %s ended it %s\n", QTest::currentTestFunction(),
                list.empty() ? "outside every guarded wait" : "in these waits, innermost last:");
        for (const Wait& w : list)
            fprintf(stderr, "  %s:%u: %s\n", w.file.constData(), w.line, w.what.constData());
        fflush(stderr);
    }
    g_previous(type, context, message);
}

// Once Qt Test has put its own message handler in place (it does when it
// starts a test), this one goes before it.
void installReport()
{
    static bool installed = false;
    if (installed || !QTest::currentTestFunction()) return;
    installed = true;
    g_previous = qInstallMessageHandler(reportingHandler);
}

QByteArray fileName(const std::source_location& where)
{
    const QByteArray path = where.file_name();
    return path.mid(path.lastIndexOf('/') + 1);
}

}  // namespace

QDeadlineTimer TestGuard::Deadline()
{
    static const QByteArray handed = qgetenv(kDeadlineVariable);
    if (!handed.isEmpty()) {
        QDeadlineTimer fromParent;
        fromParent.setDeadline(handed.toLongLong() - kChildReserveMs);
        return fromParent;
    }
    static bool counting = false;
    static QByteArray function;
    static QDeadlineTimer deadline;
    installReport();
    const char* current = QTest::currentTestFunction();
    const QByteArray name = current ? QByteArray(current) : QByteArray();
    // Outside a test function (before or after them), each wait once the
    // last has passed starts a span of its own.
    if (!counting || function != name || (!current && deadline.hasExpired())) {
        counting = true;
        function = name;
        const qint64 watchdog = watchdogMs();
        deadline =
            QDeadlineTimer(qMax(watchdog / 2, watchdog - qMax<qint64>(60000, watchdog / 10)));
    }
    return deadline;
}

int TestGuard::Left()
{
    return int(std::clamp<qint64>(Deadline().remainingTime(), 0, std::numeric_limits<int>::max()));
}

QDeadlineTimer TestGuard::StepDeadline()
{
    const QDeadlineTimer function = Deadline();
    const QDeadlineTimer step(watchdogMs() / 10);
    return step.deadline() < function.deadline() ? step : function;
}

int TestGuard::StepLeft()
{
    return int(
        std::clamp<qint64>(StepDeadline().remainingTime(), 0, std::numeric_limits<int>::max()));
}

bool TestGuard::Until(const std::function<bool()>& done, std::source_location where)
{
    if (done()) return true;
    Waiting waiting("a condition", where);
    return Spin::until(done, Left());
}

TestGuard::Waiting::Waiting(QByteArray what, std::source_location where)
{
    QMutexLocker lock(&waitsLock());
    static quint64 next = 0;
    m_id = ++next;
    waits().push_back({m_id, std::move(what), fileName(where), unsigned(where.line())});
}

TestGuard::Waiting::~Waiting()
{
    QMutexLocker lock(&waitsLock());
    std::erase_if(waits(), [this](const Wait& w) { return w.id == m_id; });
}

void TestGuard::HandDown(QProcessEnvironment& env)
{
    env.insert(QString::fromLatin1(kDeadlineVariable), QString::number(Deadline().deadline()));
}
