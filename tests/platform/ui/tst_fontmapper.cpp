/*
 * Checks that font face names map to the expected installed families, and that requested heights,
 * point sizes and weights become the right QFont values. Family names are compared both as the
 * mapper returns them and as Qt resolves them, so the test needs the expected fonts on the
 * machine.
 */
#include <QFontInfo>
#include <QtTest>

#include "TestMain.h"
#include "platform/ui/FontMapper.h"
#include "platform/ui/WindowLayer.h"

class TestFontMapper : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { WindowLayer::Install(); }
    void faces_data();
    void faces();
    void sizesAndWeights();
};

void TestFontMapper::faces_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("family");
    QTest::newRow("song") << "宋体"
                          << "Noto Serif CJK SC";
    QTest::newRow("hei") << "黑体"
                         << "Noto Sans CJK SC";
    QTest::newRow("dialog font") << "Microsoft Sans Serif"
                                 << "Noto Sans CJK SC";
    QTest::newRow("case") << "microsoft sans serif"
                          << "Noto Sans CJK SC";
    // A face without a mapping comes back under its own name.
    QTest::newRow("unmapped") << "DejaVu Sans"
                              << "DejaVu Sans";
}

void TestFontMapper::faces()
{
    QFETCH(QString, face);
    QFETCH(QString, family);
    QCOMPARE(FontMapper::Family(face), family);
    // Installed, and also what Qt resolves the face name to by itself.
    QCOMPARE(QFontInfo(FontMapper::Font(face, 12)).family(), family);
    QCOMPARE(QFontInfo(QFont(face)).family(), family);
}

void TestFontMapper::sizesAndWeights()
{
    const QFont shared = FontMapper::Font("宋体", 12, 300);  // the scripts' control font
    QCOMPARE(shared.pixelSize(), 12);
    QCOMPARE(QFontInfo(shared).pixelSize(), 12);
    QCOMPARE(shared.weight(), QFont::Light);
    // A negative height counts by its size alone: -16 gives 16 pixels.
    QCOMPARE(FontMapper::Font("宋体", -16).pixelSize(), 16);
    // Weight 0 stands for no particular weight and gives Normal.
    QCOMPARE(FontMapper::Font("黑体", 12, 0).weight(), QFont::Normal);
    // Points convert at 96 dpi and round: 8 * 96 / 72 = 10.67, so 11 pixels.
    QCOMPARE(FontMapper::FontFromPoints("Microsoft Sans Serif", 8).pixelSize(), 11);
    QCOMPARE(FontMapper::FontFromPoints("宋体", 12).pixelSize(), 16);
}

QUILLON_TEST_MAIN(TestFontMapper)
#include "tst_fontmapper.moc"
