// Shared helpers for the unit tests.
#pragma once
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

}  // namespace mirefold::test
