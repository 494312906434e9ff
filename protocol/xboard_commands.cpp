// The xboard protocol-2 commands: one table of what each command does, idle and while the
// engine is busy, recognised by a fixed chain of prefix comparisons.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "board/fen.h"
#include "book/book.h"
#include "game/notation.h"
#include "game/record.h"
#include "protocol/analyze.h"
#include "protocol/options.h"
#include "protocol/xboard.h"
#include "search/tt.h"

namespace mirefold {

int mps = 0;
int incms = 0;
int stime = 0;
int post = 1;
int protover = 0;

namespace {

// "post" or "nopost" has been received: the interface chose, whatever its protocol version.
bool postChosen = false;
// "xboard" was the last line: a protocol 2 interface sends "protover" next, an older one not.
bool afterXboard = false;

// An interface speaks from now on: protocol 1 until it says otherwise.
void interfaceSpeaks(int version) {
    protover = version;
    if (!postChosen) post = 0;
}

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

Outcome cmdXboard(char*) {
    afterXboard = true;
    if (analysisEdition)
        std::printf("feature setboard=1 myname=\"Mirefold 5.3.0 ZQ\" colors=0 analyze=1 reuse=0 setboard=1 ping=1 done=1\n");
    else
        std::printf("feature setboard=1 myname=\"Mirefold 5.3.0\" colors=0 analyze=0 ping=1 done=1\n");
    return CMD_DONE;
}

// Protocol 2 interfaces ask for thinking output with "post"; until then there is none. They
// also take the settings the engine offers, in a feature line of their own.
Outcome cmdProtover(char* line) {
    int version = 0;
    readSetting(line, 9, &version);
    if (version < 2) return CMD_DONE;
    interfaceSpeaks(version);
    std::printf("feature memory=1");
    for (int i = 0; i < optionCount; ++i) {
        const Option& o = optionTable[i];
        if (o.uciOnly) continue;
        switch (o.type) {
        case OptionType::CHECK: std::printf(" option=\"%s -check %d\"", o.name, o.byDefault); break;
        case OptionType::SPIN: std::printf(" option=\"%s -spin %d %d %d\"", o.name, o.byDefault, o.min, o.max); break;
        case OptionType::STRING: std::printf(" option=\"%s -string %s\"", o.name, optionText(o)); break;
        case OptionType::BUTTON: std::printf(" option=\"%s -button\"", o.name); break;
        }
    }
    std::printf(" done=1\n");
    return CMD_DONE;
}

// "option NAME=VALUE", or "option NAME" for a button.
Outcome cmdOption(char* line) {
    const char* s = argument(line, 7);
    std::size_t end = std::strcspn(s, "\r\n");
    std::string_view text(s, end), name = text, value;
    if (std::size_t eq = text.find('='); eq != std::string_view::npos) {
        name = text.substr(0, eq);
        value = text.substr(eq + 1);
    }
    bool known;
    const char* problem = setOption(name, value, &known);
    if (!known)
        std::printf("tellusererror Unknown option: %.*s\n", int(name.size()), name.data());
    else if (problem)
        std::printf("tellusererror %s\n", problem);
    else if (bookChanged && !analyze)
        std::printf("telluser BookFile: the book is read at the next new game\n");
    return CMD_DONE;
}

// "memory N": the tables may take N MiB in all.
Outcome cmdMemory(char* line) {
    int mib = 0;
    readSetting(line, 7, &mib);
    char value[16];
    std::snprintf(value, sizeof value, "%d", mib > 1024 ? 1024 : mib < 1 ? 1 : mib);
    bool known;
    if (const char* problem = setOption("Hash", value, &known)) std::printf("tellusererror %s\n", problem);
    return CMD_DONE;
}

Outcome cmdQuit(char*) { return CMD_QUIT; }

// In analyze mode "new" starts no game: it rebuilds the tables, empties the transposition
// tables and sets up the initial position, to be analysed next.
Outcome cmdNew(char*) {
    if (!analyze) return CMD_NEW;
    initTables();
    _parse_fen(sfen);
    book = 0;
    return CMD_DONE;
}

Outcome cmdRemove(char*) { return CMD_REMOVE; }

// Also "result": the game is over, so the engine waits in force mode.
Outcome cmdForce(char*) {
    engine = -1;
    return CMD_DONE;
}

Outcome cmdGo(char*) {
    engine = onmove;
    return CMD_DONE;
}

// A rejected position leaves the game as it was; the message names the FEN as received.
Outcome cmdSetboard(char* line) {
    const char* fen = argument(line, 9);
    if (_parse_fen(fen)) {
        book = 0;  // a set-up position is never in the book
        return CMD_DONE;
    }
    std::size_t n = std::strcspn(fen, "\r\n");
    std::printf("tellusererror Illegal position: %.*s\n", int(n), fen);
    return CMD_DONE;
}

// Analysis has its own depth limit: the game's "sd" is kept for the games after "exit".
Outcome cmdAnalyze(char*) {
    restartAnalysis();
    analyze = 1;
    quietmates = 1;
    book = 0;
    engine = onmove;
    return CMD_DONE;
}

Outcome cmdStatus(char*) {
    if (analyze) reportStatus();
    return CMD_DONE;
}

Outcome cmdExit(char*) {
    analyze = 0;
    quietmates = 0;
    engine = -1;
    return CMD_DONE;
}

Outcome cmdUndo(char*) {
    undo();
    return CMD_DONE;
}

Outcome cmdEasy(char*) {
    ponder = 0;
    return CMD_DONE;
}

Outcome cmdHard(char*) {
    ponder = 1;
    return CMD_DONE;
}

Outcome cmdSd(char* line) {
    readSetting(line, 3, &sd);
    return CMD_DONE;
}

// The older name of "sd".
Outcome cmdDepth(char* line) {
    readSetting(line, 6, &sd);
    return CMD_DONE;
}

Outcome cmdTime(char* line) {
    readSetting(line, 5, &ttime);
    return CMD_DONE;
}

// "level MPS BASE INC", BASE in minutes or as m:ss, INC in seconds with decimals (a negative
// one counts as 0, a missing one as none). Anything after the base up to the next blank (as
// in "25+5") is passed over. The fields are read in turn; the reading stops at one that is
// malformed. A game clock replaces a fixed time per move. Under protocol 2 the base is the
// time on the engine's clock at the start, which it keeps itself until "time" arrives.
Outcome cmdLevel(char* line) {
    const char* s = argument(line, 6);
    if (!readInt(&s, &mps)) return CMD_DONE;
    stime = 0;
    int minutes, seconds = 0;
    if (!readInt(&s, &minutes)) return CMD_DONE;
    base = minutes;
    if (*s == ':' && !(s[1] >= '0' && s[1] <= '9' && (++s, readInt(&s, &seconds)))) return CMD_DONE;
    long long cs = (static_cast<long long>(minutes) * 60 + seconds) * 100;
    basecs = cs > INT_MAX ? INT_MAX : cs < 0 ? 0 : int(cs);
    if (protover >= 1) ttime = basecs;
    while (*s && *s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') ++s;
    if (!readMillis(&s, &incms)) incms = 0;
    return CMD_DONE;
}

// "st N": N seconds for every move, in place of the game clock.
Outcome cmdSt(char* line) {
    const char* s = argument(line, 3);
    int ms;
    if (readMillis(&s, &ms)) stime = ms;
    return CMD_DONE;
}

// Everything received before has been carried out when this runs, in the order received.
Outcome cmdPing(char* line) {
    const char* s = argument(line, 5);
    std::size_t n = std::strcspn(s, "\r\n");
    std::printf("pong %.*s\n", int(n), s);
    return CMD_DONE;
}

Outcome cmdPost(char*) {
    post = 1;
    postChosen = true;
    return CMD_DONE;
}

Outcome cmdNopost(char*) {
    post = 0;
    postChosen = true;
    return CMD_DONE;
}

Outcome cmdIgnore(char*) { return CMD_DONE; }

Outcome cmdHint(char*) {
    if (int m = hintMove()) {
        char text[6];
        moveText(m, text);
        std::printf("Hint: %s\n", text);
    }
    return CMD_DONE;
}

// The book's moves in the position, each with its share of the lines for the side to move:
// lines that begin with a blank, then an empty line.
Outcome cmdBk(char*) {
    int moves[BOOKLINES], lines[BOOKLINES], n = 0, total = 0;
    const int ply = count & 0x3FF;
    if (book && ply < BOOKPLIES) {
        for (int g = 0; g < BOOKLINES; ++g) {
            if (bkflag[g] != onmove) continue;
            int m = bkmove[g * BOOKPLIES + ply];
            if (!m) continue;
            ++total;
            int i = 0;
            while (i < n && moves[i] != m) ++i;
            if (i == n) moves[n] = m, lines[n++] = 0;
            ++lines[i];
        }
    }
    if (n == 0) std::printf(" no book moves\n");
    for (int i = 0; i < n; ++i) {
        char text[6];
        moveText(moves[i], text);
        std::printf(" %s %d%%\n", text, (lines[i] * 100 + total / 2) / total);
    }
    std::printf("\n");
    return CMD_DONE;
}

struct Command {
    const char* word;
    std::size_t compared;  // leading characters that must match
    bool analysisOnly;
    Outcome (*action)(char* line);
    Act thinking, pondering, analysing;  // what it does while the engine is busy
};

constexpr Act NOW = Act::NOW, AFTER = Act::AFTER_MOVE, STOP = Act::STOP, MOVE = Act::MOVE_NOW;

// The first entry whose leading characters the line shares wins, so the order matters. While
// the engine thinks on its own move, lines that end its turn or change the position stop it
// with no move played; while it ponders, so do those that need the board (the expected reply
// is on it) or end the pondering; an analysis stops for what changes the position it is of.
constexpr Command commands[] = {
    //  word       n  analysis action      thinking pondering analysing
    {"xboard",   6, false, cmdXboard,   NOW,  NOW,  NOW},
    {"quit",     4, false, cmdQuit,     STOP, STOP, STOP},
    {"new",      3, false, cmdNew,      STOP, STOP, STOP},
    {"remove",   6, false, cmdRemove,   STOP, STOP, STOP},
    {"force",    5, false, cmdForce,    STOP, STOP, NOW},
    {"go",       2, false, cmdGo,       NOW,  STOP, NOW},
    {"setboard", 8, false, cmdSetboard, STOP, STOP, STOP},
    {"analyze",  7, true,  cmdAnalyze,  STOP, STOP, NOW},
    {".",        1, true,  cmdStatus,   NOW,  NOW,  NOW},
    {"exit",     4, true,  cmdExit,     STOP, STOP, STOP},
    {"undo",     4, false, cmdUndo,     STOP, STOP, STOP},
    {"easy",     4, false, cmdEasy,     NOW,  STOP, NOW},
    {"hard",     4, false, cmdHard,     NOW,  NOW,  NOW},
    {"sd",       2, false, cmdSd,       NOW,  NOW,  NOW},
    {"depth",    5, false, cmdDepth,    NOW,  NOW,  NOW},
    {"time",     4, false, cmdTime,     NOW,  NOW,  NOW},
    {"level",    4, false, cmdLevel,    NOW,  NOW,  NOW},
    {"post",     4, false, cmdPost,     NOW,  NOW,  NOW},
    {"nopost",   6, false, cmdNopost,   NOW,  NOW,  NOW},
    {"result",   6, false, cmdForce,    STOP, STOP, NOW},
    {"otim",     4, false, cmdIgnore,   NOW,  NOW,  NOW},
    {"draw",     4, false, cmdIgnore,   NOW,  NOW,  NOW},
    {"st",       2, false, cmdSt,       NOW,  NOW,  NOW},
    {"bk",       2, false, cmdBk,       AFTER, NOW, NOW},
    {"hint",     4, false, cmdHint,     NOW,  NOW,  NOW},
    {"computer", 8, false, cmdIgnore,   NOW,  NOW,  NOW},
    {"protover", 8, false, cmdProtover, NOW,  NOW,  NOW},
    {"accepted", 8, false, cmdIgnore,   NOW,  NOW,  NOW},
    {"rejected", 8, false, cmdIgnore,   NOW,  NOW,  NOW},
    {"random",   6, false, cmdIgnore,   NOW,  NOW,  NOW},
    {"rating",   6, false, cmdIgnore,   NOW,  NOW,  NOW},
    {"name",     4, false, cmdIgnore,   NOW,  NOW,  NOW},
    {"option",   6, false, cmdOption,   AFTER, STOP, STOP},
    {"memory",   6, false, cmdMemory,   AFTER, STOP, STOP},
    {"ping",     4, false, cmdPing,     AFTER, NOW, NOW},
    {"?",        1, false, cmdIgnore,   MOVE, NOW,  NOW},
};

// A line that is no command: a move (or text the move reader rejects). It ends the engine's
// thinking with a move, and stops pondering (unless it is the expected reply) and analysis.
constexpr Command noCommand = {"", 0, false, nullptr, MOVE, STOP, STOP};

const Command* findCommand(const char* line) {
    for (const Command& c : commands) {
        if (c.analysisOnly && !analysisEdition) continue;
        if (std::strncmp(line, c.word, c.compared) == 0) return &c;
    }
    return nullptr;
}

}  // namespace

Outcome protV2(char* line) {
    if (afterXboard) {
        afterXboard = false;
        if (protover == 0 && std::strncmp(line, "xboard", 6) != 0 && std::strncmp(line, "protover", 8) != 0)
            interfaceSpeaks(1);
    }
    const Command* c = findCommand(line);
    return c ? c->action(line) : CMD_NONE;
}

bool isCommand(const char* line) { return findCommand(line) != nullptr; }

Act actWhile(const char* line, Busy state) {
    const Command* c = findCommand(line);
    if (!c) c = &noCommand;
    switch (state) {
    case Busy::THINKING: return c->thinking;
    case Busy::PONDERING: return c->pondering;
    case Busy::ANALYSING: return c->analysing;
    case Busy::IDLE: break;
    }
    return Act::NOW;
}

}  // namespace mirefold
