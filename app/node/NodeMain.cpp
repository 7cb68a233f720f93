// The headless runner built with the browser's compiler and C library, run under Node: the same
// simulation as the page's, driven from the command line as the desktop's --headless is, so a
// test can compare the two builds bit for bit.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/Game.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return rw::RunGame(args, {std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0});
}
