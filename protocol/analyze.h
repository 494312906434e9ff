// Analyze mode of the analysis edition.
#pragma once

namespace mirefold {

extern int analyze;  // 1 while analyze mode is on

// The table set-up routine: bit tables, new hash keys, cleared transposition tables,
// attack and pawn tables, mobility tables, empty irbuf.
void initTables();

}  // namespace mirefold
