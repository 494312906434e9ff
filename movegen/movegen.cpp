// Legal move generation: pins, king safety, castling and en passant are settled while the list is built.
#include "movegen/movegen.h"

namespace mirefold {

int movelist[64][256];
int movenum[64];

namespace {

constexpr Bitboard RANK3 = 0x0000000000FF0000ULL, RANK6 = 0x0000FF0000000000ULL;
constexpr Bitboard RANK2 = 0x000000000000FF00ULL, RANK7 = 0x00FF000000000000ULL;
// The squares from which a pawn of c attacks some square of targets: those that a pawn of
// the other colour on the targets would attack.
template <int c>
inline Bitboard pawnsAttacking(Bitboard targets) {
    return pawnCapturesWest(targets, c ^ 1) | pawnCapturesEast(targets, c ^ 1);
}

inline int pieceBase(int sq, int piece, int c) { return sq | piece << 15 | c << 18; }
inline int rankOf(int sq) { return sq >> 3; }

// Adds the en passant square to a free pawn's captures unless taking would expose its king along the rank.
inline Bitboard withEnPassant(Bitboard captures, int f, int c, int k, int ep) {
    if (ep == 0 || !(BIT[ep] & pcaps[c * 64 + f])) return captures;
    Bitboard victim = BIT[ep ^ 8];
    colorb[c ^ 1] ^= victim;
    Bitboard line = rankAttacks(occupancy(), f);
    bool exposes = (line & BIT[k]) && (line & colorb[c ^ 1] & (pieceb[ROOK] | pieceb[QUEEN]));
    colorb[c ^ 1] ^= victim;
    return exposes ? captures : captures | BIT[ep];
}

// Pushes of a pawn on f, with the two-square advance from its start rank.
inline Bitboard pawnPushes(int f, int c, Bitboard occ) {
    Bitboard pushes = pmoves[c * 64 + f] & ~occ;
    int startRank = c == WHITE ? 1 : 6;
    if (pushes && rankOf(f) == startRank) {
        int forward = c == WHITE ? 8 : -8;
        pushes = (pmoves[c * 64 + f] | pmoves[c * 64 + f + forward]) & ~occ;
    }
    return pushes;
}

// Captures of a pawn pinned along a diagonal: only along that diagonal, the pinner included.
inline Bitboard pinnedPawnCaptures(int f, int c, int d, Bitboard e, int ep) {
    Bitboard target = e | (BIT[ep] & (c == WHITE ? RANK6 : RANK3));
    return target & pcaps[(d == 32 ? 128 : 256) + c * 64 + f];
}

inline void tryCastle(int rook, int c, Bitboard occ, int* row, int* n) {
    struct Castle { int colour, rook, right, next, far, kingTo; };
    static constexpr Castle castles[4] = {
        {WHITE, 7, 64, 5, 6, 6}, {WHITE, 0, 256, 3, 2, 2}, {BLACK, 63, 128, 61, 62, 62}, {BLACK, 56, 512, 59, 58, 58}};
    for (const Castle& cs : castles) {
        if (cs.colour != c || cs.rook != rook || !(flags & cs.right)) continue;
        if ((occ & BIT[cs.next]) || !(rankAttacks(occ, rook) & BIT[cs.next])) return;
        if (battacked(cs.next, c) || battacked(cs.far, c)) return;
        registerMoves(pieceBase(c == WHITE ? 4 : 60, KING, c), 0, BIT[cs.kingTo], row, n);
        return;
    }
}

// The generators are compiled once per colour, so every colour test and table offset is a constant.
template <int c>
int generateMovesFor(Bitboard ch, int p) {
    int* row = movelist[p];
    int* n = &movenum[p];
    *n = 0;
    int k = kingpos[c];
    Bitboard pin = pinnedPieces(k, c ^ 1);
    if (ch) return generateCheckEsc(ch, ~pin, c, k, row, n);

    Bitboard free = colorb[c] & ~pin, occ = occupancy(), e = colorb[c ^ 1], empty = ~occ;
    int ep = flags & 0x3F;
    int seventh = c == WHITE ? 6 : 1;

    registerKing(pieceBase(k, KING, c), kmoves[k] & e, kmoves[k] & empty, row, n, c);

    for (Bitboard b = pieceb[PAWN] & free; b;) {
        int f = pullLsb(&b);
        Bitboard captures = e & pcaps[c * 64 + f];
        Bitboard pushes = pawnPushes(f, c, occ);
        if (rankOf(f) == seventh) {
            registerProms(f, c, captures, pushes, row, n);
        } else {
            captures = withEnPassant(captures, f, c, k, ep);
            registerMoves(pieceBase(f, PAWN, c), captures, pushes, row, n);
        }
    }

    for (Bitboard b = pieceb[PAWN] & pin; b;) {
        int f = pullLsb(&b);
        int d = getDir(k, f);
        if (d == 8) continue;
        Bitboard captures = 0, pushes = 0;
        if (d == 16) pushes = pawnPushes(f, c, occ);
        else captures = pinnedPawnCaptures(f, c, d, e, ep);
        if (rankOf(f) == seventh) registerProms(f, c, captures, pushes, row, n);
        else registerMoves(pieceBase(f, PAWN, c), captures, pushes, row, n);
    }

    for (Bitboard b = pieceb[KNIGHT] & free; b;) {
        int f = pullLsb(&b);
        registerMoves(pieceBase(f, KNIGHT, c), nmoves[f] & e, nmoves[f] & empty, row, n);
    }

    for (Bitboard b = pieceb[ROOK] & free; b;) {
        int f = pullLsb(&b);
        Bitboard a = rookAttacks(occ, f);
        registerMoves(pieceBase(f, ROOK, c), a & e, a & empty, row, n);
        if (flags & 0x3C0) tryCastle(f, c, occ, row, n);
    }

    for (Bitboard b = pieceb[BISHOP] & free; b;) {
        int f = pullLsb(&b);
        Bitboard a = bishopAttacks(occ, f);
        registerMoves(pieceBase(f, BISHOP, c), a & e, a & empty, row, n);
    }

    for (Bitboard b = pieceb[QUEEN] & free; b;) {
        int f = pullLsb(&b);
        Bitboard a = queenAttacks(occ, f);
        registerMoves(pieceBase(f, QUEEN, c), a & e, a & empty, row, n);
    }

    for (Bitboard b = (pieceb[BISHOP] | pieceb[ROOK] | pieceb[QUEEN]) & pin; b;) {
        int f = pullLsb(&b), piece = identPiece(f);
        Bitboard a = pinLineAttacks(piece, occ, f, k);
        registerMoves(pieceBase(f, piece, c), a & e, a & empty, row, n);
    }
    return 0;
}

template <int c>
int generateCapsFor(Bitboard ch, int p) {
    int* row = movelist[p];
    int* n = &movenum[p];
    *n = 0;
    int k = kingpos[c];
    Bitboard pin = pinnedPieces(k, c ^ 1);
    if (ch) return generateCheckEsc(ch, ~pin, c, k, row, n);

    Bitboard free = colorb[c] & ~pin, occ = occupancy(), e = colorb[c ^ 1], empty = ~occ;
    int ep = flags & 0x3F;
    int seventh = c == WHITE ? 6 : 1;

    registerKing(pieceBase(k, KING, c), kmoves[k] & e, 0, row, n, c);

    // Only pawns about to promote or with something to take can add a move.
    const Bitboard takers = pawnsAttacking<c>(ep ? e | BIT[ep] : e) | (c == WHITE ? RANK7 : RANK2);
    for (Bitboard b = pieceb[PAWN] & free & takers; b;) {
        int f = pullLsb(&b);
        Bitboard captures = e & pcaps[c * 64 + f];
        if (rankOf(f) == seventh) {
            registerMoves(pieceBase(f, PAWN, c) | QUEEN << 12, captures, pmoves[c * 64 + f] & empty, row, n);
        } else {
            registerCaps(pieceBase(f, PAWN, c), withEnPassant(captures, f, c, k, ep), row, n);
        }
    }

    for (Bitboard b = pieceb[PAWN] & pin; b;) {
        int f = pullLsb(&b);
        int d = getDir(k, f);
        if (d == 8) continue;
        Bitboard captures = 0, pushes = 0;
        if (d == 16) pushes = pmoves[c * 64 + f] & empty;
        else captures = pinnedPawnCaptures(f, c, d, e, ep);
        if (rankOf(f) == seventh) registerMoves(pieceBase(f, PAWN, c) | QUEEN << 12, captures, pushes, row, n);
        else registerCaps(pieceBase(f, PAWN, c), captures, row, n);
    }

    for (Bitboard b = pieceb[KNIGHT] & free; b;) {
        int f = pullLsb(&b);
        registerCaps(pieceBase(f, KNIGHT, c), nmoves[f] & e, row, n);
    }
    for (Bitboard b = pieceb[BISHOP] & free; b;) {
        int f = pullLsb(&b);
        registerCaps(pieceBase(f, BISHOP, c), bishopAttacks(occ, f) & e, row, n);
    }
    for (Bitboard b = pieceb[ROOK] & free; b;) {
        int f = pullLsb(&b);
        registerCaps(pieceBase(f, ROOK, c), rookAttacks(occ, f) & e, row, n);
    }
    for (Bitboard b = pieceb[QUEEN] & free; b;) {
        int f = pullLsb(&b);
        registerCaps(pieceBase(f, QUEEN, c), queenAttacks(occ, f) & e, row, n);
    }
    for (Bitboard b = (pieceb[BISHOP] | pieceb[ROOK] | pieceb[QUEEN]) & pin; b;) {
        int f = pullLsb(&b), piece = identPiece(f);
        registerCaps(pieceBase(f, piece, c), pinLineAttacks(piece, occ, f, k) & e, row, n);
    }
    return 0;
}

}  // namespace

int generateMoves(Bitboard ch, int c, int p) {
    return c == WHITE ? generateMovesFor<WHITE>(ch, p) : generateMovesFor<BLACK>(ch, p);
}

int generateCaps(Bitboard ch, int c, int p) {
    return c == WHITE ? generateCapsFor<WHITE>(ch, p) : generateCapsFor<BLACK>(ch, p);
}

}  // namespace mirefold
