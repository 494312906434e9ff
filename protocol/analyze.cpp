// Analyze mode of the analysis edition, and the table set-up routine both editions run.
#include "protocol/analyze.h"

#include "board/attacks.h"
#include "board/bitboard.h"
#include "protocol/loop.h"
#include "search/tt.h"

namespace mirefold {

int analyze = 0;

// Runs at start-up and again on "new" in analyze mode. The second run gives the same tables
// except for the hash keys, which continue the generator's sequence, and empty transposition
// tables (cleared after the board tables here; no table depends on another's clearing).
void initTables() {
    initBoardTables();
    clearHashTables();
    irbuf[0] = 0;
}

}  // namespace mirefold
