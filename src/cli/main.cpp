// tillwise-cli: the program's tables, scenario files and runs without a display.

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::puts("usage: tillwise-cli <command> ...");
        return argc < 2 ? 2 : 0;
    }
    std::fprintf(stderr, "tillwise-cli: unknown command '%s'\n", argv[1]);
    return 2;
}
