// Start-up, the command line and the main loop.
#include "protocol/loop.h"

#include <cinttypes>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "book/book.h"
#include "protocol/analyze.h"
#include "protocol/commands.h"
#include "protocol/game.h"
#include "protocol/notation.h"
#include "protocol/ponder.h"
#include "search/driver.h"
#include "search/search.h"

namespace mirefold {

int engine = -1;
int ponder = 0;
int sd = 32;
int ttime = 30000;
int base = 5;
char irbuf[256];

namespace {

// The thinking line: depth, score, centiseconds, nodes, then the principal variation.
void printThinking(int depth, int score, std::uint64_t elapsed, std::uint64_t total) {
    if (post != 1) return;
    std::printf("%2d %5d %6" PRIu64 " %9" PRIu64 "  ", depth, score, elapsed / 10, total);
    displaypv();
    std::printf("\n");
}

}  // namespace

SearchHooks hooks = {xboardLineWaiting, printThinking};

void startup() {
    // Lines are read straight from the descriptor (readLine), so nothing is read ahead.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::signal(SIGINT, SIG_IGN);
    pollinput = 1;
    initTables();
    _readbook(bookFile);
}

void applyCommandLine(int argc, char** argv) {
    if (argc < 2 || std::strncmp(argv[1], "-sd", 3) != 0) return;
    ttime = 99999999;
    if (argc > 2) {
        // As "%d" reads it; text that is no number keeps the depth limit.
        char* end;
        long v = std::strtol(argv[2], &end, 10);
        if (end != argv[2]) sd = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
    }
    if (argc > 3) {
        // A rejected position leaves the initial one; either way the engine waits for "go".
        _parse_fen(argv[3]);
        engine = -1;
    }
}

int input(int side) {
    char line[256];
    if (irbuf[0]) {
        std::strcpy(line, irbuf);
    } else if (readLine(line) < 0) {
        return CMD_QUIT;  // end of input
    }
    irbuf[0] = 0;
    int r = protV2(line);
    if (r != CMD_NONE) return r;
    int m;
    return parseMoveNExec(line, side, &m);
}

int mainLoop() {
    int r = -1;
    for (;;) {
        if (analyze) {
            // Analyse until a line arrives that changes the position, then carry it out;
            // an analysis that has finished waits for the next line.
            analyzePosition();
            r = input(onmove);
        } else {
            if (engine == onmove && (count & 0x3FF) >= MAXGAMEPLY) {
                // No room for another move (a set-up position at the last ply): the game is over.
                std::printf("1/2-1/2 {Game too long}\n");
                engine = -1;
                r = GAME_TOO_LONG;
            } else if (engine == onmove) {
                // Without a legal move calc plays nothing and returns the result, so a line is read next.
                r = calc(sd, ttime);
            } else if (r == GAME_ON && ponder && engine != -1 && !book) {
                r = doponder(onmove);
            }
            if (!ponder || book || engine == -1 || r != GAME_ON) r = input(onmove);
        }
        if (r > 0) engine = -1;  // a move read from the input ended the game

        switch (r) {
        case CMD_QUIT: return 0;
        case CMD_NEW: _readbook(bookFile); break;
        case CMD_REMOVE:
            // Both plies or none, never below the set-up position.
            if ((count & 0x3FF) - setupply >= 2) {
                undo();
                undo();
            }
            break;
        default: break;
        }
    }
}

}  // namespace mirefold
