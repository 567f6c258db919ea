/*
 * Builds a small app folder on disk and reads back what a run left in it. The constructor fills
 * the folder with the fixed pages and the course file; rows and traceLines later read the database
 * and the session log from that same folder. UseScreen is independent of it and changes only a
 * file in the temp directory and an environment variable.
 */
#include "AppFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include "platform/base/Gbk.h"
#include "platform/base/TextFile.h"

AppFixture::AppFixture()
{
    const QString resources = SourceDir() + QStringLiteral("/resources");
    QDirIterator it(resources, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to =
            file(QStringLiteral("pf_blue/") + QDir(resources).relativeFilePath(from));
        // QFile::copy makes no folders, so the target's parent has to exist first.
        QDir().mkpath(QFileInfo(to).path());
        QFile::copy(from, to);
    }
    // The loop makes pf_blue only when there is a file to copy; this covers empty resources.
    QDir(path()).mkpath(QStringLiteral("pf_blue"));
    QDir(path()).mkpath(QStringLiteral("dat/common"));
    put(QStringLiteral("dat/tmdb/0000.dat"), Gbk::encode(CourseText()));
}

// The records refer to each other by number: question 1002 belongs to chapter 2 and paper 1 holds
// question 1001, so a changed number must be changed in each record that uses it.
QString AppFixture::CourseText()
{
    return QStringLiteral(
        "<type:km><id:1><name:演示文稿><version:1>\r\n"
        "<type:zj><kmid:1><zjid:1><name:基本操作>\r\n"
        "<type:zj><kmid:1><zjid:2><name:文本&\"编辑\">\r\n"
        "<type:zsd><kmid:1><zjid:1><id:1><require:1><desc:启动>\r\n"
        "<type:zsd><kmid:1><zjid:2><id:2><require:1><desc:编辑>\r\n"
        "<type:tm><tmid:1001><kmid:1><zjid:1><zsdid:1><diff:1><disabled:1><jifen:2>"
        "<zsddesc:启动><tmdesc:启动程序。>\r\n"
        "<type:tm><tmid:1002><kmid:1><zjid:2><zsdid:2><diff:1><disabled:1><jifen:2>"
        "<zsddesc:编辑><tmdesc:输入文字。>\r\n"
        "<type:video><kmid:1><zjid:1><filename:v.1-2.avi><length:75><jifen:1><desc:第一课>\r\n"
        "<type:video><kmid:1><zjid:2><filename:lesson.avi><length:600><jifen:1>"
        "<desc:第二课&说明>\r\n"
        "<type:video><kmid:1><zjid:1><filename:a.b.c.wmv><length:130><jifen:1>"
        "<desc:第三课>\r\n"
        "<type:test><kmid:1><testid:1><tmindex:1><tmid:1001>\r\n");
}

void AppFixture::UseScreen(int width, int height)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform != "offscreen" && !platform.startsWith("offscreen:")) return;
    // The size is part of the name, so tests with different screens use different files.
    const QString config =
        QDir::temp().filePath(QStringLiteral("quillon-screen-%1x%2.json").arg(width).arg(height));
    // Tests running side by side share the file: it is replaced whole, never
    // seen half written.
    QSaveFile f(config);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(QStringLiteral("{\"screens\":[{\"name\":\"screen\",\"x\":0,\"y\":0,"
                           "\"width\":%1,\"height\":%2,\"logicalDpi\":96,"
                           "\"logicalBaseDpi\":96,\"dpr\":1}]}")
                .arg(width)
                .arg(height)
                .toUtf8());
    // A failed commit leaves the platform variable as it was.
    if (!f.commit()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
}

void AppFixture::addVideoFolder() const
{
    QDir(path()).mkpath(QStringLiteral("dat/video"));
}

QStringList AppFixture::rows(const QString& sql) const
{
    QStringList out;
    {
        // The inner block ends the life of the query and the connection object before
        // removeDatabase, which otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "inspect");
        db.setDatabaseName(file(QStringLiteral("oprecord.db")));
        if (db.open()) {
            QSqlQuery q(db);
            // A failed query yields no rows, so it looks the same as an empty result.
            q.exec(sql);
            while (q.next()) {
                QStringList cols;
                // A NULL column becomes an empty text between the bars.
                for (int i = 0; i < q.record().count(); ++i) cols << q.value(i).toString();
                out << cols.join(u'|');
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    return out;
}

QStringList AppFixture::traceLines(const QString& sessionID) const
{
    QStringList out;
    TextFile::readLines(file(QStringLiteral("pf_blue/") + sessionID + QStringLiteral(".txt")),
                        [&](QByteArrayView line) { out << Gbk::decode(line); });
    return out;
}

QString AppFixture::SourceDir()
{
    // QStringLiteral needs the macro to be a string literal.
    return QStringLiteral(QUILLON_SOURCE_DIR);
}
