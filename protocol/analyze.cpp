// Analyze mode of the analysis edition, and the table set-up routine both editions run.
#include "protocol/analyze.h"

#include <cstdint>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "movegen/movegen.h"
#include "protocol/game.h"
#include "protocol/loop.h"
#include "search/driver.h"
#include "search/search.h"
#include "search/tt.h"

namespace mirefold {

int analyze = 0;

namespace {

// The position the last analysis finished on (its key and ply), so that it is not repeated.
std::uint64_t finishedKey = 0;
bool finished = false;

std::uint64_t analysisKey() { return positionKey(onmove) ^ std::uint64_t(count); }

}  // namespace

// Runs at start-up and again on "new" in analyze mode. The second run gives the same tables
// except for the hash keys, which continue the generator's sequence, and empty transposition
// tables (cleared after the board tables here; no table depends on another's clearing).
void initTables() {
    initBoardTables();
    clearHashTables();
    irbuf[0] = 0;
}

void restartAnalysis() { finished = false; }

void analyzePosition() {
    if (finished && finishedKey == analysisKey()) return;
    const std::uint64_t key = analysisKey();
    generateMoves(attacked(kingpos[onmove], onmove), onmove, 0);
    // Nothing to analyse without a legal move, or in a record without room for a search.
    if (movenum[0] > 0 && (count & 0x3FF) < MAXGAMEPLY) {
        beginSearch();
        pondering = 0;
        SearchLimits limits;  // no clock: only a line, the depth limit or a mate ends it
        limits.depth = sd;
        // A line stops the analysis only when the position changes: the cut-short iteration's
        // line would be of the position before.
        limits.reportAborted = false;
        limits.pollBeforeReport = true;
        iterate(limits);
        if (sabort) return;  // stopped by a line, which waits in irbuf
    }
    finished = true;
    finishedKey = key;
}

}  // namespace mirefold
