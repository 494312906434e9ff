// The xboard front end: protocol 2 commands, the engine's moves, pondering and analysis, on
// the shared search driver and poll.
#pragma once
#include <cstddef>

namespace mirefold {

// --- Settings and game modes ---

extern int engine;    // colour the engine plays, -1 in force mode
extern int ponder;    // 1: think on the opponent's time ("hard")
extern int sd;        // depth limit in plies
extern int ttime;     // the engine's clock in centiseconds
extern int base;      // base time of "level" in minutes
extern int basecs;    // base time of "level" in centiseconds
extern int mps;       // moves per time control, 0 or less: whole game
extern int incms;     // increment in milliseconds
extern int stime;     // fixed time per move in milliseconds ("st"), 0: the game clock counts
extern int post;      // 1: print thinking lines
// The protocol the interface speaks: 0 none seen (a terminal, or lines without "xboard"); 1 an
// interface that sent "xboard" but no "protover" after it (protocol 1); else the version it
// announced. From 1 on the engine moves with "move MOVE", posts only after "post" and keeps
// its own clock from "level"; from 2 on it also writes mate scores as 100000 + N and offers
// its settings.
extern int protover;
extern int pon;       // expected reply made on the board for pondering, 0 if none

// Chosen when the program is built: 1 analysis edition, 0 plain edition.
extern const int analysisEdition;

// Longest line the xboard side takes, its end included.
inline constexpr std::size_t XBOARD_LINE = 254;

// --- Commands ---

// What a line did.
enum Outcome : int {
    CMD_DONE = 0,     // a command, carried out
    CMD_NONE = -1,    // no command: the caller reads the line as a move
    CMD_QUIT = -2,
    CMD_NEW = -3,
    CMD_REMOVE = -4,
};

// What the engine is doing when a line arrives.
enum class Busy { IDLE, THINKING, PONDERING, ANALYSING };

// What a line that arrives while the engine is busy does.
enum class Act {
    NOW,         // carried out at once; the search goes on
    AFTER_MOVE,  // kept, and carried out once the engine has moved
    STOP,        // the search stops without a move; then the line is carried out
    MOVE_NOW,    // the search stops and its best move is played; then the line is carried out
};

// Recognises and carries out one line (line end included).
Outcome protV2(char* line);
// Whether the line is a command (else it is read as a move).
bool isCommand(const char* line);
// What the line does while the engine is in state busy (a line that is no command: as a move).
Act actWhile(const char* line, Busy busy);

// --- The loop and the engine's turn ---

// Keeps a line for the loop, ahead of standard input (the first line read by main).
void keepLine(const char* line);
// One line, from the kept lines or standard input, through protV2 and the move reader.
int input();
// Runs the xboard loop until "quit" or end of input; returns the exit status.
int mainLoop();
// The poll of the searches the xboard side runs: every waiting line, by the table of actWhile.
int xboardPoll();

// One engine decision: book move or search, announcement, the move. sd = depth limit in plies,
// tm = remaining clock in centiseconds. Returns the move's game result; -1 when nothing was
// played (a ponder search without a hit, a search stopped by a line that ends the turn), the
// next line then decides; the result of the position when the engine has no move.
int calc(int sd, int tm);
// Makes the expected reply on the board for pondering: 0 when a ponder search is to run, -1
// when there is nothing to ponder on.
int doponder(int side);
// The engine's state, for the poll.
extern Busy busy;
// The poll's two ways of ending a search: a line that stops it, with the best move so far
// played (playBest) or nothing played; and the expected reply arriving while the engine
// ponders, which makes the search the engine's own (true when that reply ended the game:
// its result line has been printed and the search stops).
void stopSearch(bool playBest);
bool ponderHit();
// The move the engine would ponder on now, 0 if none: the reply on the board while it
// ponders; idle, the expected reply to its last move when that is still legal.
int hintMove();

// Move text for the thinking lines: the principal variation, after the ponder move in "()".
void displaym(int m);
void displaypv();
// A line that is no command, played as a move of side: "Illegal move" and "UNKNOWN COMMAND"
// messages, else the game result of execMove.
int parseMoveNExec(char* buf, int side, int* m);

}  // namespace mirefold
