/*
 * Turns save and read failures into message boxes, sharing one set of told keys so that repeats
 * stay silent. A save failure is logged and counted first, then shown at once or, inside a batch,
 * queued until the outermost End shows the queue in one box. Read failures bypass the log, the
 * count and the queue.
 */
#include "CSaveFailure.h"

#include <QList>
#include <QSet>

#include "Globals.h"
#include "platform/base/MsgBox.h"
#include "platform/base/TextFile.h"

using namespace Qt::StringLiterals;

namespace {

QSet<QString> g_told;
QList<CSaveFailure::Failure> g_pending;
int g_depth = 0;
int g_count = 0;

void tell(const QList<CSaveFailure::Failure>& failures)
{
    if (failures.isEmpty()) return;
    MsgBox::show(CSaveFailure::MessageText(failures), Globals::m_strProductName, MsgBox::Ok,
                 MsgBox::Warning);
}

}  // namespace

void CSaveFailure::Report(const QString& what, const QString& path, const QString& reason)
{
    Globals::WriteLog(u"%1无法保存：%2：%3"_s.arg(what, path, reason));
    ++g_count;
    if (g_told.contains(path)) return;
    g_told.insert(path);
    const Failure failure{what, path, reason};
    if (g_depth > 0)
        g_pending.append(failure);
    else
        tell({failure});
}

void CSaveFailure::ReportUnread(const QString& what, const QString& path, const QString& reason)
{
    // The prefix keeps this key apart from the bare path Report stores, so a file that could not
    // be read is still told about when saving it fails.
    const QString key = u"read "_s + path;
    if (g_told.contains(key)) return;
    g_told.insert(key);
    MsgBox::show(TextFile::failureMessage(u"%1无法读取，显示的进度可能不是最新的！"_s.arg(what),
                                          path, reason),
                 Globals::m_strProductName, MsgBox::Ok, MsgBox::Warning);
}

void CSaveFailure::Begin()
{
    ++g_depth;
}

void CSaveFailure::End()
{
    // At depth 2 the first End only lowers it to 1; an End without a Begin leaves it at 0.
    if (g_depth == 0 || --g_depth > 0) return;
    tell(std::exchange(g_pending, {}));
}

int CSaveFailure::Count()
{
    return g_count;
}

void CSaveFailure::Reset()
{
    g_told.clear();
    g_pending.clear();
    g_depth = 0;
}

QString CSaveFailure::MessageText(const QList<Failure>& failures)
{
    QStringList kinds;
    for (const Failure& failure : failures)
        if (!kinds.contains(failure.what)) kinds.append(failure.what);
    QStringList parts;
    // Failures A/x, B/y, A/z give two paragraphs: A with x and z, then B with y.
    for (const QString& what : std::as_const(kinds)) {
        QString text = u"%1无法保存，本次的更改没有保留！"_s.arg(what);
        for (const Failure& failure : failures)
            if (failure.what == what)
                text = TextFile::failureMessage(text, failure.path, failure.reason);
        parts.append(text);
    }
    return parts.join(u"\n\n"_s);
}
