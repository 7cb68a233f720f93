/*
 * Passes the arguments, the standard streams and whether input is a terminal to RunGame.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/Game.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return rw::RunGame(args, {std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0});
}
