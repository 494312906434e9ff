// Legality of a move word that was not generated in the current position (a move-table move).
#pragma once
#include "board/bitboard.h"

namespace mirefold {

// True when m is exactly a word the generator lists for c here (ch = pieces checking c).
// The intricate cases (in check, en passant, castling) compare against the generated list
// of row `ply`, which is then overwritten.
bool isLegalMove(int m, int c, Bitboard ch, int ply);

}  // namespace mirefold
