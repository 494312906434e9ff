// The game record: playing and taking back game moves, draw rules and result lines.
#pragma once
#include <cstdint>

namespace mirefold {

// Game-result codes.
inline constexpr int GAME_ON = 0, DRAW_REPETITION = 1, DRAW_FIFTY = 2, DRAW_MATERIAL = 3, STALEMATE = 4,
                     WHITE_MATED = 5, BLACK_MATED = 6;

// 1, the default: execMove prints the result line of a game that ends, and the book loader
// names unreadable book moves on standard output. The UCI front end sets 0: there the
// interface judges the game, and nothing but protocol lines may reach standard output.
extern int xboardmessages;

// Ply of the position the record was set up from; nothing below it can be taken back.
extern int setupply;

// The record holds at most this many plies, so that a search above it stays inside the stacks.
inline constexpr int MAXGAMEPLY = 1024 - 64;
// A game that fills the record ends as a draw, with the fifty-move rule's code.
inline constexpr int GAME_TOO_LONG = DRAW_FIFTY;

int execMove(int m);
void undo();
// Draw test: 0 none, 1 repetition (n earlier occurrences), 2 fifty-move rule, 3 insufficient material.
int isDraw(std::uint64_t key, int n);

}  // namespace mirefold
