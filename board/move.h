// The move word and making / taking back moves.
#pragma once
#include "board/bitboard.h"

namespace mirefold {

// Move word (22 bits):
//   bits 0-5 from | 6-11 to | 12-14 promotion piece | 15-17 moving piece | 18 mover's colour | 19-21 captured piece
// Captured code 4 marks en passant; castling is a two-file king move.
inline constexpr int moveFrom(int m) { return m & 63; }
inline constexpr int moveTo(int m) { return (m >> 6) & 63; }
inline constexpr int moveProm(int m) { return (m >> 12) & 7; }
inline constexpr int movePiece(int m) { return (m >> 15) & 7; }
inline constexpr int moveColor(int m) { return (m >> 18) & 1; }
inline constexpr int moveCapt(int m) { return (m >> 19) & 7; }

// Undo stack entry: bits 0-16 count | 17-26 flags | 27-41 mat + 0x4000 | 42-63 move word
extern std::uint64_t mstack[2048];
// Position key of each ply on the current line of play.
extern std::uint64_t hstack[2048];

// The fifty-move counter stops growing at the largest value the undo stack keeps.
inline constexpr int MAXFIFTY = 127;

// `count` one half-move on: ply number + 1 and fifty-move counter + 1, the counter stopping at MAXFIFTY.
inline int countAfterMove(int cnt) { return cnt + ((cnt >> 10) < MAXFIFTY ? 0x401 : 1); }

void move(int m, int c);
// move() on the placement, kingpos and flags only, for perft: the key, the counters and the
// material stay as they are. Playing m again takes it back but for flags, which the caller restores.
void movePlacement(int m, int c);
void doMove(int m, int c);
void undoMove(int m, int c);

}  // namespace mirefold
