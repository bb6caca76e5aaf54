#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    std::puts("Usage: radio-sim [options]\n"
              "A simulated serial data radio on a pseudo-terminal.");
    return (argc > 1 && std::strcmp(argv[1], "--help") == 0) ? 0 : 2;
}
