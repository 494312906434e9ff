// Analyze mode of the analysis edition.
#pragma once

namespace mirefold {

extern int analyze;  // 1 while analyze mode is on

// The table set-up routine: bit tables, new hash keys, cleared transposition tables,
// attack and pawn tables, mobility tables, empty irbuf.
void initTables();

// Analyses the position on the board, printing thinking lines, until a line that changes the
// position or leaves the mode arrives (it is kept in irbuf) or the analysis has nothing more
// to do (depth limit, a mate found, no legal move). Plays nothing. A position analysed to the
// end is not analysed again until it changes.
void analyzePosition();
// The next analyzePosition analyses the position even if it has been analysed before.
void restartAnalysis();

}  // namespace mirefold
