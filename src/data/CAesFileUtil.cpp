#include "CAesFileUtil.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "CAesCipher.h"
#include "platform/base/RegularFile.h"
#include "platform/base/TextFile.h"

namespace {

int transform(const uint8_t key[16], const QString& source, const QString& target, bool encrypt)
{
    // Only a regular file, read whole within the bound: the data folder may
    // hold a FIFO or a device in its place, or another user's link to a file
    // they may not read, whose content would land in the one written here.
    QByteArray in;
    if (RegularFile::read(source, in, RegularFile::kMaxBytes, RegularFile::OwnLinks) !=
        RegularFile::Ok)
        return 0;
    if (!encrypt && in.size() % 16 != 0) return 0;
    QByteArray out;
    const CAesCipher aes(key);
    for (qsizetype at = 0; at < in.size(); at += 16) {
        CAesCipher::Block block{};
        const qsizetype n = qMin<qsizetype>(16, in.size() - at);
        std::memcpy(block.data(), in.constData() + at, size_t(n));
        encrypt ? aes.Cipher(block) : aes.InvCipher(block);
        out.append(reinterpret_cast<const char*>(block.data()), 16);
    }
    return TextFile::writeAtomic(target, out, nullptr, TextFile::NotSynced) ? 1 : 0;
}

int walk(const uint8_t key[16], const QString& folder, const QString& pattern,
         const QString& suffix, bool encrypt)
{
    QStringList files;
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(it.next());  // listed first, so outputs are not revisited
    int ok = 1;
    for (const QString& file : files) {
        const QFileInfo info(file);
        const QString target =
            encrypt ? info.path() + u'/' + info.completeBaseName() + suffix : file + suffix;
        ok &= transform(key, file, target, encrypt);
    }
    return ok;
}

}  // namespace

int CAesFileUtil::EncryptFile(const uint8_t key[16], const QString& source, const QString& target)
{
    return transform(key, source, target, true);
}

int CAesFileUtil::DecryptFile(const uint8_t key[16], const QString& source, const QString& target)
{
    return transform(key, source, target, false);
}

int CAesFileUtil::EncryptFolder(const uint8_t key[16], const QString& folder,
                                const QString& pattern, const QString& suffix)
{
    return walk(key, folder, pattern, suffix, true);
}

int CAesFileUtil::DecryptFolder(const uint8_t key[16], const QString& folder,
                                const QString& pattern, const QString& suffix)
{
    return walk(key, folder, pattern, suffix, false);
}
