// The command interpreter and the command line, called in-process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/fen.h"
#include "board/move.h"
#include "book/book.h"
#include "protocol/analyze.h"
#include "protocol/startup.h"
#include "protocol/xboard.h"
#include "game/record.h"
#include "protocol/xboard.h"
#include "search/search.h"
#include "search/tt.h"
#include "test_support.h"

using namespace mirefold;
using mirefold::test::setFen;

namespace {

constexpr const char* FEATURES_ANALYSIS =
    "feature setboard=1 myname=\"Mirefold 5.3.0 ZQ\" colors=0 analyze=1 reuse=0 setboard=1 ping=1 done=1\n";
constexpr const char* OTHER_FEN = "4k3/8/8/8/8/8/4P3/4K3 b - - 3 12";

// Settings at program load, restored around every test.
class Commands : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(setFen(sfen));
        engine = 1;
        ponder = 0;
        sd = 32;
        ttime = 30000;
        base = 5;
        mps = incms = stime = 0;
        post = 1;
        analyze = 0;
        pondering = 0;
    }
    void TearDown() override { SetUp(); }

    // protV2 on a copy of the line; what it prints goes to *out.
    static int run(const char* line, std::string* out = nullptr) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "%s", line);
        testing::internal::CaptureStdout();
        int r = protV2(buf);
        std::string printed = testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        else EXPECT_EQ(printed, "") << line;
        return r;
    }
};

struct Position {
    int cnt, side;
    std::uint64_t hash;
    bool operator==(const Position&) const = default;
};
Position position() { return {count, onmove, hashb}; }

}  // namespace

TEST_F(Commands, LoopCodesAndSilentCommands) {
    struct {
        const char* line;
        int code;
    } cases[] = {
        {"quit\n", CMD_QUIT},     {"new\n", CMD_NEW},       {"remove\n", CMD_REMOVE},  {"protover 1\n", 0},
        {"otim 1234\n", 0},       {"draw\n", 0},            {"stop\n", 0},
        {"st 30\n", 0},           {"hint\n", 0},             {"computer\n", 0},
        {"accepted setboard\n", 0}, {"rejected usermove\n", 0}, {"random\n", 0},     {"rating 2100 1800\n", 0},
        {"name Some One\n", 0},   {".\n", 0},               {"?\n", 0},
        // Not commands: the caller reads them as moves.
        {"white\n", CMD_NONE},    {"black\n", CMD_NONE},    {"edit\n", CMD_NONE},
        {"\n", CMD_NONE},         {"", CMD_NONE},            {"e2e4\n", CMD_NONE},
        {"Quit\n", CMD_NONE},     {"qui\n", CMD_NONE},      {"remov\n", CMD_NONE},     {"hello\n", CMD_NONE},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.line), c.code) << c.line;
    EXPECT_EQ(engine, 1);  // the ignored commands leave the engine's colour
    EXPECT_EQ(analyze, 0);
    // The game is over: the engine waits in force mode.
    EXPECT_EQ(run("result 1-0 {White mates}\n"), 0);
    EXPECT_EQ(engine, -1);
}

// "ping N" is answered at once with "pong N": lines are carried out in the order they arrive.
TEST_F(Commands, Ping) {
    std::string out;
    for (const char* line : {"ping 1\n", "ping 42", "ping 7\r\n"}) {
        EXPECT_EQ(run(line, &out), 0) << line;
        std::string n = std::string(line).substr(5);
        EXPECT_EQ(out, "pong " + n.substr(0, n.find_first_of("\r\n")) + "\n") << line;
    }
}

// What a line does while the engine is busy: the table's rows for thinking on its own move,
// pondering and analysing (idle, every line is carried out at once).
TEST_F(Commands, WhatALineDoesWhileBusy) {
    constexpr Act N = Act::NOW, A = Act::AFTER_MOVE, S = Act::STOP, M = Act::MOVE_NOW;
    struct {
        const char* line;
        Act thinking, pondering, analysing;
    } cases[] = {
        {"new\n", S, S, S},           {"setboard 8/8/8/8/8/8/8/8 w - - 0 1\n", S, S, S},
        {"undo\n", S, S, S},          {"remove\n", S, S, S},
        {"force\n", S, S, N},         {"result 1/2-1/2 {Draw}\n", S, S, N}, {"analyze\n", S, S, N},
        {"quit\n", S, S, S},          {"exit\n", S, S, S},
        {"?\n", M, N, N},             {".\n", N, N, N},
        {"go\n", N, S, N},            {"easy\n", N, S, N},                  {"hard\n", N, N, N},
        {"time 100\n", N, N, N},      {"otim 100\n", N, N, N},              {"post\n", N, N, N},
        {"ping 3\n", A, N, N},        {"sd 4\n", N, N, N},                  {"depth 4\n", N, N, N},
        {"e2e4\n", M, S, S},          {"hello\n", M, S, S},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(actWhile(c.line, Busy::THINKING), c.thinking) << c.line;
        EXPECT_EQ(actWhile(c.line, Busy::PONDERING), c.pondering) << c.line;
        EXPECT_EQ(actWhile(c.line, Busy::ANALYSING), c.analysing) << c.line;
        EXPECT_EQ(actWhile(c.line, Busy::IDLE), Act::NOW) << c.line;
    }
}

