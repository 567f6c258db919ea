#pragma once

#include <QString>
#include <cstdint>

// Enciphers files block by block with AES-128 (a last partial block is filled
// up with zero bytes), and walks folder trees doing it to every matching file.
// No key is kept in the program: every call takes one. Nothing in the program
// calls these; they are kept for the data tools.
class CAesFileUtil {
public:
    // 1 on success, 0 when a file cannot be opened or written.
    static int EncryptFile(const uint8_t key[16], const QString& source, const QString& target);
    // Also 0 for a source whose length is not a multiple of 16.
    static int DecryptFile(const uint8_t key[16], const QString& source, const QString& target);

    // Every file below folder whose name matches pattern (wildcards) is
    // enciphered to its path without the extension followed by suffix.
    static int EncryptFolder(const uint8_t key[16], const QString& folder, const QString& pattern,
                             const QString& suffix);
    // Every matching file is deciphered to its whole path followed by suffix.
    static int DecryptFolder(const uint8_t key[16], const QString& folder, const QString& pattern,
                             const QString& suffix);
};
