// Analyze mode of the analysis edition.
#pragma once

namespace mirefold {

extern int analyze;  // 1 while analyze mode is on

// The table set-up routine: bit tables, new hash keys, cleared transposition tables,
// attack and pawn tables, mobility tables.
void initTables();

// Analyses the position on the board, printing thinking lines, until a line that changes the
// position or leaves the mode arrives (it is kept for the loop) or the analysis has nothing more
// to do (depth limit, a mate found, no legal move). Plays nothing. A position analysed to the
// end is not analysed again until it changes.
void analyzePosition();
// The next analyzePosition analyses the position even if it has been analysed before.
void restartAnalysis();
// The answer to "." in analyze mode: "stat01: ..." of the running (or last) analysis.
void reportStatus();

}  // namespace mirefold
