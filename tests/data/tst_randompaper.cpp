/*
 * Draws random papers from a bank of questions and checks the pool they come from, their ids,
 * their rows in the database and the generator files. Bank fills the global lists that the program
 * reads, and CRandomPaper::Make then adds each new paper to the bank's subject, so Bank also frees
 * the papers made during a test. As picks are random, the tests compare properties such as slot
 * counts and distinct questions rather than fixed lists. The database cases open the connection
 * before the paper is made and close it before or after the checks, depending on whether the close
 * itself is under test. A LockHolder stands in for another program that is writing the database.
 */
#include <QDir>
#include <QSet>
#include <QtTest>
#include <limits>

#include "LockHolder.h"
#include "TempAppFolder.h"
#include "TestMain.h"
#include "data/CDbRow.h"
#include "data/CKM.h"
#include "data/CProgressDb.h"
#include "data/CRandomPaper.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CTestTM.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/TextFile.h"

using namespace Qt::StringLiterals;

namespace {

// A question bank of subject 1 made the program's for the life of the object:
// numbers from 1001 on, in the states given, and papers with the ids given.
class Bank {
public:
    // The numbering continues from the size of the global list, so ids start at 1001 only if that
    // list is empty, which the destructor restores for the next bank. Questions belong to the bank
    // although they sit in a global list.
    Bank(const QList<int>& states, const QList<int>& paperIds = {})
    {
        m_km.m_nID = 1;
        for (int state : states) {
            auto* tm = new CTM;
            tm->m_nID = 1001 + int(Globals::m_arrTM.size());
            tm->m_nKmid = 1;
            tm->m_nStatus = state;
            Globals::m_arrTM.append(tm);
        }
        for (int id : paperIds) {
            auto* test = new CTest;
            test->m_nKmid = 1;
            test->m_nID = id;
            m_km.m_arrTest.append(test);
        }
        // The globals keep the address of a member of this object, so the bank must stay where it
        // is and outlive each call that uses the current subject.
        Globals::m_arrKM.append(&m_km);
        Globals::m_pCurrentKM = &m_km;
    }
    ~Bank()
    {
        // Slots go before the papers that list them. The question a slot points to is not freed
        // here but once, with the global list below.
        for (CTest* test : std::as_const(m_km.m_arrTest)) qDeleteAll(test->m_arrTestTM);
        qDeleteAll(m_km.m_arrTest);
        qDeleteAll(Globals::m_arrTM);
        // qDeleteAll frees the objects but leaves their pointers in the list, so clearing it keeps
        // the next bank from meeting dangling ones.
        Globals::m_arrTM.clear();
        Globals::m_arrKM.clear();
        Globals::m_pCurrentKM = nullptr;
    }
    CKM m_km;
};

// The groups follow one another, which fixes the numbers: states(30, 10, 5) makes 1001 to 1030
// unfinished, 1031 to 1040 finished and 1041 to 1045 mastered.
QList<int> states(int unfinished, int finished, int mastered)
{
    QList<int> out;
    // Never done and started alike count as unfinished.
    for (int i = 0; i < unfinished; ++i) out << (i % 2 ? -1 : 0);
    out += QList<int>(finished, 1);
    out += QList<int>(mastered, 2);
    return out;
}

QList<int> numbers(const QList<CTM*>& list)
{
    QList<int> out;
    for (const CTM* tm : list) out << tm->m_nID;
    return out;
}

QList<QByteArray> fileLines(const QString& name)
{
    QList<QByteArray> lines;
    // The line arrives as a view, so it is copied before it is kept beyond the callback.
    TextFile::readLines(Globals::DataPath(name),
                        [&](QByteArrayView line) { lines.append(line.toByteArray()); });
    return lines;
}

}  // namespace

// Random papers drawn from the question bank, and the generator files that
// split the bank into papers. Picks are random: the cases check what every
// draw must hold.
class TestRandomPaper : public QObject {
    Q_OBJECT
private slots:
    void pool_data();
    void pool();
    void paper_data();
    void paper();
    void paperId_data();
    void paperId();
    void rowsInTheDatabase_data();
    void rowsInTheDatabase();
    void heldToTheCloseLosesNoneOfTheLearnersRecords_data();
    void heldToTheCloseLosesNoneOfTheLearnersRecords();
    void generatorFiles_data();
    void generatorFiles();
    void generatorFileThatCannotBeWritten();
    void resultIsNotStored_data();
    void resultIsNotStored();
};

