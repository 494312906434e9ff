// Entry point: start-up, the command line, then the main loop until "quit" or end of input.
#include "protocol/loop.h"

int main(int argc, char** argv) {
    mirefold::startup();
    mirefold::applyCommandLine(argc, argv);
    return mirefold::mainLoop();
}
