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
int incms = 0;
int stime = 0;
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
        std::printf("feature setboard=1 myname=\"Mirefold 5.3.0 ZQ\" colors=0 analyze=1 reuse=0 setboard=1 ping=1 done=1\n");
    else
        std::printf("feature setboard=1 myname=\"Mirefold 5.3.0\" colors=0 analyze=0 ping=1 done=1\n");
    return CMD_DONE;
}

// Reads a time in seconds with up to three decimals ("0.3", "12", "1.25") into milliseconds;
// false when the text does not begin with a number. Negative times count as 0.
bool readMillis(const char** s, int* ms) {
    const char* p = *s;
    while (*p == ' ') ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if ((*p < '0' || *p > '9') && !(*p == '.' && p[1] >= '0' && p[1] <= '9')) return false;
    long long whole = 0, frac = 0;
    for (; *p >= '0' && *p <= '9'; ++p) whole = whole < 100000000 ? whole * 10 + (*p - '0') : whole;
    if (*p == '.') {
        int digits = 0;
        for (++p; *p >= '0' && *p <= '9'; ++p)
            if (digits < 3) frac = frac * 10 + (*p - '0'), ++digits;
        for (; digits < 3; ++digits) frac *= 10;
    }
    long long v = whole * 1000 + frac;
    if (negative) v = 0;
    *ms = v > INT_MAX ? INT_MAX : int(v);
    *s = p;
    return true;
}

int cmdQuit(char*) { return CMD_QUIT; }

// In analyze mode "new" starts no game: it rebuilds the tables, empties the transposition
// tables and sets up the initial position, to be analysed next.
int cmdNew(char*) {
    if (!analyze) return CMD_NEW;
    if (pondering) return CMD_DEFER;  // the search still uses the keys
    initTables();
    _parse_fen(sfen);
    book = 0;
    return CMD_DONE;
}

int cmdRemove(char*) { return CMD_REMOVE; }

// Also "result": the game is over, so the engine waits in force mode.
int cmdForce(char*) {
    engine = -1;
    return CMD_DONE;
}

// While pondering the expected reply is on the board, so the side really to move is the other one.
int cmdGo(char*) {
    engine = pondering ? onmove ^ 1 : onmove;
    return CMD_DONE;
}

// A rejected position leaves the game as it was; the message names the FEN as received.
int cmdSetboard(char* line) {
    if (pondering) return CMD_DEFER;
    const char* fen = argument(line, 9);
    if (_parse_fen(fen)) {
        book = 0;  // a set-up position is never in the book
        return CMD_DONE;
    }
    std::size_t n = std::strcspn(fen, "\r\n");
    std::printf("tellusererror Illegal position: %.*s\n", int(n), fen);
    return CMD_DONE;
}

int cmdAnalyze(char*) {
    if (pondering) return CMD_DEFER;  // the expected reply is still on the board
    restartAnalysis();
    analyze = 1;
    book = 0;
    sd = 86;
    engine = onmove;
    return CMD_DONE;
}

int cmdExit(char*) {
    analyze = 0;
    engine = -1;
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

// "level MPS BASE INC", BASE in minutes or as m:ss, INC in seconds with decimals (a negative
// one counts as 0). The fields are read in turn; the reading stops at one that is malformed.
// A game clock replaces a fixed time per move.
int cmdLevel(char* line) {
    const char* s = argument(line, 6);
    if (!readInt(&s, &mps)) return CMD_DONE;
    stime = 0;
    int minutes, seconds;
    if (!readInt(&s, &minutes)) return CMD_DONE;
    base = minutes;  // stored only: the engine's clock comes with "time"
    if (*s == ':' && !(s[1] >= '0' && s[1] <= '9' && (++s, readInt(&s, &seconds)))) return CMD_DONE;
    readMillis(&s, &incms);
    return CMD_DONE;
}

// "st N": N seconds for every move, in place of the game clock.
int cmdSt(char* line) {
    const char* s = argument(line, 3);
    int ms;
    if (readMillis(&s, &ms)) stime = ms;
    return CMD_DONE;
}

// Everything received before has been carried out when this is read, in the order received.
int cmdPing(char* line) {
    const char* s = argument(line, 5);
    std::size_t n = std::strcspn(s, "\r\n");
    std::printf("pong %.*s\n", int(n), s);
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
    CommandKind kind;
};

constexpr CommandKind H = KIND_HARMLESS;

// The first entry whose leading characters the line shares wins, so the order matters.
constexpr Command commands[] = {
    {"xboard", 6, false, cmdXboard, H},
    {"quit", 4, false, cmdQuit, KIND_LEAVE},
    {"new", 3, false, cmdNew, KIND_POSITION},
    {"remove", 6, false, cmdRemove, KIND_POSITION},
    {"force", 5, false, cmdForce, KIND_ENDTURN},
    {"go", 2, false, cmdGo, H},
    {"setboard", 8, false, cmdSetboard, KIND_POSITION},
    {"analyze", 7, true, cmdAnalyze, KIND_ENDTURN},
    {".", 1, true, cmdIgnore, KIND_STATUS},
    {"exit", 4, true, cmdExit, KIND_LEAVE},
    {"undo", 4, false, cmdUndo, KIND_POSITION},
    {"easy", 4, false, cmdEasy, H},
    {"hard", 4, false, cmdHard, H},
    {"sd", 2, false, cmdSd, H},
    {"time", 4, false, cmdTime, H},
    {"level", 4, false, cmdLevel, H},
    {"post", 4, false, cmdPost, H},
    {"nopost", 6, false, cmdNopost, H},
    {"result", 6, false, cmdForce, KIND_ENDTURN},
    {"otim", 4, false, cmdIgnore, H},
    {"draw", 4, false, cmdIgnore, H},
    {"st", 2, false, cmdSt, H},
    {"bk", 2, false, cmdIgnore, H},
    {"hint", 4, false, cmdIgnore, H},
    {"computer", 8, false, cmdIgnore, H},
    {"protover", 8, false, cmdIgnore, H},
    {"accepted", 8, false, cmdIgnore, H},
    {"rejected", 8, false, cmdIgnore, H},
    {"random", 6, false, cmdIgnore, H},
    {"rating", 6, false, cmdIgnore, H},
    {"name", 4, false, cmdIgnore, H},
    {"ping", 4, false, cmdPing, H},
    {"?", 1, false, cmdIgnore, KIND_MOVENOW},
};

const Command* findCommand(const char* line) {
    for (const Command& c : commands) {
        if (c.analysisOnly && !analysisEdition) continue;
        if (std::strncmp(line, c.word, c.compared) == 0) return &c;
    }
    return nullptr;
}

}  // namespace

int protV2(char* line) {
    const Command* c = findCommand(line);
    return c ? c->action(line) : CMD_NONE;
}

int commandKind(const char* line) {
    const Command* c = findCommand(line);
    return c ? c->kind : -1;
}

}  // namespace mirefold