void TestRandomPaper::pool_data()
{
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QList<int>>("expected");  // numbers, in pool order

    // Unfinished ones from the last to the first; finished ones only while
    // there are fewer than 40 unfinished ones, the rest only while still fewer.
    QTest::newRow("enough unfinished") << states(41, 1, 1) << [] {
        QList<int> out;
        for (int n = 1041; n >= 1001; --n) out << n;
        return out;
    }();
    // 30 unfinished are too few, so the 10 finished join, also from last to first. That makes
    // exactly 40, and the 5 mastered ones stay out.
    QTest::newRow("finished join") << states(30, 10, 5) << [] {
        QList<int> out;
        for (int n = 1030; n >= 1001; --n) out << n;
        for (int n = 1040; n >= 1031; --n) out << n;
        return out;
    }();
    // The states belong to 1001 to 1005 in turn. 1003 is unfinished and comes first, 1002 is
    // finished and comes next; the rest, including the one with state 7, follow in ascending
    // order.
    QTest::newRow("all join") << QList<int>{2, 1, 0, 7, 2}
                              << QList<int>{1003, 1002, 1001, 1004, 1005};
    QTest::newRow("empty bank") << QList<int>{} << QList<int>{};
}

void TestRandomPaper::pool()
{
    QFETCH(QList<int>, states);
    QFETCH(QList<int>, expected);
    Bank bank(states);
    QCOMPARE(numbers(CRandomPaper::Pool(Globals::m_arrTM)), expected);
}

void TestRandomPaper::paper_data()
{
    QTest::addColumn<int>("unfinished");
    QTest::addColumn<int>("finished");
    QTest::addColumn<int>("mastered");
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<int>("atLeastUnfinished");  // picks that must be unfinished

    QTest::newRow("50 unfinished") << 50 << 30 << 30 << 40 << 40;
    QTest::newRow("40 unfinished") << 40 << 30 << 0 << 40 << 40;
    // The pool holds all 110 here and 40 are drawn from it, so a draw may happen to contain none
    // of the 10 unfinished ones; nothing can be demanded.
    QTest::newRow("10 unfinished of 110") << 10 << 100 << 0 << 40 << 0;
    // All 12 questions are in the pool and it is smaller than a full paper, so each is used and
    // the 3 unfinished ones must be among them.
    QTest::newRow("fewer than 40") << 3 << 4 << 5 << 12 << 3;
    QTest::newRow("bank of 3") << 3 << 0 << 0 << 3 << 3;
    // Finished questions are drawn too once the unfinished ones run short.
    QTest::newRow("every question finished") << 0 << 30 << 20 << 40 << 0;
    QTest::newRow("every question of 3 finished") << 0 << 2 << 1 << 3 << 0;
    // Nothing to draw: no paper at all.
    QTest::newRow("empty bank") << 0 << 0 << 0 << 0 << 0;
}

