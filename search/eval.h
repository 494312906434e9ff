// Static evaluation (material excluded: callers add `mat` from the mover's side).
#pragma once
#include <cstdint>

namespace mirefold {

extern std::uint64_t eval1;  // evaluations of whole positions in the current search

// Score of colour c's pieces; adds c's piece weight to *weight (raised to 2 if it ends at 0 or 1).
int evalc(int c, int* weight);
// White's score minus black's (negated for c = 1), king activity included; counts in eval1.
int eval(int c);

}  // namespace mirefold
