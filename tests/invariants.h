// The position's invariants, checked by the fuzz targets and the tests.
#pragma once
#include <cstdio>
#include <cstdlib>

#include "board/bitboard.h"

namespace mirefold::test {

inline std::uint64_t scratchHash() {
    std::uint64_t h = 0;
    for (int c = 0; c < 2; c++)
        for (int p = 1; p < 8; p++)
            for (Bitboard b = pieceb[p] & colorb[c]; b;) h ^= hashxor[pullLsb(&b) | p << 6 | c << 9];
    return h;
}

inline int placementMaterial() {
    int m = 0;
    for (int p = 1; p < 8; p++) m += pval[p] * (bitcnt(pieceb[p] & colorb[0]) - bitcnt(pieceb[p] & colorb[1]));
    return m;
}

// Returns nullptr when the position is sound, else what is broken.
inline const char* brokenInvariant() {
    if (colorb[0] & colorb[1]) return "colour sets overlap";
    Bitboard all = 0;
    int total = 0;
    for (int p = 1; p < 8; p++) {
        all |= pieceb[p];
        total += bitcnt(pieceb[p]);
    }
    if (pieceb[0] || pieceb[4]) return "pieces with code 0 or 4";
    if (all != (colorb[0] | colorb[1])) return "piece sets differ from colour sets";
    if (total != bitcnt(all)) return "piece sets overlap";
    for (int c = 0; c < 2; c++) {
        Bitboard k = pieceb[KING] & colorb[c];
        if (bitcnt(k) != 1) return "not one king per side";
        if (kingpos[c] < 0 || kingpos[c] > 63 || k != BIT[kingpos[c]]) return "kingpos does not match";
    }
    if (mat != placementMaterial()) return "mat does not match the placement";
    if (hashb != scratchHash()) return "hashb does not match the placement";
    if (onmove != 0 && onmove != 1) return "onmove out of range";
    if (flags < 0 || flags > 1023) return "flags out of range";
    if (count < 0 || (count >> 10) > 127) return "count out of range";
    return nullptr;
}

// For the fuzz targets: abort (so the fuzzer records the input) when the position is broken.
inline void requireInvariants(const char* where) {
    if (const char* broken = brokenInvariant()) {
        std::fprintf(stderr, "invariant broken after %s: %s\n", where, broken);
        std::abort();
    }
}

}  // namespace mirefold::test
