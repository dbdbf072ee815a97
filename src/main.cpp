/*
 * Passes the arguments after the program name to Tarnvale::main, returning its status.
 */
#include <string>
#include <vector>

#include "tarnvale/ui/Tarnvale.h"

int main(int argc, char** argv) {
    return tarnvale::Tarnvale::main(std::vector<std::string>(argv + 1, argv + argc));
}
