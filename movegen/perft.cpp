// Counting the leaves of the legal move tree, for the perft tool and the tests.
#include "movegen/movegen.h"

namespace mirefold {

// Leaves are counted in bulk one ply above them, without writing their moves.
std::uint64_t perft(int depth, int c, int ply) {
    Bitboard ch = attacked(kingpos[c], c);
    if (depth == 1) return std::uint64_t(countMoves(ch, c));
    generateMoves(ch, c, ply);
    int n = movenum[ply];
    std::uint64_t total = 0;
    for (int i = 0; i < n; i++) {
        int m = movelist[ply][i];
        int fl = flags;
        movePlacement(m, c);
        total += perft(depth - 1, c ^ 1, ply + 1);
        movePlacement(m, c);
        flags = fl;
    }
    return total;
}

}  // namespace mirefold
