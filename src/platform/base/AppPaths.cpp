/*
 * Locates folders and files for the program. The executable's folder can be replaced through
 * g_testDir, find resolves a relative path part by part without regard to case, and runtimeFolder
 * asks Qt once and keeps the answer.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString g_testDir;
QtMessageHandler g_previousHandler = nullptr;

void quietAboutNoSession(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.contains(QLatin1String("XDG_RUNTIME_DIR not set"))) return;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
    else
        qt_message_output(type, context, text);
}

}  // namespace

QString AppPaths::executableDir()
{
    return g_testDir.isEmpty() ? QCoreApplication::applicationDirPath() : g_testDir;
}

void AppPaths::setExecutableDirForTest(const QString& dir)
{
    g_testDir = dir;
}

QString AppPaths::find(const QString& folder, const QString& relative)
{
    QString path = QDir::fromNativeSeparators(folder);
    QString rel = relative;
    rel.replace(u'\\', u'/');
    const QStringList parts = rel.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString exact = path + u'/' + parts[i];
        // An exact name wins; the folder is listed only when there is none, as on a case-sensitive
        // file system.
        if (QFileInfo::exists(exact)) {
            path = exact;
            continue;
        }
        QString match;
        // Sorted by name, so that of several entries differing only in case the same one is picked
        // each time.
        const QStringList entries = QDir(path).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& entry : entries) {
            if (entry.compare(parts[i], Qt::CaseInsensitive) == 0) {
                match = entry;
                break;
            }
        }
        // The unmatched rest is joined as asked, so the caller gets a full path even for a file
        // that does not exist.
        if (match.isEmpty()) return path + u'/' + parts.mid(i).join(u'/');
        path += u'/' + match;
    }
    return path;
}

QString AppPaths::runtimeFolder()
{
    // The filter is installed just for this one lookup, and the previous handler is put back
    // before the result is returned.
    static const QString folder = [] {
        g_previousHandler = qInstallMessageHandler(quietAboutNoSession);
        const QString found = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        qInstallMessageHandler(g_previousHandler);
        return found;
    }();
    return folder;
}
