// The game record: game moves on the shared stacks, take-backs, draw rules and result lines.
#include "protocol/game.h"

#include <cstdio>

#include "board/move.h"
#include "book/book.h"
#include "movegen/movegen.h"
#include "protocol/analyze.h"
#include "search/order.h"
#include "search/search.h"

namespace mirefold {

int setupply = 0;
int xboardmessages = 1;

namespace {

void resultLine(const char* text) {
    if (xboardmessages) std::fputs(text, stdout);
}

inline int plyNumber() { return count & 0x3FF; }

// No sequence of legal moves can mate: the kings alone, one knight or bishop besides them, or
// only bishops that all stand on squares of one colour. King and minor piece against king and
// minor piece can still be mated, so the result is not claimed there.
bool deadPosition() {
    const Bitboard kings = pieceb[KING], minors = (colorb[WHITE] | colorb[BLACK]) & ~kings;
    if ((minors & ~(pieceb[KNIGHT] | pieceb[BISHOP])) != 0) return false;
    if (bitcnt(minors) <= 1) return true;
    constexpr Bitboard LIGHT = 0x55AA55AA55AA55AAULL;
    return (minors & ~pieceb[BISHOP]) == 0 && ((minors & LIGHT) == 0 || (minors & ~LIGHT) == 0);
}

}  // namespace

// Plays the legal move m of the side to move and returns the game-result code.
int execMove(int m) {
    int c = onmove;
    doMove(m, c);
    onmove ^= 1;
    int p = plyNumber();
    if (book) bookFollow(m, p);
    hstack[p] = positionKey(onmove);
    ageOrdering();

    Bitboard ch = attacked(kingpos[onmove], onmove);
    generateMoves(ch, onmove, 0);
    if (pondering) return movenum[0] == 0 ? 1 : 0;

    if (movenum[0] > 0) {
        switch (isDraw(hstack[p], 2)) {
        case DRAW_REPETITION: resultLine("1/2-1/2 {Draw by Repetition}\n"); return DRAW_REPETITION;
        case DRAW_FIFTY: resultLine("1/2-1/2 {Draw by Fifty Move Rule}\n"); return DRAW_FIFTY;
        case DRAW_MATERIAL:
            if (!deadPosition()) break;  // the search's draw rule, but no draw the game can claim
            resultLine("1/2-1/2 {Insufficient material}\n");
            return DRAW_MATERIAL;
        default: break;
        }
        // The stacks keep room for a search above the last game ply.
        if (p >= MAXGAMEPLY) {
            resultLine("1/2-1/2 {Game too long}\n");
            return GAME_TOO_LONG;
        }
        return GAME_ON;
    }
    if (ch) {
        if (!analyze) resultLine(c == BLACK ? "0-1 {Black mates}\n" : "1-0 {White mates}\n");
        return c == BLACK ? WHITE_MATED : BLACK_MATED;
    }
    if (!analyze) resultLine("1/2-1/2 {Stalemate}\n");
    return STALEMATE;
}

// Takes back the last ply of the record; nothing below the set-up ply.
void undo() {
    int p = plyNumber();
    if (p <= setupply) return;
    onmove ^= 1;
    int m = int(mstack[p - 1] >> 42) & 0x3FFFFF;
    undoMove(m, onmove);
}

int isDraw(std::uint64_t key, int n) {
    if (count < 4 << 10) {
        // Only a lone king, or king and one minor piece, on each side.
        if (pieceb[PAWN] | pieceb[ROOK] | pieceb[QUEEN]) return 0;
        if (bitcnt(colorb[WHITE]) > 2) return 0;
        return bitcnt(colorb[BLACK]) <= 2 ? DRAW_MATERIAL : 0;
    }
    if (count >= 100 << 10) return DRAW_FIFTY;

    // Positions since the last capture or pawn move; slots below a set-up ply hold 0.
    int p = plyNumber(), last = p - (count >> 10);
    if (last < 0) last = 0;
    int seen = 0;
    for (int i = p - 2; i >= last; i--)
        if (hstack[i] == key && ++seen >= n) return DRAW_REPETITION;
    return 0;
}

}  // namespace mirefold
