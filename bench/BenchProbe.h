#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

// What the benchmarks and their floors share: a monotonic clock, a probe that
// notes when widgets finish painting, the process tree's size and CPU, and the
// "key value" lines bench/run reads.
namespace BenchProbe {

// Milliseconds on the monotonic clock, with sub-millisecond resolution.
double NowMs();
// Nanoseconds on the wall clock (bench/run passes its start time as T0).
qint64 WallNs();

// Paints as they end. Install once; Reset before an action, then spin until
// the widget (or a descendant of it) has painted.
class PaintProbe : public QObject {
public:
    PaintProbe();
    void Reset();
    // Runs the event loop until w, or the widget target() names once the
    // action has run, has painted; returns the end of the last paint of it or
    // of its descendants in that pass, or -1 on timeout.
    double WaitPainted(const std::function<QWidget*()>& target, int timeoutMs = 10000);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Paint {
        QPointer<QWidget> widget;
        double endMs;
    };
    QList<Paint> m_paints;
    bool m_inPaint = false;
};

// Runs the event loop until done() holds; false on timeout.
bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Runs the event loop for ms milliseconds.
void RunFor(int ms);

struct Tree {
    int processes = 0;
    double pssMb = 0;
    double cpuS = 0;      // user + system of the living processes
    double mainCpuS = 0;  // of this process alone
};
// This process and all its descendants, read from /proc; their memory only
// when asked, since reading it costs CPU of its own.
Tree ReadTree(bool withPss = true);
// This process's resident set in MB, and its largest so far.
double RssMb();
double PeakRssMb();
// CPU (user + system, s) of /proc/<proc> (a process number, or
// "self/task/<tid>"); -1 when it cannot be read.
double CpuS(const QString& proc);
// CPU (user + system, s) of this process's thread tid (the interface thread
// when 0), and of every thread by name, for telling where time goes.
double ThreadCpuS(int tid = 0);
QList<QPair<QString, double>> ThreadsCpuS();

// The longest the interface thread went without running a timer due every
// 5 ms, since the last Reset.
class GapProbe : public QObject {
public:
    GapProbe();
    void Reset();
    double LongestMs() const { return m_longest; }

protected:
    void timerEvent(QTimerEvent*) override;

private:
    double m_last = 0;
    double m_longest = 0;
};

// One "key value" line on stdout.
void Emit(const QString& key, double value);

// After the program is ready: the time from T0, the tree's CPU so far, its
// size after settleMs, and its CPU over idleMs more (none when idleMs is 0),
// counted from the first quiet second after settleMs, so that start-up work
// still running (a first paint on a loaded machine) is not taken for idling.
void ReportStart(const QString& prefix, int settleMs, int idleMs);

}  // namespace BenchProbe
