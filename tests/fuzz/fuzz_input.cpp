// Arbitrary bytes as input lines: the command interpreter, then the move reader, as the main
// loop hands them over (lines of at most 254 bytes, a last line without its end).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "book/book.h"
#include "invariants.h"
#include "protocol/analyze.h"
#include "protocol/commands.h"
#include "protocol/game.h"
#include "protocol/loop.h"
#include "protocol/notation.h"

using namespace mirefold;

namespace {
const char* const NO_BOOK = "/nonexistent/mirebook.pgn";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = false;
    if (!ready) {
        initTables();
        ready = true;
    }
    analyze = 0;
    _readbook(NO_BOOK);
    std::size_t pos = 0;
    while (pos < size) {
        char line[256];
        std::size_t n = 0;
        while (pos < size && n < 254) {
            char ch = char(data[pos++]);
            line[n++] = ch;
            if (ch == '\n') break;
        }
        line[n] = '\0';
        int r = protV2(line);
        if (r == CMD_NONE) {
            int m;
            parseMoveNExec(line, onmove, &m);
        } else if (r == CMD_NEW) {
            _readbook(NO_BOOK);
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
