// The xboard main loop, and the poll that reads the lines arriving while the engine is busy.
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/move.h"
#include "book/book.h"
#include "game/notation.h"
#include "game/record.h"
#include "io/input.h"
#include "protocol/analyze.h"
#include "protocol/options.h"
#include "protocol/xboard.h"
#include "search/driver.h"
#include "search/search.h"

namespace mirefold {

int engine = 1;
int ponder = 0;
int sd = 32;
int ttime = 30000;
int base = 5;
int basecs = 30000;

namespace {

// Lines read while the engine was busy, to be carried out once it is not, oldest first.
LineQueue kept;

// Room for a line of the xboard side and its terminating zero.
constexpr std::size_t LINEROOM = XBOARD_LINE + 1;

// The engine may think on the opponent's time: its last move left the game going, or the
// last line was carried out ("new" and "remove" excepted: a new position waits for a line).
// A line that was no legal move changes nothing.
bool mayPonder = false;

// A line too long for the xboard side is never carried out, not even in part.
void rejectLongLine(const char* start) {
    std::printf("Error (line too long): %.40s...\n", start);
}

// The next line from standard input into line; false when none is to be carried out (a line
// too long, reported). The end of input reads as "quit".
bool readInputLine(char* line) {
    switch (readLine(line, LINEROOM)) {
    case LineRead::LINE: return true;
    case LineRead::TOO_LONG: rejectLongLine(line); return false;
    case LineRead::END: std::strcpy(line, "quit\n"); return true;
    }
    return false;
}

}  // namespace

void keepLine(const char* line) {
    if (std::strlen(line) >= LINEROOM)
        rejectLongLine(line);
    else
        kept.push(line);
}

int input() {
    char line[LINEROOM];
    if (!kept.pop(line, sizeof line) && !readInputLine(line)) return CMD_NONE;
    int r = protV2(line);
    if (r != CMD_NONE) return r;
    int m;
    return parseMoveNExec(line, onmove, &m);
}

int xboardPoll() {
    while (lineWaiting()) {
        if (!kept.hasRoom(LINEROOM)) return 0;  // the rest waits in the input until the search ends
        char line[LINEROOM];
        if (!readInputLine(line)) continue;
        if (busy == Busy::PONDERING && !isCommand(line) && parseMove(line, moveColor(pon), pon) > 0) {
            if (ponderHit()) return 1;
            continue;
        }
        switch (actWhile(line, busy)) {
        case Act::NOW: protV2(line); break;
        case Act::AFTER_MOVE: kept.push(line); break;
        case Act::STOP:
            kept.push(line);
            stopSearch(false);
            return 1;
        case Act::MOVE_NOW:
            if (line[0] != '?') kept.push(line);
            stopSearch(true);
            return 1;
        }
    }
    return 0;
}

int mainLoop() {
    for (;;) {
        int r;
        if (analyze) {
            // Analyse until a line arrives that changes the position, then carry it out;
            // an analysis that has finished waits for the next line.
            analyzePosition();
            r = input();
        } else if (engine == onmove) {
            // Without a move played (or with the game over) the next line decides.
            r = calc(sd, ttime);
            if (r != GAME_ON) r = input();
        } else if (mayPonder && ponder && engine != -1 && !book && kept.empty() && doponder(onmove) == 0) {
            continue;  // the next pass runs the ponder search
        } else {
            r = input();
        }

        if (r > 0) engine = -1;  // a move read from the input ended the game
        if (r != CMD_NONE) mayPonder = r == GAME_ON;
        switch (r) {
        case CMD_QUIT: return 0;
        case CMD_NEW:
            if (!bookReadable()) std::printf("tellusererror BookFile: cannot read %s; no book is used\n", bookfile);
            _readbook(bookReadable() ? bookPath() : nullptr);
            bookChanged = false;
            engine = 1;
            sd = 32;
            break;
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
