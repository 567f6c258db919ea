#include "CRandomPaper.h"

#include <QRandomGenerator>
#include <QSet>
#include <limits>

#include "data/CDbRow.h"
#include "data/CKM.h"
#include "data/CProgressDb.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CTestTM.h"
#include "data/Globals.h"
#include "platform/base/TextFile.h"

using namespace Qt::StringLiterals;

namespace {

// Takes a uniformly chosen element out of the list.
CTM* takeRandom(QList<CTM*>& list)
{
    return list.takeAt(qsizetype(QRandomGenerator::global()->bounded(quint64(list.size()))));
}

// Moves the questions the test accepts from `from` to `to`, scanning from the
// last to the first.
template <class Test>
void moveFromBack(QList<CTM*>& from, QList<CTM*>& to, Test accept)
{
    for (qsizetype i = from.size() - 1; i >= 0; --i)
        if (accept(from[i])) to.append(from.takeAt(i));
}

}  // namespace

QList<CTM*> CRandomPaper::Pool(const QList<CTM*>& questions)
{
    QList<CTM*> rest = questions, pool;
    moveFromBack(rest, pool, [](const CTM* tm) { return tm->m_nStatus <= 0; });
    if (pool.size() < kSlots)
        moveFromBack(rest, pool, [](const CTM* tm) { return tm->m_nStatus == 1; });
    if (pool.size() < kSlots) pool += rest;
    return pool;
}

int CRandomPaper::NextID(const CKM& km)
{
    // Papers are listed in the order of their first slot line, so the last
    // one need not have the largest id. Counted wider than an id, so that
    // the one after the largest cannot wrap round.
    qint64 id = 0;
    for (const CTest* other : std::as_const(km.m_arrTest)) id = qMax<qint64>(id, other->m_nID);
    ++id;
    // The study-time report matches the recorded tests to papers by id: an
    // id an earlier run's random paper was sat under would add that test's
    // time to this paper. Read as the report reads them.
    QSet<int> sat;
    if (Globals::m_pConnection)
        Globals::ReadSQL(u"select distinct f_id from tb_op_test"_s, {},
                         [&](const CDbRow& row) { sat.insert(row.Int(u"f_id"_s)); });
    constexpr qint64 kLargest = std::numeric_limits<int>::max();
    while (id <= kLargest && sat.contains(int(id))) ++id;
    return id <= kLargest ? int(id) : 0;
}

CTest* CRandomPaper::Make(CKM* km, const QList<CTM*>& questions, Refusal* pWhy)
{
    const auto refuse = [pWhy](Refusal why) {
        if (pWhy) *pWhy = why;
        return nullptr;
    };
    QList<CTM*> pool = Pool(questions);
    if (pool.isEmpty()) return refuse(Refusal::EmptyBank);
    const int id = NextID(*km);
    if (id == 0) return refuse(Refusal::NoFreeId);
    if (pWhy) *pWhy = Refusal::None;
    auto* test = new CTest;
    test->m_nKmid = km->m_nID;
    test->m_nID = id;
    test->m_nKind = 2;
    km->m_arrTest.append(test);

    for (int index = 1; index <= kSlots && !pool.isEmpty(); ++index) {
        CTM* tm = takeRandom(pool);
        auto* slot = new CTestTM;
        slot->m_nKmid = km->m_nID;
        slot->m_nTestID = test->m_nID;
        slot->m_nIndex = index;
        slot->m_nTmid = tm->m_nID;
        slot->m_pTM = tm;
        test->m_arrTestTM.append(slot);
    }

    // The rows are a record only; one that fails is left out, and all are
    // kept for later while another program holds the database.
    if (CProgressDb* db = Globals::m_pConnection) {
        const bool together = db->Begin();
        for (const CTestTM* slot : std::as_const(test->m_arrTestTM))
            db->Record(
                u"insert into tb_randomtest(f_kmid,f_testid,f_tmindex,f_tmid,f_jifen) "
                "values (?,?,?,?,1)"_s,
                {slot->m_nKmid, slot->m_nTestID, slot->m_nIndex, slot->m_nTmid},
                CProgressDb::Bookkeeping);
        if (together && !db->Commit()) db->Rollback();
    }
    return test;
}

bool CRandomPaper::WriteGeneratorFiles(int nKmid, const QList<CTM*>& questions, QString* pError)
{
    QByteArray sql = "delete from tb_test;\r\n", course;
    QList<CTM*> unused = questions, used;
    const qsizetype papers = (questions.size() + kSlots - 1) / kSlots;
    for (qsizetype paper = 1; paper <= papers; ++paper) {
        for (int index = 1; index <= kSlots && !unused.isEmpty(); ++index) {
            CTM* tm = takeRandom(unused);
            // Once every question has been used, they all come round again.
            if (unused.isEmpty()) unused.swap(used);
            used.append(tm);
            const QByteArray values = QByteArray::number(nKmid) + ',' + QByteArray::number(paper) +
                                      ',' + QByteArray::number(index) + ',' +
                                      QByteArray::number(tm->m_nID);
            sql += "insert into tb_test(f_kmid,f_testid,f_tmindex,f_tmid,f_jifen) values (" +
                   values + ",1);\r\n";
            course += "<type:test><kmid:" + QByteArray::number(nKmid) +
                      "><testid:" + QByteArray::number(paper) +
                      "><tmindex:" + QByteArray::number(index) +
                      " ><tmid:" + QByteArray::number(tm->m_nID) + "><jifen:1>\r\n";
        }
    }
    bool written = true;
    for (const auto& [name, bytes] : {std::pair{u".mnkc.sql"_s, sql}, {u".mnkc.txt"_s, course}}) {
        const QString path = Globals::DataPath(name);
        QString reason;
        if (TextFile::writeAtomic(path, bytes, &reason)) continue;
        if (pError && written) *pError = path + u"："_s + reason;
        written = false;
    }
    return written;
}
