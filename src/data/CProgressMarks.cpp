#include "CProgressMarks.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
#include <memory>
#include <utility>

#include "CFieldLine.h"
#include "Globals.h"
#include "platform/base/FileLock.h"
#include "platform/base/FileSnapshot.h"
#include "platform/base/TextFile.h"

using namespace Qt::StringLiterals;

namespace {

// Names the text files that hold progress the database lacks.
const QString kPendingFile = u".pending.st"_s;
// Stands for the note and the text files in the lock every run takes; it
// is never written, nor replaced as the note is.
const QString kLockFile = u".pending.lock"_s;

constexpr char kChangedOnly[] = "<changedonly:1>\r\n";
constexpr char kChanged[] = "<changed:1>";
constexpr char kChangeKey[] = "<change:";

// The note names at most the three progress files: one far larger is none the
// program wrote, and is refused (and traced) rather than read.
constexpr qint64 kMaxNoteBytes = 64 * 1024;

int g_sectionWaitMs = 0;
std::function<void(CProgressMarks::Moment)> g_momentHook;

// The run's lock while a Section lives, and how deep they nest.
std::unique_ptr<FileLock> g_sectionLock;
int g_sectionDepth = 0;
// Another program held the lock past the wait: the next Sections try it
// once, without a wait, until one has it again, so that a lock held for good
// does not hold every save of the run.
bool g_outlasted = false;

// A change a marked line carries: its name (empty in a line of an older
// program) and the record's state as the line holds it.
struct Change {
    QByteArray id;
    QByteArray body;
};

// What this run knows of a text file: the marked lines it has read there or
// written (another run's line not among them is a change it has not seen),
// and the last change it knows of each record, by the record's key.
struct Known {
    QSet<QByteArray> seen;
    QHash<QByteArray, Change> changes;
};

Known& knownOf(const QString& name)
{
    static QHash<QString, Known> known;
    return known[Globals::DataPath(name)];
}

// A record's line without its marks.
QByteArrayView bodyOf(QByteArrayView line)
{
    const qsizetype marks = line.indexOf(kChanged);
    return marks < 0 ? line : line.first(marks);
}

// The keys of a file's records in turn: the record's first field (its
// number or name), and how many records of the file had that field before.
class Keys {
public:
    QByteArray next(QByteArrayView body)
    {
        const qsizetype end = body.indexOf('>');
        const QByteArray field = (end < 0 ? body : body.first(end + 1)).toByteArray();
        return field + '#' + QByteArray::number(m_counts[field]++);
    }

private:
    QHash<QByteArray, int> m_counts;
};

// A new change of this run's: the run's own name (random, so that no other
// run's is the same) and its number.
QByteArray newChange()
{
    static const QByteArray run =
        QByteArray::number(QRandomGenerator::system()->generate64() & 0xffffffffffffULL, 36);
    static quint64 count = 0;
    return run + '.' + QByteArray::number(++count);
}

void readDataFile(const QString& name, const std::function<void(QByteArrayView)>& line)
{
    TextFile::readLines(Globals::DataPath(name), line);
}

// The files the note names. It is asked at each change of question and each
// save, so it is read and split once per change of it.
QList<QString> pendingFiles()
{
    static FileSnapshot note(kMaxNoteBytes);
    static QList<QString> names;
    static quint64 split = 0;  // the generation of note that names holds
    note.refresh(Globals::DataPath(kPendingFile));
    if (split != note.generation()) {
        split = note.generation();
        names.clear();
        TextFile::forEachLine(note.bytes(), [](QByteArrayView line) {
            QByteArray name;
            if (CFieldLine::Find(line, "<file:", &name)) names.append(QString::fromLatin1(name));
        });
    }
    return names;
}

bool setPending(const QString& name, bool pending, QString* pReason = nullptr)
{
    QList<QString> names = pendingFiles();
    if (names.contains(name) == pending) return true;
    if (pending)
        names.append(name);
    else
        names.removeAll(name);
    const QString path = Globals::DataPath(kPendingFile);
    if (names.isEmpty()) return TextFile::remove(path);
    QByteArray text;
    for (const QString& pendingName : std::as_const(names))
        text += "<file:" + pendingName.toLatin1() + ">\r\n";
    return TextFile::writeAtomic(path, text, pReason);
}

// Why a run went on without the lock, in the trace: a wait another program
// outlasted (the next are not waited for then), and once a run a lock file
// that cannot be used (a missing data folder, or a read-only disk, has
// nothing to guard).
void traceUnlocked(const QString& path, int errnum, int waitMs)
{
    static QSet<QString> refused;
    if (errnum == EWOULDBLOCK) {
        if (waitMs > 0)
            Globals::WriteLog(
                u"%1：另一个程序读写学习进度文件超过 %2 毫秒，未等其写完"_s.arg(path).arg(waitMs));
    } else if (errnum != ENOENT && errnum != EROFS && !refused.contains(path)) {
        refused.insert(path);
        Globals::WriteLog(
            u"%1：%2，读写学习进度文件未加锁"_s.arg(path, TextFile::reasonText(errnum)));
    }
}

}  // namespace

