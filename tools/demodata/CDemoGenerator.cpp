/*
 * Fills the demo folder in a fixed order and stops at the first step that fails. Generate first
 * prepares what the later steps share (font, directories, description and picture tables), then
 * writes the picture packs, builds the question packs on a thread pool, and ends with the course
 * file. Every step returns a bool and hands its reason up through the caller's error string, which
 * may be null. The single writers can also be called alone, but they do not load the font
 * themselves, so CDemoStyle::Init has to come before any that draw.
 */
#include "demodata/CDemoGenerator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QThreadPool>

#include "data/CPackWriter.h"
#include "data/CProgressDb.h"
#include "demodata/CChromePictures.h"
#include "demodata/CCourseWriter.h"
#include "demodata/CDemoStyle.h"
#include "demodata/CLessonVideo.h"
#include "demodata/CQuestionPack.h"
#include "platform/base/TextFile.h"
#include "scripts/CDescLibrary.h"

using namespace Qt::StringLiterals;

namespace {

// The result is false in every case, so a caller can record the reason and leave in one statement.
bool fail(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}

// Empty content counts as a failure and is caught before the path is touched, so a builder that
// produced nothing cannot replace a file with an empty one.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    if (bytes.isEmpty() || !TextFile::writeAtomic(path, bytes))
        return fail(error, path + u" cannot be written"_s);
    return true;
}

}  // namespace

bool CDemoGenerator::WriteCommonPacks(const QString& appDir, QString* error)
{
    const QString folder = appDir + u"/dat/common"_s;
    // Packs of an earlier run that this one no longer makes would still be loaded.
    for (const QString& old : QDir(folder).entryList({u"*.dat"_s}, QDir::Files))
        QFile::remove(folder + u'/' + old);
    const CChromePictures& chrome = CChromePictures::Get();
    QMap<QString, QStringList> byPack;
    // The part before the first backslash picks the pack and the rest is the entry's name inside
    // it: a\b\c goes into a.dat as b\c.
    for (const QString& name : chrome.Names()) byPack[name.section(u'\\', 0, 0)] << name;
    for (auto it = byPack.cbegin(); it != byPack.cend(); ++it) {
        CPackWriter pack;
        for (const QString& name : it.value())
            if (!pack.AddFile(name.section(u'\\', 1), chrome.Picture(name)))
                return fail(error, name + u" cannot be packed"_s);
        if (!pack.WriteToFile(folder + u'/' + it.key() + u".dat"_s))
            return fail(error, folder + u'/' + it.key() + u".dat cannot be written"_s);
    }
    return true;
}

// Runs on several pool threads at once, so it keeps no state of its own between calls and reports
// only through the error string it is given.
bool CDemoGenerator::WriteQuestionPack(const QString& appDir, int number, QString* error)
{
    const CCourseWriter::Point& point = CCourseWriter::PointOf(number);
    CQuestionPack pack(number, CDescLibrary::find(number), point.name,
                       CCourseWriter::Requirement(number));
    return writeFile(appDir + u"/dat/tmdb/"_s + QString::number(number) + u".dat"_s, pack.Build(),
                     error);
}

bool CDemoGenerator::WriteDatabaseTemplate(const QString& appDir, QString* error)
{
    // Made aside and moved in, so that a failure never leaves half a database.
    const QString path = appDir + u"/dat/tmdb/0001.dat"_s;
    const QString work = path + u".new"_s;
    // A work file left by a run that broke off would otherwise be opened and carried on with.
    QFile::remove(work);
    {
        // The inner block ends the life of the database object before its file is renamed.
        CProgressDb db(work);
        if (!db.Open()) return fail(error, work + u": "_s + db.LastError());
        db.Close();
    }
    // QFile::rename does not replace an existing file, so the old template has to go first.
    QFile::remove(path);
    if (!QFile::rename(work, path)) return fail(error, path + u" cannot be written"_s);
    return true;
}

