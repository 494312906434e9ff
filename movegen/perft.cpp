// Counting the leaves of the legal move tree, for the perft tool and the tests.
#include "movegen/movegen.h"

namespace mirefold {

// Leaves are counted in bulk one ply above them: the size of the legal move list.
std::uint64_t perft(int depth, int c, int ply) {
    generateMoves(attacked(kingpos[c], c), c, ply);
    int n = movenum[ply];
    if (depth == 1) return std::uint64_t(n);
    std::uint64_t total = 0;
    for (int i = 0; i < n; i++) {
        int m = movelist[ply][i];
        doMove(m, c);
        total += perft(depth - 1, c ^ 1, ply + 1);
        undoMove(m, c);
    }
    return total;
}

}  // namespace mirefold