void TestRandomPaper::paper()
{
    QFETCH(int, unfinished);
    QFETCH(int, finished);
    QFETCH(int, mastered);
    QFETCH(int, slotCount);
    QFETCH(int, atLeastUnfinished);
    TempAppFolder folder;
    Bank bank(states(unfinished, finished, mastered), {1});
    QSet<int> poolNumbers;
    for (const CTM* tm : CRandomPaper::Pool(Globals::m_arrTM)) poolNumbers << tm->m_nID;

    // Several draws: each must hold.
    for (int draw = 0; draw < 20; ++draw) {
        // Papers from earlier draws stay in the subject, so each round also adds a paper to a
        // longer list than the one before.
        CTest* test = CRandomPaper::Make(&bank.m_km, Globals::m_arrTM);
        // A refused draw must return null and leave just the one paper the bank began with.
        if (slotCount == 0) {
            QCOMPARE(test, nullptr);
            QCOMPARE(bank.m_km.m_arrTest.size(), 1);
            continue;
        }
        QVERIFY(test);
        QCOMPARE(bank.m_km.m_arrTest.last(), test);
        QCOMPARE(test->m_nKind, 2);
        QCOMPARE(test->m_nKmid, 1);
        QCOMPARE(test->m_arrTestTM.size(), slotCount);
        QSet<int> picked;
        int unfinishedPicks = 0;
        for (int i = 0; i < test->m_arrTestTM.size(); ++i) {
            const CTestTM* slot = test->m_arrTestTM[i];
            QVERIFY(slot->m_pTM);
            // Slots are numbered from 1, not from 0.
            QCOMPARE(slot->m_nIndex, i + 1);
            QCOMPARE(slot->m_nKmid, 1);
            QCOMPARE(slot->m_nTestID, test->m_nID);
            QCOMPARE(slot->m_nTmid, slot->m_pTM->m_nID);
            QCOMPARE(slot->m_nState, 0);
            QVERIFY(poolNumbers.contains(slot->m_nTmid));
            picked << slot->m_nTmid;
            // This is the same border states() uses: 0 and -1 both count as unfinished.
            if (slot->m_pTM->m_nStatus <= 0) ++unfinishedPicks;
        }
        QCOMPARE(picked.size(), slotCount);  // no question twice
        QVERIFY(unfinishedPicks >= atLeastUnfinished);
    }
}

void TestRandomPaper::paperId_data()
{
    QTest::addColumn<QList<int>>("papers");
    // The ids are variants so that a row can hold one as text as well as a number.
    QTest::addColumn<QVariantList>("sat");  // f_id of the tests in tb_op_test
    QTest::addColumn<bool>("database");
    // Of two random papers made one after the other; 0: none made.
    QTest::addColumn<QList<int>>("ids");

    const QList<int> twelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Without papers or sat tests the ids start at 1, and the second paper must take account of
    // the first.
    QTest::newRow("no papers") << QList<int>{} << QVariantList{} << true << QList<int>{1, 2};
    QTest::newRow("papers 1 to 12") << twelve << QVariantList{} << true << QList<int>{13, 14};
    // Papers come in the order of their first slot line: the largest id
    // need not be the last.
    QTest::newRow("largest first")
        << QList<int>{12, 3, 5} << QVariantList{} << true << QList<int>{13, 14};
    QTest::newRow("fixed papers sat")
        << twelve << QVariantList{1, 12, 1} << true << QList<int>{13, 14};
    // Random papers of earlier runs were sat as 13 and 15: their time stays
    // theirs.
    QTest::newRow("random papers sat before")
        << twelve << QVariantList{13, 15, 13} << true << QList<int>{14, 16};
    QTest::newRow("two sat in a row")
        << twelve << QVariantList{13, 14} << true << QList<int>{15, 16};
    // An id kept as text is matched as the number it reads as.
    QTest::newRow("id kept as text")
        << twelve << QVariantList{u"13"_s} << true << QList<int>{14, 15};
    QTest::newRow("without database") << twelve << QVariantList{} << false << QList<int>{13, 14};
    // No id past the largest an id can be.
    constexpr int kLargest = std::numeric_limits<int>::max();
    // The first paper takes the very last id. The second finds none left, which the table writes
    // as 0.
    QTest::newRow("the largest id left")
        << QList<int>{kLargest - 1} << QVariantList{} << true << QList<int>{kLargest, 0};
    QTest::newRow("a paper of the largest id")
        << QList<int>{kLargest} << QVariantList{} << false << QList<int>{0, 0};
    // Both ids above the existing paper were sat, so the search runs out at once. Counting on
    // without a check would overflow an int.
    QTest::newRow("the ids up to the largest sat")
        << QList<int>{kLargest - 2} << QVariantList{kLargest - 1, kLargest} << true
        << QList<int>{0, 0};
}

