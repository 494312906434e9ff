// The two direct-mapped transposition tables.
//
// hashDB (bound table), index = low 21 bits of the bound key:
//   bits 63-21 check bits of the key | 20-17 zero | 16 kind (1 upper, 0 lower bound) | 15-0 score + 0x8000
// hashDP (move table), index = low 22 bits of the position key:
//   bits 63-22 check bits of the key | 21-0 move word
#pragma once
#include <cstddef>
#include <cstdint>
#include "board/bitboard.h"

namespace mirefold {

inline constexpr std::size_t HASHDB_SIZE = std::size_t(1) << 21;
inline constexpr std::size_t HASHDP_SIZE = std::size_t(1) << 22;

extern std::uint64_t hashDB[HASHDB_SIZE];
extern std::uint64_t hashDP[HASHDP_SIZE];

void clearHashTables();

// Key of the bound table for side c at remaining depth d.
inline std::uint64_t boundKey(int c, int d) {
    return hashb ^ hashxor[0x400 | flags] ^ hashxor[0x800 | d << 1 | c];
}

inline constexpr std::uint64_t BOUND_UPPER = 0x10000;

// Writes a bound for key k; upper = true: the score is at most `score`, else at least.
inline void storeBound(std::uint64_t k, int score, bool upper) {
    hashDB[k & (HASHDB_SIZE - 1)] =
        (k & ~std::uint64_t(HASHDB_SIZE - 1)) | (upper ? BOUND_UPPER : 0) | std::uint64_t((score + 0x8000) & 0xFFFF);
}

// The entry of the bound table that matches k, or 0 when the slot holds another key.
// A matching entry is never 0 for a real score, because score + 0x8000 > 0.
inline std::uint64_t probeBound(std::uint64_t k) {
    std::uint64_t e = hashDB[k & (HASHDB_SIZE - 1)];
    return (e ^ k) < HASHDB_SIZE ? e : 0;
}
inline int boundScore(std::uint64_t e) { return int(e & 0xFFFF) - 0x8000; }
inline bool boundUpper(std::uint64_t e) { return (e & BOUND_UPPER) != 0; }

// Best move stored for position key k, 0 if none.
inline int probeMove(std::uint64_t k) {
    std::uint64_t e = hashDP[k & (HASHDP_SIZE - 1)];
    return (e ^ k) < HASHDP_SIZE ? int(e & (HASHDP_SIZE - 1)) : 0;
}
inline void storeMove(std::uint64_t k, int m) {
    hashDP[k & (HASHDP_SIZE - 1)] = (k & ~std::uint64_t(HASHDP_SIZE - 1)) | std::uint64_t(m & 0x3FFFFF);
}

}  // namespace mirefold
