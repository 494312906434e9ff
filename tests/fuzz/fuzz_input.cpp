// Arbitrary bytes as input lines: the command interpreter, then the move reader, as the main
// loop hands them over (lines of at most 254 bytes, a last line without its end).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/bitboard.h"
#include "book/book.h"
#include "fuzz_lines.h"
#include "invariants.h"
#include "protocol/analyze.h"
#include "protocol/xboard.h"
#include "game/record.h"
#include "protocol/xboard.h"
#include "game/notation.h"

using namespace mirefold;

namespace {
const char* const NO_BOOK = "/nonexistent/mirebook.pgn";

// A new game as _readbook leaves it when there is no book, set up directly: no line here
// loads a book, so the book tables stay empty after the first _readbook, and walking them again
// for every input and every "new" would take much of the time (fuzz-book covers the loader).
void newGame() {
    _parse_fen(sfen);
    engine = 1;
    sd = 32;
}
}  // namespace

// In place of clearHashTables and initBoardTables (the link wraps them, see CMakeLists.txt).
// Nothing here reads the transposition tables, so there is nothing to clear. The board tables
// are filled once; a refill gives the same tables except for the hash keys, which continue the
// generator's sequence. What matters here is only that every key changes, so that a position
// key left over from the old keys fails the check: later calls step each key through an odd
// multiplier (a bijection, so no two keys can become equal) instead of running the
// generator's 8192 draws, which took most of the time of inputs with many "new" lines.
extern "C" void __real__ZN8mirefold15initBoardTablesEv();
extern "C" void __wrap__ZN8mirefold15clearHashTablesEv() {}
extern "C" void __wrap__ZN8mirefold15initBoardTablesEv() {
    static bool filled = false;
    if (filled) {
        for (std::uint64_t& key : hashxor) key = key * 0x9E3779B97F4A7C15u + 1;
        return;
    }
    __real__ZN8mirefold15initBoardTablesEv();
    filled = true;
}

// In place of resizeTables (the link wraps it, see CMakeLists.txt): the tables stay as they
// are, so that a size set by the input costs no allocation and clearing per input.
extern "C" bool __wrap__ZN8mirefold12resizeTablesEm(std::size_t) { return true; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = false;
    if (!ready) {
        initTables();
        _readbook(NO_BOOK);
        ready = true;
    }
    analyze = 0;
    newGame();
    std::size_t pos = 0;
    while (pos < size) {
        char line[256];
        test::nextLine(data, size, &pos, line, 254);
        int r = protV2(line);
        if (r == CMD_NONE) {
            int m;
            parseMoveNExec(line, onmove, &m);
        } else if (r == CMD_NEW) {
            newGame();
        } else if (r == CMD_REMOVE && (count & 0x3FF) - setupply >= 2) {
            undo();
            undo();
        } else if (r == CMD_QUIT) {
            break;
        }
        test::requireInvariants("an input line");
        if ((count & 0x3FF) < setupply || (count & 0x3FF) > MAXGAMEPLY) std::abort();
    }
    return 0;
}
