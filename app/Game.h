// The game's entry point, apart from main() so tests can run it in-process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace rw {

struct RunStreams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // Standard input is a terminal: commands run as they are typed and a bad one is reported
    // without ending the game.
    bool interactive = false;
};

// Exit codes: 0 done, 1 a command failed while running, 2 a bad command line or script.
int RunGame(const std::vector<std::string>& args, RunStreams streams);

}  // namespace rw
