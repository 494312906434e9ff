// The search driver: iterative deepening shared by the front ends; the xboard engine's decision
// (book move or search, announcement, the move).
#include "search/driver.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/move.h"
#include "book/book.h"
#include "movegen/movegen.h"
#include "protocol/commands.h"
#include "protocol/game.h"
#include "protocol/loop.h"
#include "protocol/notation.h"
#include "protocol/ponder.h"
#include "search/eval.h"
#include "search/quiesce.h"
#include "search/search.h"

namespace mirefold {

int turnended = 0;

namespace {

// Time measured after the last iteration, for the kibitz line.
std::uint64_t lastElapsed;

// `value` holds iterations 1 to 63.
constexpr int MAXITER = 63;

void announce(int played, int m, int score, std::uint64_t elapsed) {
    std::printf("%d. ... ", played + 1);
    displaym(m);
    std::printf("\n");
    if (post == 1) {
        std::uint64_t knps = (nodes + qnodes) / (std::uint64_t(std::uint32_t(elapsed)) + 1);
        std::printf("\nkibitz W: %d Nodes: %" PRIu64 " QNodes: %" PRIu64 " Evals: %" PRIu64
                    " cs: %d knps: %" PRIu64 "\n",
                    score, nodes, qnodes, eval1, int(elapsed / 10), knps);
    }
}

// Result code of a position whose side to move has no legal move.
int noMoveResult(bool inCheck) {
    if (!inCheck) return STALEMATE;
    return onmove == WHITE ? WHITE_MATED : BLACK_MATED;
}

}  // namespace

TimeLimits allocateTime(int tm, int played, int movesPerControl, int incrementMs) {
    std::int64_t movestogo =
        movesPerControl > 0 ? std::int64_t(movesPerControl) - played % movesPerControl + 1 : DEFAULT_MOVESTOGO;
    return clockLimits(tm, movestogo, incrementMs);
}

TimeLimits clockLimits(int tm, std::int64_t movestogo, int incrementMs) {
    // An overstepped clock (xboard sends negative times) means: move at once.
    if (tm <= 0) return {0, 0};
    std::int64_t soft = std::int64_t(tm) * 10 / movestogo + std::int64_t(incrementMs);
    std::int64_t hard = std::int64_t(tm) * (incrementMs ? 3 : 2);
    return {std::uint64_t(soft > 0 ? soft : 0), std::uint64_t(hard)};
}

TimeLimits moveTimeLimits(std::uint64_t perMove) {
    std::uint64_t margin = perMove / 20 > 50 ? perMove / 20 : 50;
    return {NO_LIMIT, perMove > 2 * margin ? perMove - margin : perMove / 2};
}

void beginSearch() {
    value[0] = iter = sabort = 0;
    eval1 = 0;
    nodes = qnodes = 0;
    starttime = getTime();
    std::srand(unsigned(std::uint32_t(starttime)));
}

void iterate(const SearchLimits& limits) {
    const Bitboard ch = attacked(kingpos[onmove], onmove);
    const int depth = limits.depth < 1 ? 1 : limits.depth > MAXITER ? MAXITER : limits.depth;
    searchtime = limits.time.soft;
    maxtime = limits.time.hard;
    nodelimit = limits.nodeLimit;
    lastElapsed = 0;
    for (iter = 1; iter <= depth; ++iter) {
        noabort = 0;
        value[iter] = search(ch, onmove, iter, 0, -32000, 32000, 1, 0);
        std::uint64_t elapsed = lastElapsed = getTime() - starttime;
        if (sabort && pvlength[0] == 0) {
            --iter;  // the aborted iteration found nothing: keep the previous one
            break;
        }
        // A line that arrived during the iteration may change the position it is about.
        if (limits.pollBeforeReport && !sabort && pollinput && bioskey() && hooks.lineWaiting()) sabort = 1;
        if (pvlength[0] > 0 && (!sabort || limits.reportAborted))
            hooks.iterationDone(iter, value[iter], elapsed, nodes + qnodes);
        if (!pondering) {
            bool mateFound = 32000 - value[iter] <= (limits.matePlies ? limits.matePlies : iter);
            bool halfUsed = std::uint64_t(std::uint32_t(elapsed)) > searchtime / 2;
            if (mateFound || halfUsed || limits.moveAtOnce) break;
        }
        if (sabort) break;
    }
    nodelimit = NO_LIMIT;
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
    beginSearch();
    turnended = 0;
    generateMoves(ch, onmove, 0);
    const int rootMoves = movenum[0];
    const int firstLegal = rootMoves ? movelist[0][0] : 0;

    // Step 2. Time allocation: the game clock, or a fixed time per move ("st"), of which
    // all but a margin for the poll interval and the reply is used.
    const int played = (count & 0x3FF) / 2;
    SearchLimits limits;
    limits.depth = depth;
    if (stime > 0) {
        limits.time = moveTimeLimits(std::uint64_t(stime));
    } else {
        limits.time = allocateTime(tm, played, mps, incms);
        limits.moveAtOnce = tm <= 0;
    }

    // Step 3. Book move, else iterative deepening. At least one iteration always runs, so no
    // stale principal variation of an earlier search is played, and at most 63 fit in `value`.
    const int limit = depth < 1 ? 1 : depth > MAXITER ? MAXITER : depth;
    int bookm = book == 1 ? bookMove(onmove, count & 0x3FF) : 0;
    bool searched = false;
    if (bookm) {
        pv[0][0] = bookm;
    } else if (rootMoves) {
        searched = true;
        iterate(limits);
    }
    std::uint64_t elapsed = searched ? lastElapsed : 0;

    // Step 4. A ponder search without a ponder hit takes the expected reply back.
    pondering = 0;
    if (pon) {
        undo();
        pon = 0;
        return onmove != engine ? 1 : 0;
    }
    // A line that ends the engine's turn stopped the search: nothing is played, and the
    // loop reads that line next.
    if (turnended) {
        turnended = 0;
        return CMD_NONE;
    }

    // Step 5. Nothing to play: the game is over on the board.
    if (!rootMoves) return noMoveResult(ch != 0);
    int m = pv[0][0];
    // Only when even the first iteration was cut off before any move counted.
    if (searched && iter == 0) m = firstLegal;

    // Step 6. Announce and play.
    announce(played, m, value[iter < limit ? iter : limit], elapsed);
    return execMove(m);
}

}  // namespace mirefold