bool CDemoGenerator::WriteSettings(const QString& appDir, QString* error)
{
    // The program writes its settings back: a learner's settings stay.
    const QString path = appDir + u"/cfg.ini"_s;
    if (QFileInfo::exists(path)) return true;
    const QByteArray text =
        "[Home]\r\nCustomerID=0\r\n"
        "[ExerPlay]\r\nAutoNext=0\r\nAutoHelp=0\r\nSlideInterval=5\r\n"
        "[Test]\r\nNeedLogin=0\r\nShowHelp=0\r\n";
    return writeFile(path, text, error);
}

bool CDemoGenerator::CopyResources(const QString& from, const QString& appDir, QString* error)
{
    // No folder, or one that does not exist, means there is nothing to copy and counts as success.
    if (from.isEmpty() || !QFileInfo(from).isDir()) return true;
    const QDir source(from);
    const QString target = appDir + u'/' + u"pf_blue"_s;
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) files << it.next();
    // The iterator promises no order; sorting makes the copy order, and so the first file reported
    // on a failure, the same on each run.
    files.sort();
    for (const QString& file : files) {
        // Subfolders are kept: sub/x.ini below the source ends up as pf_blue/sub/x.ini.
        const QString to = target + u'/' + source.relativeFilePath(file);
        QDir().mkpath(QFileInfo(to).path());
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) return fail(error, file + u" cannot be read"_s);
        const QByteArray bytes = in.readAll();
        // Written directly and not through writeFile, which would refuse a resource file that is
        // empty.
        if (!TextFile::writeAtomic(to, bytes)) return fail(error, to + u" cannot be written"_s);
    }
    return true;
}

bool CDemoGenerator::WriteVideos(const QString& appDir, QString* error)
{
    for (const CCourseWriter::Video& v : CCourseWriter::Videos())
        if (!writeFile(appDir + u"/dat/video/"_s + v.file, CLessonVideo::Make(v.desc, v.length),
                       error))
            return false;
    return true;
}

bool CDemoGenerator::WriteCourseFile(const QString& appDir, QString* error)
{
    return writeFile(appDir + u"/dat/tmdb/0000.dat"_s, CCourseWriter::Text(), error);
}

bool CDemoGenerator::Generate(const QString& appDir, const Options& options, QString* error)
{
    QString reason;
    if (!CDemoStyle::Init(&reason)) return fail(error, reason);
    for (const char* sub : {"dat/tmdb", "dat/common", "dat/video", "pf_blue"})
        if (!QDir().mkpath(appDir + u'/' + QLatin1String(sub)))
            return fail(error, appDir + u'/' + QLatin1String(sub) + u" cannot be made"_s);

    // Shared tables are built before the workers start.
    CDescLibrary::all();
    CChromePictures::Get();
    if (!WriteCommonPacks(appDir, error)) return false;

    QList<int> questions = options.questions;
    if (questions.isEmpty())
        for (int n = CCourseWriter::kFirst; n <= CCourseWriter::kLast; ++n) questions << n;
    QMutex lock;
    QString firstError;
    QThreadPool pool;
    // A thread count of 0 or less becomes 1.
    pool.setMaxThreadCount(qMax(1, options.threads));
    // The number is captured by value because the loop moves on; the rest is captured by reference
    // and stays alive because waitForDone returns before this function does.
    for (int n : questions)
        pool.start([&, n] {
            QString e;
            if (WriteQuestionPack(appDir, n, &e)) return;
            QMutexLocker locker(&lock);
            // The first worker to take the lock sets the reason, so with several failures the one
            // reported depends on timing. The other questions are still built.
            if (firstError.isEmpty()) firstError = e;
        });
    pool.waitForDone();
    if (!firstError.isEmpty()) return fail(error, firstError);

    if (!WriteDatabaseTemplate(appDir, error) || !WriteSettings(appDir, error) ||
        !CopyResources(options.resources, appDir, error))
        return false;
    if (options.videos && !WriteVideos(appDir, error)) return false;
    // Last, so that a complete course file means a complete folder.
    return WriteCourseFile(appDir, error);
}
