// Analyze mode of the analysis edition, and the table set-up routine both editions run.
#include "protocol/analyze.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "game/notation.h"
#include "io/clock.h"
#include "movegen/movegen.h"
#include "protocol/options.h"
#include "protocol/xboard.h"
#include "search/driver.h"
#include "search/quiesce.h"
#include "search/search.h"
#include "search/tt.h"

namespace mirefold {

int analyze = 0;

namespace {

// An analysis runs to this depth (kept within the driver's 63 iterations) unless a line, a
// mate or the lack of a move ends it; the game's "sd" stays for the games that follow.
constexpr int ANALYSIS_DEPTH = 86;

// The position the last analysis finished on (its key and ply), so that it is not repeated.
std::uint64_t finishedKey = 0;
bool finished = false;
// The root's legal moves of the current (or last) analysis, and its time when it finished.
int rootMoves = 0;
std::uint64_t finishedTime = 0;

std::uint64_t analysisKey() { return positionKey(onmove) ^ std::uint64_t(count); }

}  // namespace

// Runs at start-up and again on "new" in analyze mode. The second run gives the same tables
// except for the hash keys, which continue the generator's sequence, and empty transposition
// tables (cleared after the board tables here; no table depends on another's clearing).
void initTables() {
    initBoardTables();
    clearHashTables();
}

void restartAnalysis() { finished = false; }

void analyzePosition() {
    if (finished && finishedKey == analysisKey()) return;
    const std::uint64_t key = analysisKey();
    generateMoves(attacked(kingpos[onmove], onmove), onmove, 0);
    rootMoves = movenum[0];
    beginSearch();
    // Nothing to analyse without a legal move.
    if (rootMoves > 0) {
        pondering = 0;
        busy = Busy::ANALYSING;
        SearchLimits limits;  // no clock: only a line, the depth limit or a mate ends it
        limits.depth = ANALYSIS_DEPTH;
        limits.multiPV = multipv;
        // A line stops the analysis only when the position changes: the cut-short iteration's
        // line would be of the position before.
        limits.reportAborted = false;
        limits.pollBeforeReport = true;
        iterate(limits);
        busy = Busy::IDLE;
        if (sabort) return;  // stopped by a line, which waits for the loop
    }
    finishedTime = getTime() - starttime;
    finished = true;
    finishedKey = key;
}

// "stat01: TIME NODES PLY MOVESLEFT TOTALMOVES MOVE": centiseconds, nodes, the iteration, the
// root moves still to search in it and their total, and the one being searched.
void reportStatus() {
    bool running = busy == Busy::ANALYSING;
    std::uint64_t elapsed = running ? getTime() - starttime : finishedTime;
    int done = running ? rootmovenumber : rootMoves;
    int left = rootMoves - done > 0 ? rootMoves - done : 0;
    std::printf("stat01: %" PRIu64 " %" PRIu64 " %d %d %d", elapsed / 10, nodes + qnodes, iter, left, rootMoves);
    if (running && rootmove) {
        char text[6];
        moveText(rootmove, text);
        std::printf(" %s", text);
    }
    std::printf("\n");
}

}  // namespace mirefold
