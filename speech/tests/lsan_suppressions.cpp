// fontconfig keeps its configuration for the life of the process (the window
// layer loads it with the first window); that is no leak of ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
