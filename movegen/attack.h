// Attack, check and pin tests on the current position.
#pragma once
#include "board/attacks.h"

namespace mirefold {

inline Bitboard occupancy() { return colorb[0] | colorb[1]; }

// Pawns, knights, bishops, rooks and queens of colour c^1 that attack s (not the king).
inline Bitboard attacked(int s, int c) {
    Bitboard occ = occupancy(), e = colorb[c ^ 1];
    return (pcaps[c * 64 + s] & e & pieceb[PAWN]) | (nmoves[s] & e & pieceb[KNIGHT]) |
           (rookAttacks(occ, s) & e & (pieceb[ROOK] | pieceb[QUEEN])) |
           (bishopAttacks(occ, s) & e & (pieceb[BISHOP] | pieceb[QUEEN]));
}

// Knights, bishops, rooks and queens of colour c^1 that attack s.
inline Bitboard reach(int s, int c) {
    Bitboard occ = occupancy(), e = colorb[c ^ 1];
    return (nmoves[s] & e & pieceb[KNIGHT]) | (rookAttacks(occ, s) & e & (pieceb[ROOK] | pieceb[QUEEN])) |
           (bishopAttacks(occ, s) & e & (pieceb[BISHOP] | pieceb[QUEEN]));
}

// 1 if any piece of colour c^1, its king included, attacks s. Cheap tests first.
inline int battacked(int s, int c) {
    Bitboard e = colorb[c ^ 1];
    if (pcaps[c * 64 + s] & e & pieceb[PAWN]) return 1;
    if (nmoves[s] & e & pieceb[KNIGHT]) return 1;
    if (kmoves[s] & e & pieceb[KING]) return 1;
    Bitboard occ = occupancy(), straight = e & (pieceb[ROOK] | pieceb[QUEEN]);
    if (rankAttacks(occ, s) & straight) return 1;
    if (fileAttacks(occ, s) & straight) return 1;
    Bitboard diagonal = e & (pieceb[BISHOP] | pieceb[QUEEN]);
    if (diag45Attacks(occ, s) & diagonal) return 1;
    if (diag135Attacks(occ, s) & diagonal) return 1;
    return 0;
}

// Pieces of colour c^1 standing alone between k and a slider of colour c on its line.
// A slider standing second on a line from k (the x-ray half of the tables) pins the single
// piece between when that piece is c^1's.
inline Bitboard pinnedPieces(int k, int c) {
    Bitboard occ = occupancy(), f = colorb[c], e = colorb[c ^ 1], pin = 0;

    // A line through k that holds no slider of c even on an empty board pins nothing; that
    // settles most positions before any look at the occupancy.
    Bitboard straightSliders = f & (pieceb[ROOK] | pieceb[QUEEN]);
    Bitboard diagonalSliders = f & (pieceb[BISHOP] | pieceb[QUEEN]);
    if (rookAttacks(0, k) & straightSliders) {
        Bitboard straight = (rankXray(occ, k) | fileXray(occ, k)) & straightSliders;
        if (straight) {
            Bitboard fromKing = rookAttacks(occ, k);
            while (straight) {
                int p = pullLsb(&straight);
                pin |= rookAttacks(occ, p) & e & occ & fromKing;
            }
        }
    }
    if (bishopAttacks(0, k) & diagonalSliders) {
        Bitboard diagonal = (diag45Xray(occ, k) | diag135Xray(occ, k)) & diagonalSliders;
        if (diagonal) {
            Bitboard fromKing = bishopAttacks(occ, k);
            while (diagonal) {
                int p = pullLsb(&diagonal);
                pin |= bishopAttacks(occ, p) & e & occ & fromKing;
            }
        }
    }
    return pin;
}

// Line joining two squares: 8 rank, 16 file, 32 a1-h8 diagonal, 64 a8-h1 diagonal.
inline int getDir(int a, int b) {
    if (((a ^ b) & 0x38) == 0) return 8;
    if (((a ^ b) & 7) == 0) return 16;
    if (((a - b) % 9) == 0) return 32;
    return 64;
}

// The attack set of sq along one line, by its getDir code.
inline Bitboard lineAttacks(Bitboard occ, int sq, int d) {
    switch (d) {
    case 8: return rankAttacks(occ, sq);
    case 16: return fileAttacks(occ, sq);
    case 32: return diag45Attacks(occ, sq);
    default: return diag135Attacks(occ, sq);
    }
}

// Attacks of a pinned slider (piece 5, 6 or 7) on s along the line from its king k only;
// 0 when its kind cannot move along that line (bit 1 of the code: straight, bit 0: diagonal).
inline Bitboard pinLineAttacks(int piece, Bitboard occ, int s, int k) {
    int d = getDir(k, s);
    bool alongLine = d <= 16 ? (piece & 2) != 0 : (piece & 1) != 0;
    return alongLine ? lineAttacks(occ, s, d) : 0;
}

}  // namespace mirefold