CProgressMarks::Section::Section()
{
    if (g_sectionDepth++ > 0) return;
    const QString path = Globals::DataPath(kLockFile);
    const int waitMs = g_outlasted ? 0 : g_sectionWaitMs > 0 ? g_sectionWaitMs : kLockWaitMs;
    g_sectionLock = std::make_unique<FileLock>(path, waitMs, [] { reach(Moment::LockBusy); });
    g_outlasted = g_sectionLock->error() == EWOULDBLOCK;
    if (!g_sectionLock->held()) traceUnlocked(path, g_sectionLock->error(), waitMs);
}

CProgressMarks::Section::~Section()
{
    if (--g_sectionDepth == 0) g_sectionLock.reset();
}

void CProgressMarks::Read(const QString& name, Load load, const Apply& apply)
{
    const bool newer = IsPending(name);
    const bool others = load == Load::OthersChanges;
    // The marks of a file no longer newer than the database have landed.
    if (others && !newer) return;
    Known& known = knownOf(name);
    if (!others) known = Known();
    bool changedOnly = false;
    Keys keys;
    readDataFile(name, [&](QByteArrayView line) {
        if (CFieldLine::Find(line, "<changedonly:")) {
            changedOnly = true;
            return;
        }
        const QByteArrayView body = bodyOf(line);
        const QByteArray key = keys.next(body);
        const bool marked = !changedOnly || CFieldLine::Find(line, kChanged);
        if (changedOnly && marked && !known.seen.contains(line.toByteArray())) {
            known.seen.insert(line.toByteArray());
            Change& change = known.changes[key];
            change.id.clear();
            CFieldLine::Find(line, kChangeKey, &change.id, body.size());
            change.body = body.toByteArray();
            if (others) apply(line, false);
        }
        if (others || (load == Load::OverDatabase && !marked)) return;
        apply(line, load != Load::OverDatabase && newer && marked);
    });
}

void CProgressMarks::Fold(const QString& name, Load load, const Apply& apply)
{
    Section section;
    if (load == Load::OverDatabase && !IsPending(name))
        return Read(name, Load::AsStore, [](QByteArrayView, bool) {});
    Read(name, load, apply);
}

bool CProgressMarks::OthersChanged(const QString& name)
{
    const Known& known = knownOf(name);
    bool changedOnly = false, others = false;
    readDataFile(name, [&](QByteArrayView line) {
        if (CFieldLine::Find(line, "<changedonly:"))
            changedOnly = true;
        else if (changedOnly && CFieldLine::Find(line, kChanged) &&
                 !known.seen.contains(line.toByteArray()))
            others = true;
    });
    return others;
}

bool CProgressMarks::IsPending(const QString& name)
{
    return pendingFiles().contains(name);
}

QByteArray CProgressMarks::Text(const QString& name, const QList<Record>& records, bool marked)
{
    Known& known = knownOf(name);
    QByteArray text;
    bool anyMarked = false;
    Keys keys;
    for (const Record& record : records) {
        const QByteArray key = keys.next(record.body);
        text += record.body;
        if (marked && record.changed) {
            // The change this run last read or wrote for the record, while
            // the record still holds it; else one of this run's.
            Change& change = known.changes[key];
            if (change.body != record.body) change = {newChange(), record.body};
            text += kChanged;
            if (!change.id.isEmpty()) text += kChangeKey + change.id + '>';
            anyMarked = true;
        }
        text += "\r\n";
    }
    if (marked && (anyMarked || IsPending(name))) text.prepend(kChangedOnly);
    return text;
}

bool CProgressMarks::Written(const QString& name, const QByteArray& text, QString* pReason)
{
    if (text.contains(kChanged) && !setPending(name, true, pReason)) return false;
    Known& known = knownOf(name);
    TextFile::forEachLine(text, [&](QByteArrayView line) {
        if (CFieldLine::Find(line, kChanged)) known.seen.insert(line.toByteArray());
    });
    return true;
}

void CProgressMarks::Landed(const QString& name)
{
    Section section;
    if (!IsPending(name) || OthersChanged(name)) return;
    reach(Moment::BeforeNoteDrop);
    setPending(name, false);
}

void CProgressMarks::SetLockWait(int msecs)
{
    g_sectionWaitMs = msecs;
}

void CProgressMarks::setHook(std::function<void(Moment)> hook)
{
    g_momentHook = std::move(hook);
}

void CProgressMarks::reach(Moment moment)
{
    if (g_momentHook) g_momentHook(moment);
}
