// Principal-variation search.
#pragma once
#include <cstdint>
#include "board/bitboard.h"

namespace mirefold {

extern std::uint64_t nodes;
extern int sabort;
extern int noabort;
extern std::uint64_t starttime;  // milliseconds
extern std::uint64_t searchtime, maxtime;
extern int pondering;
extern int pv[64][64];
extern int pvlength[64];
extern int iter;
extern int value[64];
// 1 (the default): the search polls standard input; the bench sets 0 so that nothing it is
// given on standard input can end a search.
extern int pollinput;
// The search stops once this many nodes are counted (NO_LIMIT: never).
extern std::uint64_t nodelimit;
// With rootfiltern above 0 the root searches only the moves rootfilter[0..rootfiltern-1]
// (which must hold a legal move); 0, the default: every move.
extern int rootfilter[256];
extern int rootfiltern;
// Most lines a MultiPV search reports.
inline constexpr int MAXMULTIPV = 8;
// Root moves left out of the search (the lines a MultiPV iteration has already chosen);
// rootexcludedn 0, the default: none.
extern int rootexcluded[MAXMULTIPV];
extern int rootexcludedn;
// The root move being searched and its number in the current iteration (1, 2, ...), for
// status reports.
extern int rootmove, rootmovenumber;

inline constexpr int nullvar[7] = {13, 43, 149, 519, 1809, 6311, 22027};

// Plies the null move takes off depth d when the node's estimate exceeds beta by margin.
int nullReduction(int d, int margin);

int search(Bitboard ch, int c, int d, int ply, int alpha, int beta, int pvflag, int nullok);
// Between holdAborts and releaseAborts (the driver's first iteration, which always runs to its
// end) the node limit, the clock and a line that stops the search do not cut it short; the
// first stopping line ends the polls of the input. releaseAborts then sets sabort when any of
// them asked for it.
void holdAborts();
void releaseAborts();
// pv[0][n] if it is a legal move of c now, else 0 (regenerates movelist[0]).
int retPVMove(int c, int n);

}  // namespace mirefold
