// The xboard protocol-2 command interpreter.
#pragma once

namespace mirefold {

extern int mps;   // moves per time control, 0 or less: whole game
extern int inc;   // increment in seconds
extern int post;  // 1: print thinking lines

// Chosen when the program is built: 1 analysis edition, 0 plain edition.
extern const int analysisEdition;

// Loop codes.
inline constexpr int CMD_DONE = 0, CMD_NONE = -1, CMD_QUIT = -2, CMD_NEW = -3, CMD_REMOVE = -4;
// Only while a ponder search runs: a command that changes the position, not carried out;
// the search must stop and leave the line to the main loop.
inline constexpr int CMD_DEFER = -5;

// Recognises and carries out one line (line end included). Returns a loop code.
int protV2(char* line);

}  // namespace mirefold
