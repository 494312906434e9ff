// Iterative deepening, time control and search output.
#pragma once

namespace mirefold {

// One engine decision: book move or iterative deepening, announcement, execMove.
// sd = depth limit in plies, tm = remaining clock in centiseconds.
int calc(int sd, int tm);

}  // namespace mirefold
