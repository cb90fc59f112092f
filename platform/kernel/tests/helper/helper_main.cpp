// A small program for the process tests: writes its arguments and the device
// root it was given to $CE_ROOT/<first argument>, one a line, and ends with
// the exit code of its second argument.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* root = getenv("CE_ROOT");
    std::string out = std::string(root ? root : "") + "/" + argv[1];
    FILE* f = fopen(out.c_str(), "w");
    if (!f) return 3;
    fprintf(f, "CE_ROOT=%s\n", root ? root : "");
    for (int i = 1; i < argc; ++i) fprintf(f, "%s\n", argv[i]);
    fclose(f);
    return argc > 2 ? atoi(argv[2]) : 0;
}
