// Stands in for the navigation program and for the reboot command in the
// launcher's tests: appends one line to the file named by KEYHOST_TEST_LOG
// ("started" with the argument count, or its first argument).
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* log = std::getenv("KEYHOST_TEST_LOG");
    if (!log) return 1;
    std::FILE* f = std::fopen(log, "a");
    if (!f) return 1;
    if (argc > 1) std::fprintf(f, "%s\n", argv[1]);
    else std::fprintf(f, "started argc=%d\n", argc);
    std::fclose(f);
    return 0;
}
