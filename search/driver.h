// Iterative deepening, time control and search output.
#pragma once
#include <cstdint>

namespace mirefold {

// One engine decision: book move or iterative deepening, announcement, execMove.
// sd = depth limit in plies, tm = remaining clock in centiseconds.
int calc(int sd, int tm);

// Soft and hard time limits of one search, in milliseconds.
struct TimeLimits {
    std::uint64_t soft, hard;
};
// Limits for tm centiseconds left after `played` whole moves, with the "level" settings
// movesPerControl (0 or less: none) and increment (seconds). A clock of zero or below gives 0, 0.
TimeLimits allocateTime(int tm, int played, int movesPerControl, int increment);

}  // namespace mirefold
