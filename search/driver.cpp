// The search driver shared by the front ends: time allocation, iterative deepening and the
// choice of the move to play.
#include "search/driver.h"

#include <cstdlib>
#include <utility>

#include "board/move.h"
#include "book/book.h"
#include "io/clock.h"
#include "movegen/movegen.h"
#include "search/eval.h"
#include "search/quiesce.h"
#include "search/search.h"
#include "search/tt.h"
#include "search/skill.h"

namespace mirefold {

PvLine pvlines[MAXMULTIPV];
int npvlines = 0;

namespace {

// Time measured after the last iteration.
std::uint64_t lastElapsed;
// Length of the last reported principal variation: pv[0] keeps its moves when a later
// iteration is cut off before any of its moves counts.
int reportedpv = 0;

// `value` holds iterations 1 to 63.
constexpr int MAXITER = 63;

// Lines the last complete MultiPV iteration searched: npvlines or more (a weakened search
// looks at more lines than it reports).
int searchedlines = 0;

void takeLine(PvLine& line, int score) {
    line.score = score;
    line.length = pvlength[0];
    for (int j = 0; j < line.length; ++j) line.moves[j] = pv[0][j];
}

void putLine(const PvLine& line) {
    for (int j = 0; j < line.length; ++j) pv[0][j] = line.moves[j];
    pvlength[0] = line.length;
}

// Root moves the search will look at: the legal ones, or those of the filter.
int rootMoveCount(Bitboard ch) {
    generateMoves(ch, onmove, 0);
    if (!rootfiltern) return movenum[0];
    int n = 0;
    for (int i = 0; i < movenum[0]; ++i)
        for (int j = 0; j < rootfiltern; ++j) n += movelist[0][i] == rootfilter[j];
    return n;
}

// The first line of the last iteration not yet taken this iteration, to try first.
int nextLineHint() {
    for (int k = 0; k < searchedlines; ++k) {
        bool taken = false;
        for (int j = 0; j < rootexcludedn; ++j) taken |= rootexcluded[j] == pvlines[k].moves[0];
        if (!taken) return pvlines[k].moves[0];
    }
    return 0;
}

// One MultiPV iteration of `lines` root searches. Returns whether every search finished;
// pv[0] and value[iter] then hold the best line, else what the first search left (the best
// line when it finished, today's partial result when not).
bool searchLines(Bitboard ch, int lines) {
    PvLine found[MAXMULTIPV];
    int n = 0;
    rootexcludedn = 0;
    for (; n < lines; ++n) {
        if (n > 0) {
            rootexcluded[rootexcludedn++] = found[n - 1].moves[0];
            if (int hint = nextLineHint()) pv[0][0] = hint;
        }
        int v = search(ch, onmove, iter, 0, -32000, 32000, 1, 0);
        if (n == 0) value[iter] = v;
        if (sabort || pvlength[0] == 0) break;
        takeLine(found[n], v);
    }
    rootexcludedn = 0;
    if (n < lines) {
        if (n > 0) {
            putLine(found[0]);
            value[iter] = found[0].score;
        }
        return false;
    }
    // Best first; a stable order keeps equal scores in the order they were searched.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && found[j].score > found[j - 1].score; --j) std::swap(found[j], found[j - 1]);
    for (int i = 0; i < n; ++i) pvlines[i] = found[i];
    searchedlines = n;
    putLine(pvlines[0]);
    value[iter] = pvlines[0].score;
    return true;
}

// Iterative deepening with `lines` lines per iteration, multiPV of them reported.
void iterateLines(const SearchLimits& limits, int lines) {
    const Bitboard ch = attacked(kingpos[onmove], onmove);
    const int depth = limits.depth < 1 ? 1 : limits.depth > MAXITER ? MAXITER : limits.depth;
    if (lines > 1) {
        const int roots = rootMoveCount(ch);
        if (lines > roots) lines = roots;
    }
    const int reported = limits.multiPV < lines ? limits.multiPV : lines;
    searchtime = limits.time.soft;
    maxtime = limits.time.hard;
    nodelimit = limits.nodeLimit;
    lastElapsed = 0;
    npvlines = searchedlines = 0;
    for (iter = 1; iter <= depth; ++iter) {
        noabort = 0;
        // The first iteration always runs to its end, so that even the smallest limit plays a
        // searched move (a mate in one is found); what asked to stop meanwhile acts after it.
        if (iter == 1) holdAborts();
        bool complete = true;
        if (lines == 1)
            value[iter] = search(ch, onmove, iter, 0, -32000, 32000, 1, 0);
        else
            complete = searchLines(ch, lines);
        if (iter == 1) releaseAborts();
        if (!complete) {
            // A line cut off: the best move as in a single-line search, no lines reported.
            lastElapsed = getTime() - starttime;
            if (pvlength[0] == 0) --iter;
            break;
        }
        std::uint64_t elapsed = lastElapsed = getTime() - starttime;
        if (sabort && pvlength[0] == 0) {
            --iter;  // the aborted iteration found nothing: keep the previous one
            break;
        }
        // A line that arrived during the iteration may change the position it is about.
        if (limits.pollBeforeReport && !sabort && pollinput && hooks.poll()) sabort = 1;
        if (pvlength[0] > 0 && (!sabort || limits.reportAborted)) {
            reportedpv = pvlength[0];
            if (lines > 1) npvlines = reported;
            if (reported > 1 && hooks.linesDone) hooks.linesDone(iter, elapsed, nodes + qnodes);
            else hooks.iterationDone(iter, value[iter], elapsed, nodes + qnodes);
        }
        if (!pondering) {
            bool mateFound =
                limits.stopAtMate && 32000 - value[iter] <= (limits.matePlies ? limits.matePlies : iter);
            bool halfUsed = std::uint64_t(std::uint32_t(elapsed)) > searchtime / 2;
            if (mateFound || halfUsed || limits.moveAtOnce) break;
        }
        if (sabort) break;
    }
    nodelimit = NO_LIMIT;
}

int clampLines(int n) { return n < 1 ? 1 : n > MAXMULTIPV ? MAXMULTIPV : n; }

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
    ensureTables();
    value[0] = iter = sabort = 0;
    eval1 = 0;
    nodes = qnodes = 0;
    starttime = getTime();
    std::srand(unsigned(std::uint32_t(starttime)));
}

void iterate(const SearchLimits& limits) {
    SearchLimits run = limits;
    run.multiPV = clampLines(limits.multiPV);
    iterateLines(run, run.multiPV);
}

MoveChoice chooseMove(const SearchLimits& limits, bool useBook) {
    MoveChoice choice;
    const Bitboard ch = attacked(kingpos[onmove], onmove);
    choice.inCheck = ch != 0;
    generateMoves(ch, onmove, 0);
    if (movenum[0] == 0) return choice;
    reportedpv = 0;
    if (int m = useBook && book == 1 ? bookMove(onmove, count & 0x3FF) : 0) {
        pv[0][0] = m;
        choice.move = m;
        choice.fromBook = true;
        return choice;
    }
    SearchLimits run = limits;
    run.multiPV = clampLines(limits.multiPV);
    const bool weakened = limits.skill < MAX_SKILL;
    if (weakened && run.depth > skillDepth(limits.skill)) run.depth = skillDepth(limits.skill);
    iterateLines(run, weakened && run.multiPV < SKILL_LINES ? SKILL_LINES : run.multiPV);
    choice.searched = true;
    choice.elapsed = lastElapsed;
    choice.move = pv[0][0];  // the first iteration always ends
    if (reportedpv > 1 && choice.move == pv[0][0]) choice.reply = pv[0][1];
    // A weakened choice among the lines of the last complete iteration.
    if (weakened && searchedlines > 1) {
        int scores[MAXMULTIPV];
        for (int i = 0; i < searchedlines; ++i) scores[i] = pvlines[i].score;
        const PvLine& line = pvlines[pickSkillLine(scores, searchedlines, limits.skill,
                                                   limits.skillSeed ^ positionKey(onmove))];
        choice.move = line.moves[0];
        choice.reply = line.length > 1 ? line.moves[1] : 0;
    }
    return choice;
}

}  // namespace mirefold
