// Input without read-ahead, polling during a search, and pondering.
#pragma once
#include <cstdint>

namespace mirefold {

extern int pon;  // expected reply made on the board for pondering, 0 if none

// Reads one line (at most 254 bytes with its end) straight from descriptor 0.
// Returns its length, or -1 at end of input (or a read error) with nothing read.
int readLine(char* buf);
// Non-zero when standard input has data waiting; never blocks.
int bioskey();
// Called by the search when input is waiting during a ponder search: 1 to stop the search,
// 0 to go on. Not pondering, it returns 1 at once.
int inputPondering();
// The xboard front end's answer to a line waiting during any of its searches: the engine's
// own search, a ponder search or an analysis. 1 stops the search; a line kept for the main
// loop stays in irbuf.
int xboardLineWaiting();
// Makes the expected reply for pondering: 0 when a ponder search is to run, -1 if none.
int doponder(int side);
// Wall clock in milliseconds, read through clockSource.
std::uint64_t getTime();
// The clock getTime reads: the time of day, unless a test installs a clock of its own
// (one that advances a fixed step per reading makes the time rules deterministic).
std::uint64_t wallClock();
extern std::uint64_t (*clockSource)();

}  // namespace mirefold
