// Stands in for the handwriting pad in the page's tests: notes that it was
// started, with how many arguments, in $CE_ROOT/penpad_started.txt, and ends.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char**) {
    const char* root = getenv("CE_ROOT");
    std::string out = std::string(root ? root : "") + "/penpad_started.txt";
    FILE* f = fopen(out.c_str(), "w");
    if (!f) return 1;
    fprintf(f, "arguments %d\n", argc - 1);
    fclose(f);
    return 0;
}
