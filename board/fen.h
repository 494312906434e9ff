// Setting up a position from FEN.
#pragma once

namespace mirefold {

inline constexpr char sfen[] = "rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The highest ply a set-up position may start at: the search needs 64 free stack slots above it.
inline constexpr int MAXSETUPPLY = 1024 - 64;

// Validates the FEN and, only if it is acceptable, replaces the current position by it.
// Returns true when the position was set up, false (position untouched) when rejected.
bool _parse_fen(const char* fen);

}  // namespace mirefold
