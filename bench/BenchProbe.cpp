/*
 * Times painting and waiting, and reads memory and CPU figures for the benchmarks, printing each
 * result as a line on stdout. The waiting functions turn the Qt event loop in the calling thread,
 * which is what lets the paint filter and the gap timer run and record while a benchmark waits.
 * Process and thread figures are parsed from Linux's /proc, where a file that cannot be opened
 * yields a fallback value instead of an error. The start report combines these parts: it samples
 * the process tree, lets the loop run, samples again and prints the differences.
 */
#include "BenchProbe.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace BenchProbe {

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

qint64 WallNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

PaintProbe::PaintProbe()
{
    // A filter on the application object sees the events of its widgets without registering each
    // one, so the application must exist before the probe is built.
    QCoreApplication::instance()->installEventFilter(this);
}

void PaintProbe::Reset()
{
    m_paints.clear();
}

bool PaintProbe::eventFilter(QObject* watched, QEvent* event)
{
    // A paint delivered while another is running passes through unrecorded; its time falls within
    // the outer paint's.
    if (event->type() != QEvent::Paint || m_inPaint || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    // The paint runs here, so its end can be noted; the filter then consumes
    // the event it has delivered.
    m_inPaint = true;
    // Called through QObject, where event() is public; QWidget declares it protected.
    watched->event(event);
    m_inPaint = false;
    m_paints.append({static_cast<QWidget*>(watched), NowMs()});
    return true;
}

double PaintProbe::WaitPainted(const std::function<QWidget*()>& target, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The target is asked for again on each pass, because the widget may come into being only as
    // the loop runs. The list is not cleared here, so a paint left from before the action would
    // end the wait at once.
    while (timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QWidget* w = target();
        if (!w) continue;
        double end = -1;
        bool own = false;
        for (const Paint& p : std::as_const(m_paints)) {
            if (!p.widget) continue;
            if (p.widget == w) own = true;
            // Descendants can move the end later but cannot end the wait: with w done at 105.2 and
            // a child at 106.0 the result is 106.0, while a child's paint alone keeps waiting.
            if (p.widget == w || w->isAncestorOf(p.widget)) end = qMax(end, p.endMs);
        }
        if (own) return end;
        QThread::usleep(100);
    }
    return -1;
}

bool SpinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds without turning
    // the loop.
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(100);
    }
    return true;
}

void RunFor(int ms)
{
    // A loop that sleeps until the timer, so the process idles as it would.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

namespace {

// Fields of /proc/<proc>/stat after the command's closing bracket.
QList<QByteArray> StatFields(const QString& proc)
{
    QFile f(u"/proc/"_s + proc + u"/stat"_s);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    // The command may itself contain brackets or spaces, so the last ')' is the one that counts:
    // "42 (a) b) S 1" gives "S" as field 0 and "1" as field 1.
    const int close = all.lastIndexOf(')');
    if (close < 0) return {};
    return all.mid(close + 2).split(' ');
}

// Pss divides shared pages among the processes mapping them, so the sum over a tree does not count
// them repeatedly. A line of "Pss: 2048 kB" gives 2.0.
double PssMb(const QString& pid)
{
    QFile f(u"/proc/"_s + pid + u"/smaps_rollup"_s);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

}  // namespace

Tree ReadTree(bool withPss)
{
    // Parent of every process, then the descendants of this one.
    QHash<QString, QString> parent;
    QHash<QString, double> cpu;
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        pid.toInt(&number);
        if (!number) continue;
        const QList<QByteArray> f = StatFields(pid);
        // A process can end between the listing and the read, leaving no fields; index 12 is the
        // highest used below.
        if (f.size() < 13) continue;
        // After ')': state(0) ppid(1) ... utime(11) stime(12).
        parent.insert(pid, QString::fromLatin1(f[1]));
        cpu.insert(pid, (f[11].toDouble() + f[12].toDouble()) / tick);
    }
    const QString self = QString::number(getpid());
    Tree tree;
    for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
        QString p = it.key();
        // Climbs from each process towards the root and counts it if this process is met: with
        // self 100, 102 counts through 101 to 100. An unknown parent gives an empty string and
        // ends the climb, and the depth limit ends it even if the entries, read at different
        // moments, form a loop.
        for (int depth = 0; depth < 64 && !p.isEmpty() && p != u"0"_s; ++depth) {
            if (p == self) {
                ++tree.processes;
                if (withPss) tree.pssMb += PssMb(it.key());
                tree.cpuS += cpu.value(it.key());
                if (it.key() == self) tree.mainCpuS = cpu.value(it.key());
                break;
            }
            p = parent.value(p);
        }
    }
    return tree;
}

