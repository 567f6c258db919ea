/*
 * Checks how a bracketed field such as <a:1> is looked up in a line of bytes, and how the start of
 * a byte text becomes a number. QtTest runs find() and numbers() once for each row that the
 * function of the same name with _data sets up, and both call CFieldLine directly.
 */
#include <QtTest>

#include "TestMain.h"
#include "data/CFieldLine.h"

class TestFieldLine : public QObject {
    Q_OBJECT
private slots:
    void find_data();
    void find();
    void numbers_data();
    void numbers();
};

void TestFieldLine::find_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("anywhere in the line")
        << QByteArray("<b:2><a:1>") << QByteArray("<a:") << true << QByteArray("1");
    QTest::newRow("first occurrence wins")
        << QByteArray("<a:1><a:2>") << QByteArray("<a:") << true << QByteArray("1");
    QTest::newRow("empty value is present")
        << QByteArray("<a:><b:2>") << QByteArray("<a:") << true << QByteArray();
    // The key is there but nothing closes it, so the lookup succeeds with an empty value and the
    // 12 is dropped.
    QTest::newRow("no closing bracket")
        << QByteArray("<a:12") << QByteArray("<a:") << true << QByteArray();
    // The key ends in the colon, so the longer name ab does not match.
    QTest::newRow("missing") << QByteArray("<ab:1>") << QByteArray("<a:") << false << QByteArray();
    QTest::newRow("blanks kept") << QByteArray("<filename: a b.mp4 >") << QByteArray("<filename:")
                                 << true << QByteArray(" a b.mp4 ");
}

void TestFieldLine::find()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, key);
    QFETCH(bool, found);
    QFETCH(QByteArray, value);
    QByteArray got = "untouched";
    QCOMPARE(CFieldLine::Find(line, key, &got), found);
    // The output is compared only after a hit; a miss leaves its content unchecked.
    if (found) QCOMPARE(got, value);
}

void TestFieldLine::numbers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<int>("asInt");
    QTest::newRow("plain") << QByteArray("1001") << qint64(1001) << 1001;
    // Leading blanks are skipped and reading stops at the x.
    QTest::newRow("blank and sign") << QByteArray("  -15x") << qint64(-15) << -15;
    QTest::newRow("no digits") << QByteArray("x1") << qint64(0) << 0;
    QTest::newRow("empty") << QByteArray() << qint64(0) << 0;
    // Int stops at 2147483647 instead of wrapping, while Int64 still holds the number exactly.
    QTest::newRow("beyond 32 bits")
        << QByteArray("4102444800") << Q_INT64_C(4102444800) << std::numeric_limits<int>::max();
    QTest::newRow("beyond 64 bits")
        << QByteArray("-99999999999999999999") << std::numeric_limits<qint64>::min()
        << std::numeric_limits<int>::min();
}

void TestFieldLine::numbers()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, number);
    QFETCH(int, asInt);
    QCOMPARE(CFieldLine::Int64(text), number);
    QCOMPARE(CFieldLine::Int(text), asInt);
}

QUILLON_TEST_APPLESS_MAIN(TestFieldLine)
#include "tst_fieldline.moc"
