// The xboard protocol-2 command interpreter.
#pragma once

namespace mirefold {

extern int mps;    // moves per time control, 0 or less: whole game
extern int incms;  // increment in milliseconds
extern int stime;  // fixed time per move in milliseconds ("st"), 0: the game clock counts
extern int post;   // 1: print thinking lines

// Chosen when the program is built: 1 analysis edition, 0 plain edition.
extern const int analysisEdition;

// Loop codes.
inline constexpr int CMD_DONE = 0, CMD_NONE = -1, CMD_QUIT = -2, CMD_NEW = -3, CMD_REMOVE = -4;
// Only while a ponder search runs: a command that changes the position, not carried out;
// the search must stop and leave the line to the main loop.
inline constexpr int CMD_DEFER = -5;

// Recognises and carries out one line (line end included). Returns a loop code.
int protV2(char* line);

// What a command line means to a search that is running when it arrives.
enum CommandKind {
    KIND_HARMLESS,  // carried out at once; the search goes on
    KIND_POSITION,  // changes the position: "new", "setboard", "undo", "remove"
    KIND_ENDTURN,   // ends the engine's turn without changing the position: "force", "result", "analyze"
    KIND_LEAVE,     // "quit", "exit"
    KIND_MOVENOW,   // "?"
    KIND_STATUS,    // "." in the analysis edition
};
// The kind of the command the line is, or -1 when it is no command.
int commandKind(const char* line);

}  // namespace mirefold
