// Start-up and the main loop.
#pragma once

namespace mirefold {

extern int engine;      // colour the engine plays, -1 in force mode
extern int ponder;      // 1: think on the opponent's time
extern int sd;          // depth limit in plies
extern int ttime;       // engine's clock in centiseconds
extern int base;        // base time of "level", minutes (stored only)
extern char irbuf[256]; // a line kept for the loop; empty when irbuf[0] == 0

// Fills every table, clears the transposition tables and loads the book (start-up steps 3-13, 15).
void startup();
// Applies the command line ("-sd" [depth [fen]]).
void applyCommandLine(int argc, char** argv);
// One line from irbuf or standard input, through protV2 and the move reader; loop codes of protV2.
int input(int side);
// Runs the loop until "quit" or end of input, beginning with a line waiting in irbuf;
// returns the exit status.
int mainLoop();

}  // namespace mirefold
