#pragma once

#include <QString>

// Tells the learner when progress or settings cannot be kept, or the stored
// progress cannot be read: once per file in a run, in Chinese, naming the
// file and the reason. The trace log gets the
// same every time. What fails between Begin and End (the exit save) is told in
// one message at the end.
class CSaveFailure {
public:
    CSaveFailure() = delete;

    // what: what was lost, "学习进度" or "设置".
    static void Report(const QString& what, const QString& path, const QString& reason);
    // A file that could not be read, so that what shows may not be the
    // newest ("学习记录": the database): told once per file in a run, as
    // soon as it is reported, and traced by the caller.
    static void ReportUnread(const QString& what, const QString& path, const QString& reason);

    // Batches nest; the outermost End tells what was reported since Begin.
    static void Begin();
    static void End();

    // How many failures were reported in this run, told or not: what a save
    // reported comes on top of the count before it.
    static int Count();

    // A new run: every file may be told about again.
    static void Reset();

    // The message for the failures, in the order reported: per kind, the
    // files and their reasons.
    struct Failure {
        QString what;
        QString path;
        QString reason;
    };
    static QString MessageText(const QList<Failure>& failures);
};
