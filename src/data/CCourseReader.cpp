/*
 * Builds the course model in Globals from tagged lines: the type field picks a reader, which fills
 * one record and links it to records already read. Links are looked up while a line is read, so km
 * lines must come before their zj lines, those before zsd, zsd before tm, and tm before test; a
 * record that comes too early is dropped or stays unlinked. Counters for numbering live in the
 * reader, and each Load makes a new one.
 */
#include "CCourseReader.h"

#include <QList>

#include "CFieldLine.h"
#include "CKM.h"
#include "CTM.h"
#include "CTest.h"
#include "CTestTM.h"
#include "CVideo.h"
#include "CZSD.h"
#include "CZhangjie.h"
#include "Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/TextFile.h"

namespace {

// The keys all begin with '<', which is never a GBK trail byte, so a byte
// search finds them only at character boundaries; the same holds for '>'.
bool field(const QByteArray& line, const char* key, QByteArray& value, qsizetype from = 0)
{
    return CFieldLine::Find(line, key, &value, from);
}

int number(const QByteArray& value)
{
    return CFieldLine::Int(value);
}

QString text(const QByteArray& value)
{
    return Gbk::decode(value);
}

QString trimmedText(const QByteArray& value)
{
    return Gbk::decode(value.trimmed());
}

// Reads the numeric fields in order into their targets; false at the first
// missing one, leaving the rest untouched.
bool numbers(const QByteArray& line, std::initializer_list<std::pair<const char*, int*>> fields)
{
    QByteArray value;
    for (const auto& [key, target] : fields) {
        if (!field(line, key, value)) return false;
        *target = number(value);
    }
    return true;
}

// With several records of the same id the first read wins; null when there is none.
CKM* firstSubject(int nID)
{
    for (CKM* km : std::as_const(Globals::m_arrKM))
        if (km->m_nID == nID) return km;
    return nullptr;
}

}  // namespace

void CCourseReader::Load(const QString& strPath)
{
    CCourseReader reader;
    // Each line is read in place: the file's bytes outlive the call.
    const auto readLine = [&reader](QByteArrayView line) {
        // fromRawData copies nothing, so a record must not keep a slice of the line; the readers
        // store numbers and decoded strings instead.
        reader.ReadLine(QByteArray::fromRawData(line.data(), line.size()));
    };
    // An empty path is logged like a failed read. Load returns nothing, so the caller is not told.
    if (strPath.isEmpty() || !TextFile::readLines(strPath, readLine))
        Globals::WriteLog(QStringLiteral("0000.dat 无法打开"));
}

void CCourseReader::ReadLine(const QByteArray& line)
{
    QByteArray type;
    if (!field(line, "<type:", type)) return;
    // The value's case does not matter, so "KM" and "km" pick the same reader. A value that
    // matches none falls through and the line is ignored.
    type = type.toLower();
    if (type == "km")
        ReadKM(line, line.indexOf("<type:"));
    else if (type == "zj")
        ReadZhangjie(line);
    else if (type == "zsd")
        ReadZSD(line);
    else if (type == "tm")
        ReadTM(line);
    else if (type == "video")
        ReadVideo(line);
    else if (type == "test")
        ReadTest(line);
}

void CCourseReader::ReadKM(const QByteArray& line, qsizetype nTypeAt)
{
    auto* km = new CKM;
    QByteArray value;
    // The search for the id starts at the type field, while name and version are searched from the
    // start of the line. A missing field does not drop the record, unlike in ReadZhangjie and
    // ReadZSD.
    if (field(line, "<id:", value, nTypeAt)) km->m_nID = number(value.trimmed());
    if (field(line, "<name:", value)) km->m_strName = trimmedText(value);
    if (field(line, "<version:", value)) km->m_nVersion = number(value.trimmed());
    Globals::m_arrKM.append(km);
    // The first record becomes the current one unless one is already set; ReadVideo puts its
    // videos under it.
    if (!Globals::m_pCurrentKM) Globals::m_pCurrentKM = km;
    Globals::m_pCurrentKM->LoadFiles();
}

