// Shared helpers for the unit tests.
#pragma once
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"

namespace mirefold::test {

// Fills the board tables once per test binary (hash keys included, so they match a fresh start-up).
inline void ensureTables() {
    static bool done = false;
    if (!done) {
        initBoardTables();
        done = true;
    }
}

// Sets up a FEN after making sure the tables exist; returns whether it was accepted.
inline bool setFen(const char* fen) {
    ensureTables();
    return _parse_fen(fen);
}

// The whole position state, to compare before and after something that must leave it alone.
struct BoardState {
    Bitboard pieces[8], colours[2];
    int kings[2], material, fl, cnt, side;
    std::uint64_t hash;
    static BoardState now() {
        BoardState s;
        std::memcpy(s.pieces, pieceb, sizeof pieceb);
        std::memcpy(s.colours, colorb, sizeof colorb);
        s.kings[0] = kingpos[0];
        s.kings[1] = kingpos[1];
        s.material = mat;
        s.fl = flags;
        s.cnt = count;
        s.side = onmove;
        s.hash = hashb;
        return s;
    }
    bool operator==(const BoardState& o) const {
        return std::memcmp(pieces, o.pieces, sizeof pieces) == 0 && std::memcmp(colours, o.colours, sizeof colours) == 0 &&
               kings[0] == o.kings[0] && kings[1] == o.kings[1] && material == o.material && fl == o.fl &&
               cnt == o.cnt && side == o.side && hash == o.hash;
    }
};

}  // namespace mirefold::test