void TestRandomPaper::paperId()
{
    QFETCH(QList<int>, papers);
    QFETCH(QVariantList, sat);
    QFETCH(bool, database);
    QFETCH(QList<int>, ids);
    TempAppFolder folder;
    MsgBox::clear();
    if (database) {
        Globals::OpenConnection();
        QVERIFY(Globals::m_pConnection);
    }
    for (const QVariant& id : std::as_const(sat))
        QVERIFY(
            Globals::ExecuteSQL(u"insert into tb_op_test (f_sessionid,f_opid,f_kmid,f_userid,"
                                "f_id,f_start,f_end,f_score,f_jifen) values('s','t',1000,"
                                "'default',?,'2026-01-05 09:00:00','2026-01-05 09:30:00',0,1)"_s,
                                {id}));
    Bank bank(states(2, 0, 0), papers);
    QList<int> made;
    QList<CRandomPaper::Refusal> refusals;
    // The first paper stays in the subject while the second is made, which is what makes the two
    // ids differ.
    for (int i = 0; i < 2; ++i) {
        auto why = CRandomPaper::Refusal::None;
        const CTest* test = CRandomPaper::Make(&bank.m_km, Globals::m_arrTM, &why);
        made << (test ? test->m_nID : 0);
        refusals << why;
    }
    // A failed comparison returns from the function, so closing before the first one keeps the
    // connection from staying open. It also lets the message count below cover the close.
    Globals::CloseConnection();
    QCOMPARE(made, ids);
    for (qsizetype i = 0; i < ids.size(); ++i)
        QCOMPARE(refusals[i],
                 ids[i] ? CRandomPaper::Refusal::None : CRandomPaper::Refusal::NoFreeId);
    // A paper refused is not listed.
    QCOMPARE(bank.m_km.m_arrTest.size(), papers.size() + 2 - ids.count(0));
    QCOMPARE(MsgBox::recorded().size(), 0);
}

void TestRandomPaper::rowsInTheDatabase_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("the database free") << false;
    // The lock of the log's one writer, byte 120 of its shared memory: the
    // rows are kept and land once it goes.
    QTest::newRow("another program writing it while the paper is made") << true;
}

void TestRandomPaper::rowsInTheDatabase()
{
    QFETCH(bool, held);
    TempAppFolder folder;
    Globals::OpenConnection();
    QVERIFY(Globals::m_pConnection);
    Bank bank(states(45, 0, 0), {4});
    std::optional<LockHolder> other;
    // The optional lets the lock begin only in the held case and end at a chosen moment, before
    // this function returns.
    if (held) {
        other.emplace(folder.file(u"oprecord.db-shm"_s), 120, LockHolder::Write,
                      LockHolder::ThisUser);
        QCOMPARE(other->error(), 0);
    }
    const CTest* test = CRandomPaper::Make(&bank.m_km, Globals::m_arrTM);
    // The lock has to go before the rows are read: the select below expects the kept rows to have
    // landed.
    other.reset();
    QStringList expected, rows;
    // The paper gets id 5 because the bank already holds paper 4. Slot 1 with question 1007, for
    // example, reads 1|5|1|1007|1.
    for (const CTestTM* slot : test->m_arrTestTM)
        expected << u"1|5|%1|%2|1"_s.arg(slot->m_nIndex).arg(slot->m_nTmid);
    // Ordering by rowid shows the rows in the order they were written, so the comparison also
    // catches slots stored out of turn.
    QVERIFY(Globals::ReadSQL(
        u"select f_kmid,f_testid,f_tmindex,f_tmid,f_jifen from tb_randomtest order by rowid"_s, {},
        [&](const CDbRow& row) {
            QStringList cols;
            for (const char* c : {"f_kmid", "f_testid", "f_tmindex", "f_tmid", "f_jifen"})
                cols << row.Text(QString::fromLatin1(c));
            rows << cols.join(u'|');
        }));
    Globals::CloseConnection();
    QCOMPARE(rows.size(), 40);
    QCOMPARE(rows, expected);
}

void TestRandomPaper::heldToTheCloseLosesNoneOfTheLearnersRecords_data()
{
    QTest::addColumn<int>("learnersRecords");
    QTest::newRow("a paper alone") << 0;
    QTest::newRow("a paper and a question the learner did") << 1;
}

