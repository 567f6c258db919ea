/*
 * Checks AES-128 encryption on a block in memory, then on single files, then on a folder tree.
 * Each file test writes its input to its own QTemporaryDir, converts it and reads the output back,
 * so the tests share nothing but the constant key.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "TestMain.h"
#include "data/CAesCipher.h"
#include "data/CAesFileUtil.h"

namespace {
const uint8_t kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// A file that cannot be opened gives a marker text, so a comparison cannot mistake it for an empty
// file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
}  // namespace

class TestAes : public QObject {
    Q_OBJECT
private slots:
    void knownAnswer();
    void fileRoundTripPadsLastBlock();
    void decryptRefusesPartialBlocks();
    void foldersNameTheirOutputs();
};

void TestAes::knownAnswer()
{
    // The AES-128 example vector of the standard.
    CAesCipher aes(kKey);
    CAesCipher::Block block;
    const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    std::copy(plain.begin(), plain.end(), block.begin());
    aes.Cipher(block);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(block.data()), 16).toHex(),
             QByteArray("69c4e0d86a7b0430d8cdb78070b4c55a"));
    // Both calls work in place, so decrypting the block just encrypted must bring the plain bytes
    // back.
    aes.InvCipher(block);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(block.data()), 16), plain);
}

void TestAes::fileRoundTripPadsLastBlock()
{
    QTemporaryDir dir;
    const QByteArray plain = "twenty bytes of text";
    writeAll(dir.filePath("a.txt"), plain);
    QCOMPARE(CAesFileUtil::EncryptFile(kKey, dir.filePath("a.txt"), dir.filePath("a.enc")), 1);
    QCOMPARE(readAll(dir.filePath("a.enc")).size(), 32);
    QCOMPARE(CAesFileUtil::DecryptFile(kKey, dir.filePath("a.enc"), dir.filePath("a.dec")), 1);
    // The 20 bytes fill one block of 16 and 4 bytes of a second, which 12 zero bytes complete to
    // 32. The padding stays after decryption.
    QCOMPARE(readAll(dir.filePath("a.dec")), plain + QByteArray(12, '\0'));
    QCOMPARE(CAesFileUtil::EncryptFile(kKey, dir.filePath("missing"), dir.filePath("x")), 0);
}

void TestAes::decryptRefusesPartialBlocks()
{
    QTemporaryDir dir;
    // 17 bytes are one block and one byte over; the call must fail and leave no output file.
    writeAll(dir.filePath("odd.enc"), QByteArray(17, 'x'));
    QCOMPARE(CAesFileUtil::DecryptFile(kKey, dir.filePath("odd.enc"), dir.filePath("out")), 0);
    QVERIFY(!QFile::exists(dir.filePath("out")));
}

void TestAes::foldersNameTheirOutputs()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("sub");
    writeAll(dir.filePath("sub/page.htm"), "<html>");
    writeAll(dir.filePath("sub/skip.txt"), "no");
    QCOMPARE(CAesFileUtil::EncryptFolder(kKey, dir.path(), "*.htm", ".aes"), 1);
    // Encrypting replaces the extension (page.htm, page.aes), while decrypting appends to it
    // (page.aes, page.aes.plain).
    QVERIFY(QFile::exists(dir.filePath("sub/page.aes")));
    QVERIFY(!QFile::exists(dir.filePath("sub/skip.aes")));
    QCOMPARE(CAesFileUtil::DecryptFolder(kKey, dir.path(), "*.aes", ".plain"), 1);
    QCOMPARE(readAll(dir.filePath("sub/page.aes.plain")).left(6), QByteArray("<html>"));
}

QUILLON_TEST_APPLESS_MAIN(TestAes)
#include "tst_aes.moc"
