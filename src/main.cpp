#include <iostream>

int main() {
    std::cout << "Tarnvale 0.2.42: the program entry is not built yet." << std::endl;
    return 0;
}