// Another program writes the database from before the paper is made to past
// the close: the paper's rows are kept and lost at the close, traced, but are
// none of the learner's records the close tells of as lost.
void TestRandomPaper::heldToTheCloseLosesNoneOfTheLearnersRecords()
{
    QFETCH(int, learnersRecords);
    // Messages are counted after the close, so those left from an earlier row have to go first.
    MsgBox::clear();
    TempAppFolder folder;
    Globals::OpenConnection();
    QVERIFY(Globals::m_pConnection);
    Bank bank(states(45, 0, 0), {4});
    // The lock of the log's one writer, byte 120 of its shared memory.
    LockHolder other(folder.file(u"oprecord.db-shm"_s), 120, LockHolder::Write,
                     LockHolder::ThisUser);
    QCOMPARE(other.error(), 0);
    const CTest* test = CRandomPaper::Make(&bank.m_km, Globals::m_arrTM);
    QVERIFY(test);
    QCOMPARE(test->m_arrTestTM.size(), 40);
    // The insert must report success although the lock is held: the record is kept for later, not
    // refused. It is still pending when the connection closes.
    for (int i = 0; i < learnersRecords; ++i)
        QVERIFY(Globals::ExecuteSQL(
            u"insert into tb_op_tm (f_userid,f_sessionid,f_opid,f_kmid,f_zjid,f_zsdid,f_id,"
            "f_start,f_end,f_jifen,f_result) values(?,?,?,?,?,?,?,?,?,?,?)"_s,
            {u"default"_s, u"qvm20261214-101500"_s, u"op1"_s, 1, 1, 1, 1001,
             u"2026-12-14 10:15:00"_s, u"2026-12-14 10:16:00"_s, 1, 1}));
    // Nothing may be told while the rows could still be written; the loss becomes certain only at
    // the close.
    QVERIFY(MsgBox::recorded().isEmpty());
    // The connection closes while the lock is still held. Releasing it first would let the kept
    // rows land, and there would be no loss to look for.
    Globals::CloseConnection();
    other.release();

    const QString trace = Gbk::decode(folder.read(u"pf_blue/qvm20261214-101500.txt"_s));
    // One failed insert is traced for each of the 40 slots, so the lost paper leaves its mark even
    // when the user is told nothing.
    QVERIFY2(trace.count(u"SQL failed: insert into tb_randomtest"_s) == 40, qPrintable(trace));
    QStringList told;
    for (const MsgBox::Message& message : MsgBox::recorded()) told << message.text;
    if (learnersRecords == 0) {
        QVERIFY2(told.isEmpty(), qPrintable(told.join(u'\n')));
        return;
    }
    QCOMPARE(told.size(), 1);
    // The number told must be 1, the learner's record alone, and not 41 with the paper's rows
    // added.
    QVERIFY2(told.first().startsWith(u"学习记录无法保存"_s) &&
                 told.first().contains(u"，%1 条记录未能写入"_s.arg(learnersRecords)),
             qPrintable(told.first()));
}

void TestRandomPaper::generatorFiles_data()
{
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("papers");

    QTest::newRow("400") << 400 << 10;
    // 410 questions need an eleventh paper. Its 440 slots leave 30 to be filled with questions
    // already used.
    QTest::newRow("410") << 410 << 11;
    // One paper of 40 takes the 25 questions once and 15 of them again.
    QTest::newRow("25") << 25 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("none") << 0 << 0;
}

