#pragma once

#include <array>
#include <cstdint>

// AES with a 128-bit key (FIPS-197): 16-byte blocks, 10 rounds.
class CAesCipher {
public:
    using Block = std::array<uint8_t, 16>;

    explicit CAesCipher(const uint8_t key[16]);

    void Cipher(Block& block) const;
    void InvCipher(Block& block) const;

private:
    std::array<uint8_t, 176> m_roundKeys{};
};
