#pragma once

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QString>
#include <functional>

#include "data/CSaveFailure.h"
#include "data/Globals.h"

// Until the returned guard goes, one kind of progress cannot be kept: the open
// database refuses its rows in table, and a folder stands where its text file
// (a path) would be written. The learner is told at the next save: the run
// tells every file anew from here.
[[nodiscard]] inline QScopeGuard<std::function<void()>> progressNotKept(const QString& table,
                                                                        const QString& textFile)
{
    static const char* const kinds[] = {"INSERT", "UPDATE"};
    for (const char* kind : kinds)
        Globals::ExecuteSQL(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 "
                                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                .arg(table, QLatin1String(kind)));
    QFile::remove(textFile);
    QDir().mkpath(textFile);
    CSaveFailure::Reset();
    return qScopeGuard(std::function<void()>([table, textFile] {
        for (const char* kind : kinds)
            Globals::ExecuteSQL(QStringLiteral("DROP TRIGGER IF EXISTS refuse_%1_%2")
                                    .arg(table, QLatin1String(kind)));
        QDir(textFile).removeRecursively();
    }));
}