void TestRandomPaper::generatorFiles()
{
    QFETCH(int, questions);
    QFETCH(int, papers);
    TempAppFolder folder;
    // The parentheses make a list of that many zeros; braces would make a list of the two values
    // instead.
    Bank bank(QList<int>(questions, 0));
    QVERIFY(CRandomPaper::WriteGeneratorFiles(7, Globals::m_arrTM));

    // Both files hold the same slots, CR LF after every line.
    QVERIFY(folder.read(u"pf_blue/.mnkc.sql"_s).endsWith("\r\n"));
    const QList<QByteArray> sql = fileLines(u".mnkc.sql"_s);
    const QList<QByteArray> course = fileLines(u".mnkc.txt"_s);
    // value(0) yields an empty array when the file has no lines, so the comparison fails in an
    // orderly way where indexing would go out of range.
    QCOMPARE(sql.value(0), "delete from tb_test;");
    const QRegularExpression sqlLine(
        u"^insert into tb_test\\(f_kmid,f_testid,f_tmindex,f_tmid,f_jifen\\) values "
        "\\(7,(\\d+),(\\d+),(\\d+),1\\);$"_s);
    const QRegularExpression courseLine(
        u"^<type:test><kmid:7><testid:(\\d+)><tmindex:(\\d+) ><tmid:(\\d+)><jifen:1>$"_s);
    // The script has one more line, the delete at its top, which is why its lines are read at i +
    // 1 below.
    QCOMPARE(course.size(), sql.size() - 1);
    // A single question gives a single slot, since filling a paper of 40 would only repeat it.
    // Otherwise each paper is full: 11 papers make 440 slots.
    const int slotCount = questions == 1 ? 1 : papers * 40;
    QCOMPARE(course.size(), slotCount);

    QList<int> order;
    for (int i = 0; i < course.size(); ++i) {
        const auto s = sqlLine.match(QString::fromLatin1(sql[i + 1]));
        const auto c = courseLine.match(QString::fromLatin1(course[i]));
        QVERIFY2(s.hasMatch() && c.hasMatch(), course[i].constData());
        // Entry 0 is the whole matched line, which differs between the files, so only paper, slot
        // and question are compared.
        QCOMPARE(s.capturedTexts().mid(1), c.capturedTexts().mid(1));
        // Slots fill paper after paper: i = 39 is paper 1, slot 40, and i = 40 is paper 2, slot 1.
        QCOMPARE(c.captured(1).toInt(), i / 40 + 1);
        QCOMPARE(c.captured(2).toInt(), i % 40 + 1);
        order << c.captured(3).toInt();
    }
    // Every question once before any comes again; then again each once.
    QCOMPARE(QSet<int>(order.cbegin(), order.cbegin() + qMin(slotCount, questions)).size(),
             qMin(slotCount, questions));
    // What is left after the first round is shorter than the bank in these rows, 30 of 410 or 15
    // of 25, so no question may occur twice in it.
    if (slotCount > questions) {
        const QList<int> again = order.mid(questions);
        QCOMPARE(QSet<int>(again.cbegin(), again.cend()).size(), again.size());
    }
}

void TestRandomPaper::generatorFileThatCannotBeWritten()
{
    TempAppFolder folder;
    Bank bank(QList<int>(3, 0));
    // A folder where the script should go.
    QVERIFY(QDir(folder.path()).mkpath(u"pf_blue/.mnkc.sql"_s));
    QString error;
    QVERIFY(!CRandomPaper::WriteGeneratorFiles(1, Globals::m_arrTM, &error));
    QVERIFY2(error.startsWith(Globals::DataPath(u".mnkc.sql"_s)), qPrintable(error));
    // The other file is written all the same: one paper of 40 slots.
    QCOMPARE(fileLines(u".mnkc.txt"_s).size(), 40);
}

void TestRandomPaper::resultIsNotStored_data()
{
    QTest::addColumn<bool>("database");
    QTest::newRow("database") << true;
    QTest::newRow("text files") << false;
}

void TestRandomPaper::resultIsNotStored()
{
    QFETCH(bool, database);
    TempAppFolder folder;
    if (database) {
        Globals::OpenConnection();
        QVERIFY(Globals::m_pConnection);
    }
    Bank bank(states(3, 0, 0), {1});
    CTest* fixed = bank.m_km.m_arrTest.first();
    CTest* random = CRandomPaper::Make(&bank.m_km, Globals::m_arrTM);
    // Both papers get the same result and the same flag, so a difference in what is stored can
    // only come from the kind of paper.
    for (CTest* test : {fixed, random}) {
        test->m_nStoredScore = 85;
        test->m_nTimeUsed = 120;
        test->m_tLastChange = 1767225600;
        test->m_bChanged = 1;
    }
    Globals::saveTestStatus();

    QStringList stored;
    if (database) {
        Globals::ReadSQL(u"select f_id,f_score from tb_st_test"_s, {}, [&](const CDbRow& row) {
            stored << row.Text(u"f_id"_s) + u'|' + row.Text(u"f_score"_s);
        });
        Globals::CloseConnection();
    } else {
        for (const QByteArray& line : fileLines(u".test.st"_s)) stored << QString::fromLatin1(line);
    }
    // Only paper 1 may appear. The random paper's equal score would otherwise show up as a second
    // entry under its own id.
    QCOMPARE(stored, QStringList{database ? u"1|85"_s
                                          : u"<id:1><lastchange:1767225600><timeused:120>"
                                            "<score:85>"_s});
}

QUILLON_TEST_GUILESS_MAIN(TestRandomPaper)
#include "tst_randompaper.moc"
