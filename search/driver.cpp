// The search driver: book move or iterative deepening, thinking lines, announcement and the move.
#include "search/driver.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/move.h"
#include "book/book.h"
#include "movegen/movegen.h"
#include "protocol/analyze.h"
#include "protocol/commands.h"
#include "protocol/game.h"
#include "protocol/loop.h"
#include "protocol/notation.h"
#include "protocol/ponder.h"
#include "search/eval.h"
#include "search/quiesce.h"
#include "search/search.h"

namespace mirefold {

namespace {

// `value` holds iterations 1 to 63.
constexpr int MAXITER = 63;

void announce(int played, int m, int score, int elapsed) {
    std::printf("%d. ... ", played + 1);
    displaym(m);
    std::printf("\n");
    if (post == 1) {
        std::uint64_t knps = (nodes + qnodes) / (std::uint64_t(std::uint32_t(elapsed)) + 1);
        std::printf("\nkibitz W: %d Nodes: %" PRIu64 " QNodes: %" PRIu64 " Evals: %d cs: %d knps: %" PRIu64 "\n",
                    score, nodes, qnodes, eval1, elapsed / 10, knps);
    }
}

// Result code of a position whose side to move has no legal move.
int noMoveResult(bool inCheck) {
    if (!inCheck) return STALEMATE;
    return onmove == WHITE ? WHITE_MATED : BLACK_MATED;
}

}  // namespace

TimeLimits allocateTime(int tm, int played, int movesPerControl, int increment) {
    // An overstepped clock (xboard sends negative times) means: move at once.
    if (tm <= 0) return {0, 0};
    std::int64_t movestogo = movesPerControl > 0 ? movesPerControl - played % movesPerControl + 1 : 32;
    std::int64_t soft = std::int64_t(tm) * 10 / movestogo + std::int64_t(increment) * 1000;
    std::int64_t hard = std::int64_t(tm) * (increment ? 3 : 2);
    return {std::uint64_t(soft > 0 ? soft : 0), std::uint64_t(hard)};
}

int calc(int depth, int tm) {
    // The record has no room for a search above this ply.
    if ((count & 0x3FF) >= MAXGAMEPLY) {
        pondering = 0;
        if (pon) {
            undo();
            pon = 0;
        }
        return 2;  // refused: the protocol side reports the full record
    }

    // Step 1. Checkers, counters, and the legal moves of the root.
    const Bitboard ch = attacked(kingpos[onmove], onmove);
    value[0] = iter = sabort = eval1 = 0;
    nodes = qnodes = 0;
    generateMoves(ch, onmove, 0);
    const int rootMoves = movenum[0];
    const int firstLegal = rootMoves ? movelist[0][0] : 0;

    // Step 2. Time allocation.
    const int played = (count & 0x3FF) / 2;
    const TimeLimits limits = allocateTime(tm, played, mps, inc);
    searchtime = limits.soft;
    maxtime = limits.hard;
    starttime = getTime();
    std::srand(unsigned(std::uint32_t(starttime)));

    // Step 3. Book move, else iterative deepening. At least one iteration always runs, so no
    // stale principal variation of an earlier search is played, and at most 63 fit in `value`.
    const int limit = depth < 1 ? 1 : depth > MAXITER ? MAXITER : depth;
    int bookm = book == 1 ? bookMove(onmove, count & 0x3FF) : 0;
    int elapsed = 0;
    bool searched = false;
    if (bookm) {
        pv[0][0] = bookm;
    } else if (rootMoves) {
        searched = true;
        for (iter = 1; iter <= limit; ++iter) {
            noabort = 0;
            value[iter] = search(ch, onmove, iter, 0, -32000, 32000, 1, 0);
            elapsed = int(getTime() - starttime);
            if (sabort && pvlength[0] == 0) {
                --iter;  // the aborted iteration found nothing: keep the previous one
                break;
            }
            if (post == 1 && pvlength[0] > 0) {
                std::printf("%2d %5d %6d %9" PRIu64 "  ", iter, value[iter], elapsed / 10, nodes + qnodes);
                displaypv();
                std::printf("\n");
            }
            if (!pondering) {
                bool mateFound = 32000 - value[iter] <= iter;
                bool halfUsed = std::uint64_t(std::uint32_t(elapsed)) > searchtime / 2;
                if (mateFound || halfUsed || tm <= 0) break;
            }
            if (sabort) break;
        }
    }

    // Step 4. A ponder search without a ponder hit takes the expected reply back.
    pondering = 0;
    if (pon) {
        undo();
        pon = 0;
        return onmove != engine ? 1 : 0;
    }

    // Step 5. Nothing to play: the game is over on the board.
    if (!rootMoves) return noMoveResult(ch != 0);
    int m = pv[0][0];
    // Only when even the first iteration was cut off before any move counted.
    if (searched && iter == 0) m = firstLegal;

    // Step 6. Announce (not in analyze mode) and play.
    if (!analyze) announce(played, m, value[iter < limit ? iter : limit], elapsed);
    return execMove(m);
}

}  // namespace mirefold
