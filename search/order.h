// Static exchange evaluation, move pickers and the killer / history tables.
#pragma once

namespace mirefold {

inline constexpr int capval[8] = {0, 9900001, 9900002, 0, 9900001, 9900002, 9900003, 9900004};

extern int killer[128];
extern int history[4096];

// Material won (or lost, negative) by the exchange that move m starts on its to-square.
int swap(int m);
// Lazy selection-sort steps: return the best entry of ml[s..mn-1], moving ml[s] into its slot.
int qpick(int* ml, int mn, int s);
int spick(int* ml, int mn, int s, int ply);
// After a move on the board: killers move down one ply, history counters are cleared.
void ageOrdering();

}  // namespace mirefold