// A size in kB of /proc/self/status, in MB.
double StatusMb(const QByteArray& field)
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

double RssMb()
{
    return StatusMb("VmRSS:");
}

double PeakRssMb()
{
    return StatusMb("VmHWM:");
}

namespace {

double TaskCpuS(const QString& tid, QString* name = nullptr)
{
    if (name) {
        QFile comm(u"/proc/self/task/"_s + tid + u"/comm"_s);
        if (comm.open(QIODevice::ReadOnly))
            *name = QString::fromLocal8Bit(comm.readAll().trimmed());
    }
    // A thread that has ended reads as -1, which must not be subtracted from a sum.
    return qMax(0.0, CpuS(u"self/task/"_s + tid));
}

}  // namespace

double CpuS(const QString& proc)
{
    const QList<QByteArray> f = StatFields(proc);
    if (f.size() < 13) return -1;
    return (f[11].toDouble() + f[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double ThreadCpuS(int tid)
{
    // On Linux the main thread's id equals the process id.
    return TaskCpuS(QString::number(tid ? tid : getpid()));
}

QList<QPair<QString, double>> ThreadsCpuS()
{
    // Threads of one name (a pool's) are added up.
    QList<QPair<QString, double>> out;
    for (const QString& tid :
         QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QString name;
        const double cpu = TaskCpuS(tid, &name);
        // New threads inherit their creator's name, so the main thread gets a distinct one to keep
        // its time apart from theirs.
        if (tid == QString::number(getpid())) name = u"(interface)"_s;
        auto it =
            std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == name; });
        if (it == out.end())
            out.append({name, cpu});
        else
            it->second += cpu;
    }
    return out;
}

GapProbe::GapProbe()
{
    startTimer(5, Qt::PreciseTimer);
    Reset();
}

void GapProbe::Reset()
{
    m_last = NowMs();
    m_longest = 0;
}

void GapProbe::timerEvent(QTimerEvent*)
{
    const double now = NowMs();
    // An undisturbed loop reads about 5 ms, the timer's own interval. A block is counted only once
    // the loop turns again and delivers the next tick.
    m_longest = qMax(m_longest, now - m_last);
    m_last = now;
}

void Emit(const QString& key, double value)
{
    std::printf("%s %.4f\n", key.toUtf8().constData(), value);
    // Flushed so that a reader on a pipe gets the line at once.
    std::fflush(stdout);
}

void ReportStart(const QString& prefix, int settleMs, int idleMs)
{
    // An unset or non-numeric T0 converts to 0, and the wall time is then left out.
    const qint64 t0 = qgetenv("T0").toLongLong();
    if (t0 > 0) Emit(prefix + u".wall_ms"_s, double(WallNs() - t0) / 1e6);
    Emit(prefix + u".cpu_s"_s, ReadTree().cpuS);
    if (settleMs > 0) {
        RunFor(settleMs);
        const Tree settled = ReadTree();
        Emit(prefix + u".processes"_s, settled.processes);
        Emit(prefix + u".pss_mb"_s, settled.pssMb);
        if (idleMs > 0) {
            // Quiet: under 20 ms of CPU in a second; at most 10 s of waiting,
            // so that steady work is measured rather than waited out.
            Tree from = ReadTree(false);
            for (int i = 0; i < 10; ++i) {
                RunFor(1000);
                const Tree now = ReadTree(false);
                const bool quiet = now.cpuS - from.cpuS < 0.02;
                // The baseline moves on every second, so the idle figures start where the last one
                // ended: seconds costing 0.30, 0.05 and 0.01 s stop after the third.
                from = now;
                if (quiet) break;
            }
            RunFor(idleMs);
            const Tree idle = ReadTree(false);
            Emit(prefix + u".idle_cpu_s"_s, idle.cpuS - from.cpuS);
            Emit(prefix + u".idle_main_cpu_s"_s, idle.mainCpuS - from.mainCpuS);
        }
    }
}

}  // namespace BenchProbe
