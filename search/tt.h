// The two direct-mapped transposition tables.
//
// hashDB (bound table), index = low 21 bits of the bound key:
//   bits 63-21 check bits of the key | 20-17 zero | 16 kind (1 upper, 0 lower bound) | 15-0 score + 0x8000
// hashDP (move table), index = low 22 bits of the position key:
//   bits 63-22 check bits of the key | 21-0 move word
#pragma once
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

}  // namespace mirefold