void CCourseReader::ReadZhangjie(const QByteArray& line)
{
    auto* zj = new CZhangjie;
    CKM* km = nullptr;
    if (numbers(line, {{"<kmid:", &zj->m_nKmid}, {"<zjid:", &zj->m_nZjid}}))
        km = firstSubject(zj->m_nKmid);
    // Null covers both a missing number and an unknown kmid. Nothing else holds the record yet, so
    // it is freed here.
    if (!km) {
        delete zj;
        return;
    }
    QByteArray value;
    if (field(line, "<name:", value)) zj->m_strName = trimmedText(value);
    zj->m_pKM = km;
    km->m_arrZhangjie.append(zj);
}

void CCourseReader::ReadZSD(const QByteArray& line)
{
    auto* zsd = new CZSD;
    if (!numbers(line, {{"<kmid:", &zsd->m_nKmid},
                        {"<zjid:", &zsd->m_nZjid},
                        {"<id:", &zsd->m_nID},
                        {"<require:", &zsd->m_nRequire}})) {
        delete zsd;
        return;
    }
    QByteArray value;
    if (field(line, "<desc:", value)) zsd->m_strDesc = trimmedText(value);
    // The record goes to the first zj that matches, and the return leaves it in just one list. If
    // the loops run out, nobody holds it and it is deleted below.
    for (CKM* km : std::as_const(Globals::m_arrKM)) {
        if (km->m_nID != zsd->m_nKmid) continue;
        for (CZhangjie* zj : std::as_const(km->m_arrZhangjie)) {
            if (zj->m_nZjid != zsd->m_nZjid) continue;
            zsd->m_pZhangjie = zj;
            zj->m_arrZSD.append(zsd);
            return;
        }
    }
    delete zsd;
}

void CCourseReader::ReadTM(const QByteArray& line)
{
    auto* tm = new CTM;
    // Counted before any check, so a dropped line still uses up a number: when the middle one of
    // three lines is dropped, the two kept are two apart.
    tm->m_nSeq = ++m_nSeq;
    int nDisabled = 0;
    QByteArray zsdDesc;
    QByteArray tmDesc;
    bool complete = numbers(line, {{"<tmid:", &tm->m_nID},
                                   {"<kmid:", &tm->m_nKmid},
                                   {"<zjid:", &tm->m_nZjid},
                                   {"<zsdid:", &tm->m_nZsdid},
                                   {"<diff:", &tm->m_nDiff},
                                   {"<disabled:", &nDisabled},
                                   {"<jifen:", &tm->m_nJifen}}) &&
                    field(line, "<zsddesc:", zsdDesc);
    if (complete) {
        // The requirement may itself hold '>': it runs to the line's last one.
        const qsizetype at = line.indexOf("<tmdesc:");
        complete = at >= 0;
        if (complete) {
            const qsizetype start = at + 8;
            const qsizetype end = line.lastIndexOf('>');
            // With no '>' after the key the text is empty. For "<tmdesc:a>b>" start is 8 and end
            // is 11, which gives "a>b".
            tmDesc = end < start ? QByteArray() : line.mid(start, end - start);
        }
    }
    // Only questions marked with a non-zero "disabled" enter the model.
    if (!complete || nDisabled == 0) {
        delete tm;
        return;
    }
    tm->m_strZsdDesc = text(zsdDesc);
    tm->m_strTmDesc = text(tmDesc);

    // The run restarts at 1 when the zjid differs from that of the last kept line, so kept lines
    // of zjid 1, 1, 2 become 1-1, 1-2 and 2-1. Lines of one zjid must stand together for the
    // numbers to stay distinct.
    if (tm->m_nZjid != m_nLastZjid) {
        m_nLastZjid = tm->m_nZjid;
        m_nRun = 1;
    }
    tm->m_strNo = QStringLiteral("%1-%2").arg(tm->m_nZjid).arg(m_nRun++);
    // Added to the global list before the links are sought, so a question without a matching zsd
    // is still kept, with m_pZSD not set here.
    Globals::m_arrTM.append(tm);

    for (CKM* km : std::as_const(Globals::m_arrKM)) {
        if (km->m_nID != tm->m_nKmid) continue;
        tm->m_pKM = km;
        for (CZhangjie* zj : std::as_const(km->m_arrZhangjie)) {
            if (zj->m_nZjid != tm->m_nZjid) continue;
            for (CZSD* zsd : std::as_const(zj->m_arrZSD)) {
                if (zsd->m_nID != tm->m_nZsdid) continue;
                tm->m_pZSD = zsd;
                zsd->m_arrTM.append(tm);
                return;
            }
        }
    }
}

