// Input without read-ahead, the poll during a search, pondering, and the clock.
#include "protocol/ponder.h"

#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "board/move.h"
#include "protocol/analyze.h"
#include "protocol/commands.h"
#include "protocol/game.h"
#include "protocol/loop.h"
#include "protocol/notation.h"
#include "search/driver.h"
#include "search/search.h"

namespace mirefold {

int pon = 0;

// Byte by byte from the descriptor, so that whatever follows the line stays visible to select.
int readLine(char* buf) {
    int n = 0;
    while (n < 254) {
        char ch;
        ssize_t r = read(0, &ch, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        buf[n++] = ch;
        if (ch == '\n') break;
    }
    buf[n] = 0;
    return n > 0 ? n : -1;
}

int bioskey() {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(0, &set);
    timeval zero = {0, 0};
    return select(1, &set, nullptr, nullptr, &zero) > 0 && FD_ISSET(0, &set);
}

int inputPondering() {
    if (!pondering) return 1;
    if (readLine(irbuf) < 0) {
        // End of input ends the game as "quit" does, once the search has unwound.
        std::strcpy(irbuf, "quit\n");
        pondering = 0;
        return 1;
    }
    int a = protV2(irbuf);
    if (!ponder || a != CMD_DONE || engine != onmove) pondering = 0;
    if (a != CMD_NONE) {
        if (a == CMD_DONE) irbuf[0] = 0;
        return pondering ? 0 : 1;
    }
    if (parseMove(irbuf, moveColor(pon), pon) > 0) {
        // Ponder hit: the running search becomes the engine's own search.
        irbuf[0] = 0;
        pon = 0;
        return 0;
    }
    return 1;
}

namespace {

// The line in irbuf, or "quit" at the end of input.
void readWaitingLine() {
    if (readLine(irbuf) < 0) std::strcpy(irbuf, "quit\n");
}

// During the engine's own search: a line that ends its turn stops it and nothing is played;
// "?" stops it and the best move so far is played; other commands are carried out and the
// search goes on; anything else (a move, an unknown line) stops it, the move is played and
// the line is read afterwards.
int inputSearching() {
    readWaitingLine();
    switch (commandKind(irbuf)) {
    case KIND_POSITION:
    case KIND_ENDTURN:
    case KIND_LEAVE: turnended = 1; return 1;
    case KIND_MOVENOW: irbuf[0] = 0; return 1;
    case -1: return 1;
    default:
        protV2(irbuf);
        irbuf[0] = 0;
        return 0;
    }
}

// During an analysis: moves and the lines that change the position or leave the mode stop it
// and wait in irbuf for the main loop; everything else is carried out and the analysis goes on.
int inputAnalyzing() {
    readWaitingLine();
    switch (commandKind(irbuf)) {
    case KIND_POSITION:
    case KIND_LEAVE:
    case -1: return 1;
    case KIND_MOVENOW: irbuf[0] = 0; return 0;
    default:
        protV2(irbuf);
        irbuf[0] = 0;
        return 0;
    }
}

}  // namespace

int xboardLineWaiting() {
    if (analyze) return inputAnalyzing();
    return pondering ? inputPondering() : inputSearching();
}

int doponder(int side) {
    // A reply that fills the record ends the game there: nothing to think about after it.
    if ((count & 0x3FF) >= MAXGAMEPLY - 1) return -1;
    pon = retPVMove(side, 1);
    if (!pon) return -1;
    pondering = 1;
    if (execMove(pon)) {
        // The reply would leave the engine without a move: nothing to ponder on.
        pondering = 0;
        undo();
        pon = 0;
        return -1;
    }
    return 0;
}

std::uint64_t (*clockSource)() = wallClock;

std::uint64_t getTime() { return clockSource(); }

std::uint64_t wallClock() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return std::uint64_t(tv.tv_sec) * 1000 + std::uint64_t(tv.tv_usec) / 1000;
}

}  // namespace mirefold
