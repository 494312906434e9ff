// The search driver shared by the front ends: time allocation, iterative deepening and the
// choice of the move to play.
#include "search/driver.h"

#include <cstdlib>

#include "board/move.h"
#include "book/book.h"
#include "io/clock.h"
#include "movegen/movegen.h"
#include "search/eval.h"
#include "search/quiesce.h"
#include "search/search.h"

namespace mirefold {

namespace {

// Time measured after the last iteration.
std::uint64_t lastElapsed;
// Length of the last reported principal variation: pv[0] keeps its moves when a later
// iteration is cut off before any of its moves counts.
int reportedpv = 0;

// `value` holds iterations 1 to 63.
constexpr int MAXITER = 63;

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
        if (limits.pollBeforeReport && !sabort && pollinput && hooks.poll()) sabort = 1;
        if (pvlength[0] > 0 && (!sabort || limits.reportAborted)) {
            reportedpv = pvlength[0];
            hooks.iterationDone(iter, value[iter], elapsed, nodes + qnodes);
        }
        if (!pondering) {
            bool mateFound = 32000 - value[iter] <= (limits.matePlies ? limits.matePlies : iter);
            bool halfUsed = std::uint64_t(std::uint32_t(elapsed)) > searchtime / 2;
            if (mateFound || halfUsed || limits.moveAtOnce) break;
        }
        if (sabort) break;
    }
    nodelimit = NO_LIMIT;
}

MoveChoice chooseMove(const SearchLimits& limits, bool useBook) {
    MoveChoice choice;
    const Bitboard ch = attacked(kingpos[onmove], onmove);
    choice.inCheck = ch != 0;
    generateMoves(ch, onmove, 0);
    if (movenum[0] == 0) return choice;
    const int firstLegal = rootfiltern ? rootfilter[0] : movelist[0][0];
    reportedpv = 0;
    if (int m = useBook && book == 1 ? bookMove(onmove, count & 0x3FF) : 0) {
        pv[0][0] = m;
        choice.move = m;
        choice.fromBook = true;
        return choice;
    }
    iterate(limits);
    choice.searched = true;
    choice.elapsed = lastElapsed;
    choice.move = iter > 0 ? pv[0][0] : firstLegal;
    if (reportedpv > 1 && choice.move == pv[0][0]) choice.reply = pv[0][1];
    return choice;
}

}  // namespace mirefold
