// Entry point: start-up, the command line, then the protocol the first line asks for, until
// "quit" or end of input.
#include "protocol/loop.h"
#include "protocol/ponder.h"
#include "protocol/uci.h"

int main(int argc, char** argv) {
    using namespace mirefold;
    startup();
    applyCommandLine(argc, argv);
    // "uci" makes this a UCI engine for the whole run; any other line is the xboard engine's
    // first line, which its loop reads from irbuf.
    if (readLine(irbuf) < 0) return 0;
    return isUciHandshake(irbuf) ? uciLoop() : mainLoop();
}
