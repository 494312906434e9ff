// Pin detection through the x-ray half of the attack tables.
#include "movegen/attack.h"

namespace mirefold {

Bitboard pinnedPieces(int k, int c) {
    Bitboard occ = occupancy(), f = colorb[c], e = colorb[c ^ 1], pin = 0;

    // A slider standing second on a line from k pins the single piece between when that piece is e's.
    Bitboard straight = (rankXray(occ, k) | fileXray(occ, k)) & f & (pieceb[ROOK] | pieceb[QUEEN]);
    if (straight) {
        Bitboard fromKing = rookAttacks(occ, k);
        while (straight) {
            int p = pullLsb(&straight);
            pin |= rookAttacks(occ, p) & e & occ & fromKing;
        }
    }
    Bitboard diagonal = (diag45Xray(occ, k) | diag135Xray(occ, k)) & f & (pieceb[BISHOP] | pieceb[QUEEN]);
    if (diagonal) {
        Bitboard fromKing = bishopAttacks(occ, k);
        while (diagonal) {
            int p = pullLsb(&diagonal);
            pin |= bishopAttacks(occ, p) & e & occ & fromKing;
        }
    }
    return pin;
}

}  // namespace mirefold
