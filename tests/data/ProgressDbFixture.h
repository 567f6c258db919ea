#pragma once

#include <sys/types.h>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "TempAppFolder.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"

// What the progress database's tests share: a database made outside the
// program, the run's trace, SQLite's writer lock, the app folder's database
// open.

using namespace Qt::StringLiterals;

namespace {

// An SQLite file made outside the program, with the given statements run.
inline void makeDatabase(const QString& path, const QStringList& statements)
{
    const QString name = u"maker"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        for (const QString& sql : statements) QVERIFY2(QSqlQuery(db).exec(sql), qPrintable(sql));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

inline QString log(const TempAppFolder& app)
{
    return Gbk::decode(app.read(u"pf_blue/qvm20261214-101500.txt"_s));
}

// SQLite's lock for the one writer of the log: byte 120 of the shared memory.
constexpr off_t kWriterLock = 120;

// Opens the app folder's database for the life of the object.
struct OpenDb {
    OpenDb()
    {
        Globals::OpenConnection();
        MsgBox::clear();
    }
    ~OpenDb() { Globals::CloseConnection(); }
};

}  // namespace