TEST_F(Commands, FeatureLine) {
    std::string out;
    EXPECT_EQ(run("xboard\n", &out), 0);
    EXPECT_EQ(out, FEATURES_ANALYSIS);
    EXPECT_EQ(run("xboardfoo", &out), 0);
    EXPECT_EQ(out, FEATURES_ANALYSIS);
}

TEST_F(Commands, ModesAndColour) {
    EXPECT_EQ(run("force\n"), 0);
    EXPECT_EQ(engine, -1);
    EXPECT_EQ(run("go\n"), 0);
    EXPECT_EQ(engine, WHITE);
    EXPECT_EQ(run("goodbye\n"), 0);  // any line beginning with "go"
    EXPECT_EQ(engine, WHITE);
    EXPECT_EQ(run("hard\n"), 0);
    EXPECT_EQ(ponder, 1);
    EXPECT_EQ(run("easy\n"), 0);
    EXPECT_EQ(ponder, 0);
    EXPECT_EQ(run("nopost\n"), 0);
    EXPECT_EQ(post, 0);
    EXPECT_EQ(run("post\n"), 0);
    EXPECT_EQ(post, 1);
}

TEST_F(Commands, NumbersAtFixedOffsets) {
    EXPECT_EQ(run("sd 5\n"), 0);
    EXPECT_EQ(sd, 5);
    for (const char* keep : {"sd\n", "sd", "sd x\n", "sdfoo\n"}) {
        EXPECT_EQ(run(keep), 0) << keep;
        EXPECT_EQ(sd, 5) << keep;
    }
    EXPECT_EQ(run("time 6000\n"), 0);
    EXPECT_EQ(ttime, 6000);
    for (const char* keep : {"time\n", "time", "time \n", "time abc\n"}) {
        EXPECT_EQ(run(keep), 0) << keep;
        EXPECT_EQ(ttime, 6000) << keep;
    }
    EXPECT_EQ(run("time -150\n"), 0);
    EXPECT_EQ(ttime, -150);
    EXPECT_EQ(run("time 99999999999999\n"), 0);  // clamped, never undefined
    EXPECT_EQ(ttime, 2147483647);
}

// Each row starts from the settings the row before left.
TEST_F(Commands, Level) {
    struct {
        const char* line;
        int mps, base, incms;
    } cases[] = {
        {"level 40 5 0\n", 40, 5, 0},
        {"level 0 2 12\n", 0, 2, 12000},
        {"level 40 5:30 7\n", 40, 5, 7000},   // minutes and seconds
        {"level 0 0:20 0.3\n", 0, 0, 300},    // xboard's form of a base under a minute
        {"level 40 0:30 0\n", 40, 0, 0},      // the old increment does not survive
        {"level 0 1 2.125\n", 0, 1, 2125},
        {"level 0 1 .5\n", 0, 1, 500},
        {"level 0 5 -1\n", 0, 5, 0},          // a negative increment counts as none
        {"level 0 3 1.23456\n", 0, 3, 1234},  // milliseconds kept
        {"level 0 3:x 4\n", 0, 3, 1234},      // a malformed m:ss stops the reading
        {"level 30\n", 30, 3, 1234},
        {"level\n", 30, 3, 1234},
        {"leve\n", 30, 3, 1234},
        {"leve", 30, 3, 1234},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.line), 0) << c.line;
        EXPECT_EQ(mps, c.mps) << c.line;
        EXPECT_EQ(base, c.base) << c.line;
        EXPECT_EQ(incms, c.incms) << c.line;
    }
}

// "st N" fixes the time per move (seconds, decimals allowed); "level" returns to the game clock.
TEST_F(Commands, FixedTimePerMove) {
    struct {
        const char* line;
        int stime;
    } cases[] = {
        {"st 5\n", 5000}, {"st 0.5\n", 500}, {"st\n", 500}, {"stop\n", 500},
        {"level 40 5 0\n", 0}, {"st 30\n", 30000}, {"st 0\n", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.line), 0) << c.line;
        EXPECT_EQ(stime, c.stime) << c.line;
    }
}

