#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    std::puts("Usage: srdo-cli [options] COMMAND\n"
              "Read, write and monitor a serial data radio from the console.");
    return (argc > 1 && std::strcmp(argv[1], "--help") == 0) ? 0 : 2;
}
