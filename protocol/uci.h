// The UCI front end: the same engine, search and book behind the UCI protocol.
#pragma once

namespace mirefold {

// Whether the line (as read, line end included) is the UCI handshake: its first word is "uci".
// The first line the engine reads chooses the protocol for the rest of the run.
bool isUciHandshake(const char* line);

// Answers the handshake, then runs the UCI protocol until "quit" or the end of input.
// Returns the exit status.
int uciLoop();

// The parts of uciLoop: the switch to UCI (search hooks, quiet result lines) with the answer
// to the handshake, and one line carried out (false after "quit").
void uciBegin();
bool uciCommand(const char* line);

}  // namespace mirefold
