// Static evaluation: pawn structure, mobility, king attack and king activity (material excluded).
#include "search/eval.h"

#include "movegen/attack.h"

namespace mirefold {

int eval1;

namespace {

// Every attack on a square next to the opposing king is worth this much.
constexpr int KINGATTACK = 16;

// Attack set of a bishop (5), rook (6) or queen (7) on s.
inline Bitboard sliderAttacks(int piece, Bitboard occ, int s) {
    if (piece == BISHOP) return bishopAttacks(occ, s);
    if (piece == ROOK) return rookAttacks(occ, s);
    return queenAttacks(occ, s);
}

}  // namespace

int evalc(int c, int* weight) {
    const int oc = c ^ 1;
    const int k = kingpos[c];
    const Bitboard zone = kmoves[kingpos[oc]];
    const Bitboard pin = pinnedPieces(k, oc);
    const Bitboard occ = occupancy();
    const Bitboard own = colorb[c], opp = colorb[oc];
    const Bitboard ownPawns = pieceb[PAWN] & own, oppPawns = pieceb[PAWN] & opp;
    const Bitboard oppKing = pieceb[KING] & opp, oppQueens = pieceb[QUEEN] & opp;
    int katt = 0, pos = 0;

    // Pawns: advance, protection, a free step, passed and isolated on a half-open file.
    for (Bitboard b = ownPawns; b;) {
        int s = pullLsb(&b), t = c * 64 + s;
        katt += KINGATTACK * bitcnt(pcaps[t] & occ & zone);
        int v = pawnprg[t];
        Bitboard step = pmoves[t] & ~occ;
        if (pin & BIT[s]) {
            // A pinned pawn keeps its step only when pinned along its own file.
            if ((s ^ k) & 7) step = 0;
        } else {
            v += 4 * bitcnt(pcaps[t] & ownPawns);
        }
        v += step ? 8 : -8;
        if (!(pawnfile[t] & oppPawns)) {
            if (!(pawnfree[t] & oppPawns)) v *= 2;
            if (!(pawnhelp[t] & ownPawns)) v -= 33;
        }
        pos += v;
    }

    // Knights: centrality for free ones, king attack for all.
    for (Bitboard b = pieceb[KNIGHT] & own; b;) {
        int s = pullLsb(&b);
        *weight += 1;
        katt += KINGATTACK * bitcnt(nmoves[s] & zone);
        if (!(pin & BIT[s])) pos += nmobil[s];
    }

    // Free sliders see through the pieces they would attack anyway (or, for rooks, double with).
    const Bitboard queenOcc = occ & ~oppKing;
    for (Bitboard b = pieceb[QUEEN] & own & ~pin; b;) {
        int s = pullLsb(&b);
        *weight += 4;
        Bitboard a = queenAttacks(queenOcc, s);
        katt += KINGATTACK * bitcnt(a & zone);
        pos += bitcnt(a);
    }
    const Bitboard bishopOcc = occ & ~(oppKing | oppQueens | (pieceb[ROOK] & opp));
    for (Bitboard b = pieceb[BISHOP] & own & ~pin; b;) {
        int s = pullLsb(&b);
        *weight += 1;
        Bitboard a = bishopAttacks(bishopOcc, s);
        katt += KINGATTACK * bitcnt(a & zone);
        pos += 8 * bitcnt(a);
    }
    const Bitboard freeRooks = pieceb[ROOK] & own & ~pin;
    const Bitboard rookOcc = occ & ~(oppKing | oppQueens | freeRooks);
    for (Bitboard b = freeRooks; b;) {
        int s = pullLsb(&b);
        *weight += 2;
        Bitboard a = rookAttacks(rookOcc, s);
        katt += KINGATTACK * bitcnt(a & zone);
        pos += 4 * bitcnt(a);
    }

    // Pinned sliders: full attacks for the king term, mobility only along the pin line.
    const Bitboard pinOcc = occ & ~(oppKing | oppQueens);
    for (Bitboard b = (pieceb[BISHOP] | pieceb[ROOK] | pieceb[QUEEN]) & own & pin; b;) {
        int s = pullLsb(&b);
        int piece = identPiece(s);
        *weight += piece == BISHOP ? 1 : piece == ROOK ? 2 : 4;
        katt += KINGATTACK * bitcnt(sliderAttacks(piece, pinOcc, s) & zone);
        pos += bitcnt(pinLineAttacks(piece, pinOcc, s, k));
    }

    // A lone minor piece cannot mate.
    if (*weight == 1 && !ownPawns) pos = -200;
    // With little force left the king attack counts for less.
    if (*weight < 7) katt = katt * *weight / 7;
    if (*weight < 2) *weight = 2;
    return katt + pos;
}

int eval(int c) {
    int w0 = 0, w1 = 0;
    int s0 = evalc(WHITE, &w0);
    int s1 = evalc(BLACK, &w1);
    ++eval1;
    // Each king becomes active as the opposing force dwindles.
    if (w1 < 6) s0 += (6 - w1) * kmobil[kingpos[WHITE]];
    if (w0 < 6) s1 += (6 - w0) * kmobil[kingpos[BLACK]];
    return c == WHITE ? s0 - s1 : s1 - s0;
}

}  // namespace mirefold
