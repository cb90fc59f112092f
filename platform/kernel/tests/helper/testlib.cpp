// A run-time library for the loader tests.
extern "C" __attribute__((visibility("default"))) int TestAdd(int a, int b) { return a + b; }
