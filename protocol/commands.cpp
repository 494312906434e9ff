// The xboard protocol-2 command interpreter: a fixed chain of prefix comparisons.
#include "protocol/commands.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "book/book.h"
#include "board/bitboard.h"
#include "protocol/analyze.h"
#include "protocol/game.h"
#include "protocol/loop.h"
#include "search/search.h"

namespace mirefold {

int mps = 0;
int inc = 0;
int post = 1;

namespace {

// Reads one "%d" number from *s; false (and *s unchanged) when none is there.
bool readInt(const char** s, int* value) {
    char* end;
    long v = std::strtol(*s, &end, 10);
    if (end == *s) return false;
    *value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
    *s = end;
    return true;
}

// The text at a fixed offset after the command word; empty when the line is shorter.
const char* argument(const char* line, std::size_t offset) {
    return std::strlen(line) >= offset ? line + offset : "";
}

// A number at a fixed offset; the setting keeps its value when there is none.
void readSetting(const char* line, std::size_t offset, int* setting) {
    const char* s = argument(line, offset);
    readInt(&s, setting);
}

int cmdXboard(char*) {
    if (analysisEdition)
        std::printf("feature setboard=1 myname=\"Mirefold 5.3.0 ZQ\" colors=0 analyze=1 reuse=0 setboard=1 done=1\n");
    else
        std::printf("feature setboard=1 myname=\"Mirefold 5.3.0\" colors=0 analyze=0 done=1\n");
    return CMD_DONE;
}

int cmdQuit(char*) { return CMD_QUIT; }

// In analyze mode "new" starts no game: it rebuilds the tables and empties the transposition tables.
int cmdNew(char*) {
    if (!analyze) return CMD_NEW;
    if (pondering) return CMD_DEFER;  // the search still uses the keys
    initTables();
    // The placement key follows the new keys, so it keeps agreeing with the board.
    hashb = placementHash();
    return CMD_DONE;
}

int cmdRemove(char*) { return CMD_REMOVE; }

int cmdForce(char*) {
    engine = -1;
    return CMD_DONE;
}

// While pondering the expected reply is on the board, so the side really to move is the other one.
int cmdGo(char*) {
    engine = pondering ? onmove ^ 1 : onmove;
    return CMD_DONE;
}

// A rejected position leaves the game as it was.
int cmdSetboard(char* line) {
    if (pondering) return CMD_DEFER;
    if (_parse_fen(argument(line, 9))) {
        book = 0;  // a set-up position is never in the book
        return CMD_DONE;
    }
    std::printf("tellusererror Illegal position\n");
    return CMD_DONE;
}

int cmdAnalyze(char*) {
    analyze = 1;
    book = 0;
    sd = 86;
    engine = onmove;
    return CMD_DONE;
}

int cmdExit(char*) {
    analyze = 0;
    return CMD_DONE;
}

int cmdUndo(char*) {
    if (pondering) return CMD_DEFER;
    undo();
    return CMD_DONE;
}

int cmdEasy(char*) {
    ponder = 0;
    return CMD_DONE;
}

int cmdHard(char*) {
    ponder = 1;
    return CMD_DONE;
}

int cmdSd(char* line) {
    readSetting(line, 3, &sd);
    return CMD_DONE;
}

int cmdTime(char* line) {
    readSetting(line, 5, &ttime);
    return CMD_DONE;
}

// "%d %d %d" into mps, base, inc: the reading stops at the first field that is no number.
int cmdLevel(char* line) {
    const char* s = argument(line, 6);
    if (readInt(&s, &mps) && readInt(&s, &base)) readInt(&s, &inc);
    return CMD_DONE;
}

int cmdPost(char*) {
    post = 1;
    return CMD_DONE;
}

int cmdNopost(char*) {
    post = 0;
    return CMD_DONE;
}

int cmdIgnore(char*) { return CMD_DONE; }

struct Command {
    const char* word;
    std::size_t compared;  // leading characters that must match
    bool analysisOnly;
    int (*action)(char* line);
};

// The first entry whose leading characters the line shares wins, so the order matters.
constexpr Command commands[] = {
    {"xboard", 6, false, cmdXboard},   {"quit", 4, false, cmdQuit},
    {"new", 3, false, cmdNew},         {"remove", 6, false, cmdRemove},
    {"force", 5, false, cmdForce},     {"go", 2, false, cmdGo},
    {"setboard", 8, false, cmdSetboard},
    {"analyze", 7, true, cmdAnalyze},  {".", 1, true, cmdIgnore},
    {"exit", 4, true, cmdExit},
    {"undo", 4, false, cmdUndo},       {"easy", 4, false, cmdEasy},
    {"hard", 4, false, cmdHard},       {"sd", 2, false, cmdSd},
    {"time", 4, false, cmdTime},       {"level", 4, false, cmdLevel},
    {"post", 4, false, cmdPost},       {"nopost", 6, false, cmdNopost},
    {"result", 6, false, cmdIgnore},   {"otim", 4, false, cmdIgnore},
    {"draw", 4, false, cmdIgnore},     {"st", 2, false, cmdIgnore},
    {"bk", 2, false, cmdIgnore},       {"hint", 4, false, cmdIgnore},
    {"computer", 8, false, cmdIgnore}, {"protover", 8, false, cmdIgnore},
    {"accepted", 8, false, cmdIgnore}, {"random", 6, false, cmdIgnore},
    {"rating", 6, false, cmdIgnore},   {"name", 4, false, cmdIgnore},
};

}  // namespace

int protV2(char* line) {
    for (const Command& c : commands) {
        if (c.analysisOnly && !analysisEdition) continue;
        if (std::strncmp(line, c.word, c.compared) == 0) return c.action(line);
    }
    return CMD_NONE;
}

}  // namespace mirefold
