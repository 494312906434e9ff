// The game record: game moves on the shared stacks, take-backs, draw rules and result lines.
#include "game/record.h"

#include <cstdio>

#include "board/move.h"
#include "book/book.h"
#include "movegen/movegen.h"
#include "search/order.h"

namespace mirefold {

int setupply = 0;
int recordbase = 0;
int xboardmessages = 1;
int quietmates = 0;

namespace {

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

// Drops the oldest plies of a record that has reached MAXGAMEPLY. What stays: the positions
// since the last capture or pawn move (at most the 100 the fifty-move rule looks at), which
// are all the repetition test can find, and the moves between them, which can still be taken
// back. The shift is even, so the ply number keeps telling the side to move.
void compactRecord() {
    int p = plyNumber();
    int fifty = count >> 10;
    int keep = fifty < 100 ? fifty : 100;
    if (keep > p) keep = p;
    int shift = p - keep;
    if (shift & 1) --shift;
    if (shift <= 0) return;
    keep = p - shift;
    for (int i = 0; i <= keep; ++i) hstack[i] = hstack[i + shift];
    // Each entry's saved count holds its own ply number (bits 0-9), at least shift.
    for (int i = 0; i < keep; ++i) mstack[i] = mstack[i + shift] - std::uint64_t(shift);
    count -= shift;
    setupply = setupply > shift ? setupply - shift : 0;
    recordbase += shift;
}

}  // namespace

void recordMove(int m) {
    if (plyNumber() >= MAXGAMEPLY) compactRecord();
    doMove(m, onmove);
    onmove ^= 1;
    int p = plyNumber();
    if (book) bookFollow(m, p);
    hstack[p] = positionKey(onmove);
    ageOrdering();
}

GameResult judgeGame() {
    Bitboard ch = attacked(kingpos[onmove], onmove);
    generateMoves(ch, onmove, 0);
    if (movenum[0] > 0) {
        switch (isDraw(hstack[plyNumber()], 2)) {
        case DRAW_REPETITION: return DRAW_REPETITION;
        case DRAW_FIFTY: return DRAW_FIFTY;
        // The search's draw rule, but a draw the game can claim only where no mate is possible.
        case DRAW_MATERIAL: return deadPosition() ? DRAW_MATERIAL : GAME_ON;
        default: return GAME_ON;
        }
    }
    if (!ch) return STALEMATE;
    return onmove == WHITE ? WHITE_MATED : BLACK_MATED;
}

void announceResult(GameResult r) {
    static const char* const lines[] = {
        nullptr,
        "1/2-1/2 {Draw by Repetition}\n",
        "1/2-1/2 {Draw by Fifty Move Rule}\n",
        "1/2-1/2 {Insufficient material}\n",
        "1/2-1/2 {Stalemate}\n",
        "0-1 {Black mates}\n",
        "1-0 {White mates}\n",
    };
    if (r == GAME_ON || !xboardmessages) return;
    if (quietmates && r >= STALEMATE) return;
    std::fputs(lines[r], stdout);
}

GameResult execMove(int m) {
    recordMove(m);
    GameResult r = judgeGame();
    announceResult(r);
    return r;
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
