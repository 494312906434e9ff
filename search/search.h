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
// While 0 the search never looks at standard input (the bench); the engine sets it to 1.
extern int pollinput;

inline constexpr int nullvar[7] = {13, 43, 149, 519, 1809, 6311, 22027};

int search(Bitboard ch, int c, int d, int ply, int alpha, int beta, int pvflag, int nullok);
// pv[0][n] if it is a legal move of c now, else 0 (regenerates movelist[0]).
int retPVMove(int c, int n);

}  // namespace mirefold