void CCourseReader::ReadVideo(const QByteArray& line)
{
    CKM* km = Globals::m_pCurrentKM;
    if (!km) return;
    auto* video = new CVideo;
    // Attached before its fields are read, so the early returns below must not delete it: a line
    // that lacks a field leaves a video holding what was read up to there.
    km->m_arrVideo.append(video);
    QByteArray value;
    if (!numbers(line, {{"<kmid:", &video->m_nKmid}, {"<zjid:", &video->m_nZjid}})) return;
    if (!field(line, "<filename:", value)) return;
    video->m_strFileName = text(value);
    if (!numbers(line, {{"<length:", &video->m_nLength}, {"<jifen:", &video->m_nJifen}})) return;
    if (field(line, "<desc:", value)) video->m_strDesc = text(value);
}

void CCourseReader::ReadTest(const QByteArray& line)
{
    auto* slot = new CTestTM;
    bool complete = numbers(line, {{"<kmid:", &slot->m_nKmid}, {"<testid:", &slot->m_nTestID}});
    if (complete) {
        // The position is found without its colon and read after "<tmindex:".
        const qsizetype at = line.indexOf("<tmindex");
        complete = at >= 0;
        if (complete) {
            // Nine is the length of "<tmindex:" with its colon. A line that ends right after
            // "<tmindex" puts start one past the end, which the next test catches; without a
            // closing '>' the index is 0.
            const qsizetype start = at + 9;
            const qsizetype end = start <= line.size() ? line.indexOf('>', start) : -1;
            slot->m_nIndex = end < 0 ? 0 : number(line.mid(start, end - start));
        }
    }
    complete = complete && numbers(line, {{"<tmid:", &slot->m_nTmid}});
    CKM* km = complete ? firstSubject(slot->m_nKmid) : nullptr;
    if (!km) {
        delete slot;
        return;
    }
    // Searched from the end, so the last question read wins when ids repeat. With no match the
    // slot is still placed, its m_pTM not set here.
    for (qsizetype i = Globals::m_arrTM.size(); i-- > 0;) {
        if (Globals::m_arrTM[i]->m_nID == slot->m_nTmid) {
            slot->m_pTM = Globals::m_arrTM[i];
            break;
        }
    }
    bool placed = false;
    // The loop does not stop at a match, but a test is added below only when this km has none with
    // that id, so tests made here do not share an id.
    for (CTest* test : std::as_const(km->m_arrTest)) {
        if (test->m_nID != slot->m_nTestID) continue;
        test->m_arrTestTM.append(slot);
        placed = true;
    }
    if (!placed) {
        // The first slot of a test creates the test, so the tests of a km stand in the order of
        // their first slots.
        auto* test = new CTest;
        test->m_nKmid = slot->m_nKmid;
        test->m_nID = slot->m_nTestID;
        test->m_nKind = 0;
        test->m_arrTestTM.append(slot);
        km->m_arrTest.append(test);
    }
}
