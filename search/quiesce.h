// Quiescence search over captures and promotions.
#pragma once
#include <cstdint>
#include "board/bitboard.h"

namespace mirefold {

extern std::uint64_t qnodes;

int quiesce(Bitboard ch, int c, int ply, int alpha, int beta);

}  // namespace mirefold