TEST_F(Commands, SetboardAndUndo) {
    std::string out;
    book = 1;
    EXPECT_EQ(run("setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 3 12\n"), 0);
    EXPECT_EQ(book, 0);
    EXPECT_EQ(engine, 1);
    EXPECT_EQ(onmove, BLACK);
    EXPECT_EQ(count, 3 << 10 | 23);
    Position set = position();

    // A rejected position keeps the game as it was.
    // The message names the FEN as received, without the line end.
    struct {
        const char* line;
        const char* reply;
    } bad[] = {
        {"setboard nonsense\n", "tellusererror Illegal position: nonsense\n"},
        {"setboard\n", "tellusererror Illegal position: \n"},
        {"setboard", "tellusererror Illegal position: \n"},
        {"setboard 8/8/8/8/8/8/8/8 w - - 0 1\n", "tellusererror Illegal position: 8/8/8/8/8/8/8/8 w - - 0 1\n"},
        {"setboard 8/8/8/8/8/8/8/8 w - - 0 1\r\n", "tellusererror Illegal position: 8/8/8/8/8/8/8/8 w - - 0 1\n"},
    };
    for (const auto& b : bad) {
        EXPECT_EQ(run(b.line, &out), 0) << b.line;
        EXPECT_EQ(out, b.reply) << b.line;
        EXPECT_TRUE(position() == set) << b.line;
    }

    // Nothing below the set-up ply is taken back.
    EXPECT_EQ(run("undo\n"), 0);
    EXPECT_TRUE(position() == set);
}

TEST_F(Commands, AnalyzeModeCommands) {
    ASSERT_TRUE(setFen(OTHER_FEN));
    Position before = position();
    book = 1;
    sd = 3;
    EXPECT_EQ(run("analyze\n"), 0);
    EXPECT_EQ(analyze, 1);
    EXPECT_EQ(book, 0);
    EXPECT_EQ(sd, 3);  // analysis has its own depth limit
    EXPECT_EQ(engine, BLACK);
    EXPECT_TRUE(position() == before);
    std::string status;
    EXPECT_EQ(run(".\n", &status), 0);
    EXPECT_EQ(status.rfind("stat01: ", 0), 0u) << status;
    EXPECT_EQ(run("exit\n"), 0);
    EXPECT_EQ(analyze, 0);
    EXPECT_EQ(engine, -1);  // force mode
    EXPECT_EQ(sd, 3);       // the games after the analysis keep theirs
    EXPECT_TRUE(position() == before);
    EXPECT_EQ(run("exit\n"), 0);  // no effect when the mode is off
    EXPECT_EQ(analyze, 0);
    EXPECT_EQ(run("new\n"), CMD_NEW);
}

namespace {

struct CommandLine {
    std::vector<const char*> args;
    int sd, ttime, engine;
    bool startPosition;
};

}  // namespace

TEST_F(Commands, CommandLine) {
    const char* fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    const CommandLine cases[] = {
        {{}, 32, 30000, 1, true},
        {{"-sd"}, 32, 99999999, 1, true},
        {{"-sd", "6"}, 6, 99999999, 1, true},
        {{"-sdepth", "7"}, 7, 99999999, 1, true},  // three characters are compared
        {{"-sd", "abc"}, 32, 99999999, 1, true},
        {{"-sd", "6", fen}, 6, 99999999, -1, false},
        {{"-sd", "6", "no position"}, 6, 99999999, -1, true},
        {{"-sd", "6", fen, "more"}, 6, 99999999, -1, false},
        {{"-s", "6"}, 32, 30000, 1, true},
        {{"6", "-sd"}, 32, 30000, 1, true},
    };
    for (const CommandLine& c : cases) {
        SetUp();
        std::vector<char*> argv{const_cast<char*>("mirefold")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        applyCommandLine(int(argv.size()) - 1, argv.data());
        std::string what = c.args.empty() ? "(none)" : c.args[0] + std::string(c.args.size() > 1 ? " ..." : "");
        EXPECT_EQ(sd, c.sd) << what;
        EXPECT_EQ(ttime, c.ttime) << what;
        EXPECT_EQ(engine, c.engine) << what;
        EXPECT_EQ(count == 0 && flags == 960, c.startPosition) << what;
    }
}

// "new" in analyze mode draws new hash keys, empties the tables and sets up the initial
// position, whose key follows the new keys.
TEST_F(Commands, NewInAnalyzeModeKeepsThePlacementKeyExact) {
    std::vector<std::uint64_t> keys(hashxor, hashxor + 4096);
    const std::uint32_t state[5] = {r_x, r_y, r_z, r_w, r_carry};
    ASSERT_TRUE(setFen(OTHER_FEN));
    Bitboard pieces = colorb[0] | colorb[1];
    hashDB[123] = hashDP[456] = 1;
    analyze = 1;
    EXPECT_EQ(run("new\n"), CMD_DONE);
    EXPECT_NE(hashxor[0], keys[0]);
    EXPECT_NE(colorb[0] | colorb[1], pieces);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(analyze, 1);
    EXPECT_EQ(hashb, placementHash());
    EXPECT_EQ(hashDB[123], 0u);
    EXPECT_EQ(hashDP[456], 0u);
    std::copy(keys.begin(), keys.end(), hashxor);
    r_x = state[0], r_y = state[1], r_z = state[2], r_w = state[3], r_carry = state[4];
    ASSERT_TRUE(setFen(sfen));
}
