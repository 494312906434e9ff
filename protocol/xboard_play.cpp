// The xboard engine's turn: its decision (book move or search), the announcement and the move;
// the ponder set-up and the ponder hit; the thinking lines; moves read from the interface.
#include <cinttypes>
#include <cstdio>

#include "board/move.h"
#include "game/notation.h"
#include "game/record.h"
#include "io/clock.h"
#include "movegen/movegen.h"
#include "protocol/options.h"
#include "protocol/xboard.h"
#include "search/driver.h"
#include "search/eval.h"
#include "search/legal.h"
#include "search/quiesce.h"
#include "search/search.h"

namespace mirefold {

Busy busy = Busy::IDLE;
int pon = 0;

namespace {

// `value` holds iterations 1 to 63.
constexpr int MAXITER = 63;

// A line stopped the running search and nothing is to be played.
bool turnEnded = false;
// How the game stands after the expected reply (judged when it was made for pondering), and
// whether that reply, played by the opponent, ended it.
GameResult replyResult = GAME_ON;
bool replyEndedGame = false;
// The expected reply to the engine's last move.
int lastReply = 0;
// When the engine's own turn began: the start of its search, or the ponder hit.
std::uint64_t turnStart = 0;

// Protocol 2 writes mate scores as 100000 + N for a mate in N moves, -100000 - N when mated.
int shownScore(int score) {
    if (protover < 2) return score;
    int moves = mateInMoves(score);
    if (moves > 0) return 100000 + moves;
    if (moves < 0) return -100000 + moves;
    return score;
}

// The thinking line: depth, score, centiseconds, nodes, then the principal variation.
void printThinking(int depth, int score, std::uint64_t elapsed, std::uint64_t total) {
    if (post != 1) return;
    std::printf("%2d %5d %6" PRIu64 " %9" PRIu64 "  ", depth, shownScore(score), elapsed / 10, total);
    displaypv();
    std::printf("\n");
}

// A MultiPV iteration: one thinking line per line, best first.
void printLines(int depth, std::uint64_t elapsed, std::uint64_t total) {
    if (post != 1) return;
    for (int k = 0; k < npvlines; ++k) {
        std::printf("%2d %5d %6" PRIu64 " %9" PRIu64 "  ", depth, shownScore(pvlines[k].score), elapsed / 10, total);
        if (pon) {
            std::printf("(");
            displaym(pon);
            std::printf(") ");
        }
        for (int i = 0; i < pvlines[k].length; ++i) {
            displaym(pvlines[k].moves[i]);
            std::printf(" ");
        }
        std::printf("\n");
    }
}

void announce(int played, int m, int score, std::uint64_t elapsed) {
    if (protover >= 1)
        std::printf("move ");
    else
        std::printf("%d. ... ", played + 1);
    displaym(m);
    std::printf("\n");
    // The report line is for a reader at a terminal: interfaces take it for a broken command.
    if (post == 1 && protover == 0) {
        std::uint64_t knps = (nodes + qnodes) / (std::uint64_t(std::uint32_t(elapsed)) + 1);
        std::printf("\nkibitz W: %d Nodes: %" PRIu64 " QNodes: %" PRIu64 " Evals: %" PRIu64
                    " cs: %d knps: %" PRIu64 "\n",
                    score, nodes, qnodes, eval1, int(elapsed / 10), knps);
    }
}

// Talking to an interface the engine keeps its own clock between "time" commands: the time its turn
// took comes off, the increment goes on, and a new control's base at its move count.
void keepOwnClock(int played) {
    if (protover < 1 || stime > 0) return;
    long long used = static_cast<long long>((getTime() - turnStart) / 10);
    long long left = static_cast<long long>(ttime) - used + incms / 10;
    if (mps > 0 && (played + 1) % mps == 0) left += basecs;
    ttime = left > 0x7FFFFFFF ? 0x7FFFFFFF : left < -0x7FFFFFFF ? -0x7FFFFFFF : int(left);
}

// Result code of a position whose side to move has no legal move.
int noMoveResult(bool inCheck) {
    if (!inCheck) return STALEMATE;
    return onmove == WHITE ? WHITE_MATED : BLACK_MATED;
}

bool isLegalNow(int m, int side) { return m && isLegalMove(m, side, attacked(kingpos[side], side), 0); }

}  // namespace

SearchHooks hooks = {xboardPoll, printThinking, printLines};

void stopSearch(bool playBest) { turnEnded = !playBest; }

int hintMove() {
    if (busy == Busy::PONDERING) return pon;
    if (busy != Busy::IDLE || engine == onmove || engine == -1) return 0;
    return isLegalNow(lastReply, onmove) ? lastReply : 0;
}

bool ponderHit() {
    pon = 0;
    pondering = 0;  // the time rules apply from now on, measured from the search's start
    busy = Busy::THINKING;
    turnStart = getTime();
    if (replyResult == GAME_ON) return false;
    // The opponent's move ended the game: no move of the engine's follows.
    announceResult(replyResult);
    replyEndedGame = true;
    engine = -1;
    return true;
}

int calc(int depth, int tm) {
    // Step 1. Counters and clock; the search is a ponder search while the reply is on the board.
    beginSearch();
    turnEnded = replyEndedGame = false;
    busy = pon ? Busy::PONDERING : Busy::THINKING;
    if (!pon) turnStart = starttime;

    // Step 2. Time allocation: the game clock, or a fixed time per move ("st"), of which
    // all but a margin for the poll interval and the reply is used.
    const int played = gamePly() / 2;
    SearchLimits limits;
    limits.depth = depth;
    limits.multiPV = multipv;
    limits.skill = strengthLevel();
    if (stime > 0) {
        limits.time = moveTimeLimits(std::uint64_t(stime));
    } else {
        limits.time = allocateTime(tm, played, mps, incms);
        limits.moveAtOnce = tm <= 0;
    }

    // Step 3. Book move, else iterative deepening. At least one iteration always runs, so no
    // stale principal variation of an earlier search is played, and at most 63 fit in `value`.
    const int limit = depth < 1 ? 1 : depth > MAXITER ? MAXITER : depth;
    const MoveChoice choice = chooseMove(limits, ownbook != 0);
    busy = Busy::IDLE;
    pondering = 0;

    // Step 4. A ponder search without a ponder hit takes the expected reply back; one whose
    // reply ended the game, and one stopped by a line that ends the turn, play nothing.
    if (pon) {
        undo();
        pon = 0;
        return CMD_NONE;
    }
    if (replyEndedGame) return replyResult;
    if (turnEnded) return CMD_NONE;

    // Step 5. Nothing to play: the game is over on the board.
    if (!choice.move) return noMoveResult(choice.inCheck);

    // Step 6. Announce and play.
    lastReply = choice.reply;
    announce(played, choice.move, value[iter < limit ? iter : limit], choice.elapsed);
    keepOwnClock(played);
    return execMove(choice.move);
}

int doponder(int side) {
    pon = isLegalNow(lastReply, side) ? lastReply : 0;
    if (!pon) return -1;
    pondering = 1;
    recordMove(pon);
    replyResult = judgeGame();
    if (movenum[0] == 0) {
        // The reply would leave the engine without a move: nothing to ponder on.
        pondering = 0;
        undo();
        pon = 0;
        return -1;
    }
    return 0;
}

void displaym(int m) {
    char text[6];
    moveText(m, text);
    std::fputs(text, stdout);
}

void displaypv() {
    if (pon) {
        std::printf("(");
        displaym(pon);
        std::printf(") ");
    }
    for (int i = 0; i < pvlength[0]; i++) {
        displaym(pv[0][i]);
        std::printf(" ");
    }
}

int parseMoveNExec(char* buf, int side, int* m) {
    *m = parseMove(buf, side, 0);
    if (*m == 0) {
        std::printf("Illegal move: %s\n", buf);
        return -1;
    }
    if (*m == -1) {
        std::printf("UNKNOWN COMMAND: %s\n", buf);
        return -1;
    }
    return execMove(*m);
}

}  // namespace mirefold
