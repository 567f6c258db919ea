/*
 * Computes the AES block transform with tables worked out at run time. The constructor expands the
 * key into eleven 16-byte round keys; Cipher uses them from first to last, InvCipher from last to
 * first. Both change the block in place and leave the object as it was, so one expanded key serves
 * many blocks.
 */
#include "CAesCipher.h"

namespace {

constexpr int kRounds = 10;

struct Tables {
    uint8_t sbox[256];
    uint8_t inv[256];
};

// Doubles x in GF(2^8): a top bit that is shifted out is folded back as 0x1b, so 0x40 gives 0x80
// and 0x80 gives 0x1b.
uint8_t xtime(uint8_t x)
{
    return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Adds, by XOR, the doubled a for each set bit of b: mul(3, 3) is 3 ^ 6 = 5.
uint8_t mul(uint8_t a, uint8_t b)
{
    uint8_t r = 0;
    while (b) {
        if (b & 1) r ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return r;
}

// The S-box from its definition: multiplicative inverse in GF(2^8), then the
// affine transform.
const Tables& tables()
{
    static const Tables t = [] {
        Tables t{};
        for (int x = 0; x < 256; ++x) {
            // Zero has no inverse and keeps 0 here, so sbox[0] becomes 0x63.
            uint8_t inverse = 0;
            if (x)
                for (int y = 1; y < 256; ++y)
                    if (mul(uint8_t(x), uint8_t(y)) == 1) {
                        inverse = uint8_t(y);
                        break;
                    }
            uint8_t s = inverse;
            // XORs in the inverse rotated left by 1 to 4 bits. For x = 1 that makes 0x1f, and 0x7c
            // after the constant.
            for (int i = 1; i < 5; ++i) s ^= uint8_t((inverse << i) | (inverse >> (8 - i)));
            s ^= 0x63;
            t.sbox[x] = s;
            t.inv[s] = uint8_t(x);
        }
        return t;
    }();
    return t;
}

void addRoundKey(CAesCipher::Block& b, const uint8_t* key)
{
    for (int i = 0; i < 16; ++i) b[i] ^= key[i];
}

// State bytes are column-major: byte r + 4c is row r of column c.
void shiftRows(CAesCipher::Block& b, bool inverse)
{
    CAesCipher::Block o = b;
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The + 4 keeps the remainder from going negative: for r = 1, c = 0 the inverse reads
            // column 3.
            const int from = inverse ? (c - r + 4) % 4 : (c + r) % 4;
            o[r + 4 * c] = b[r + 4 * from];
        }
    b = o;
}

void mixColumns(CAesCipher::Block& b, bool inverse)
{
    const uint8_t m[4] = {uint8_t(inverse ? 14 : 2), uint8_t(inverse ? 11 : 3),
                          uint8_t(inverse ? 13 : 1), uint8_t(inverse ? 9 : 1)};
    for (int c = 0; c < 4; ++c) {
        uint8_t* col = &b[4 * c];
        // A copy, because col is overwritten while later rows still need the old bytes.
        const uint8_t a[4] = {col[0], col[1], col[2], col[3]};
        for (int r = 0; r < 4; ++r)
            col[r] = mul(a[r], m[0]) ^ mul(a[(r + 1) % 4], m[1]) ^ mul(a[(r + 2) % 4], m[2]) ^
                     mul(a[(r + 3) % 4], m[3]);
    }
}

}  // namespace

CAesCipher::CAesCipher(const uint8_t key[16])
{
    const Tables& t = tables();
    for (int i = 0; i < 16; ++i) m_roundKeys[i] = key[i];
    uint8_t rcon = 1;
    for (int i = 4; i < 4 * (kRounds + 1); ++i) {
        uint8_t w[4] = {m_roundKeys[4 * i - 4], m_roundKeys[4 * i - 3], m_roundKeys[4 * i - 2],
                        m_roundKeys[4 * i - 1]};
        if (i % 4 == 0) {
            // Saved because w[0] is overwritten before the rotation reaches its last byte.
            const uint8_t first = w[0];
            w[0] = uint8_t(t.sbox[w[1]] ^ rcon);
            w[1] = t.sbox[w[2]];
            w[2] = t.sbox[w[3]];
            w[3] = t.sbox[first];
            rcon = xtime(rcon);
        }
        for (int j = 0; j < 4; ++j) m_roundKeys[4 * i + j] = m_roundKeys[4 * (i - 4) + j] ^ w[j];
    }
}

void CAesCipher::Cipher(Block& block) const
{
    const Tables& t = tables();
    addRoundKey(block, &m_roundKeys[0]);
    for (int round = 1; round <= kRounds; ++round) {
        for (uint8_t& x : block) x = t.sbox[x];
        shiftRows(block, false);
        if (round != kRounds) mixColumns(block, false);
        addRoundKey(block, &m_roundKeys[16 * round]);
    }
}

void CAesCipher::InvCipher(Block& block) const
{
    const Tables& t = tables();
    addRoundKey(block, &m_roundKeys[16 * kRounds]);
    for (int round = kRounds - 1; round >= 0; --round) {
        shiftRows(block, true);
        for (uint8_t& x : block) x = t.inv[x];
        addRoundKey(block, &m_roundKeys[16 * round]);
        // Cipher mixes before it adds the round key, so the undoing comes after; round 0 had no
        // mixing.
        if (round != 0) mixColumns(block, true);
    }
}
