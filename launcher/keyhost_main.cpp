/*
 * Runs the launcher on system input and returns its exit code.
 */
#include "keyhost.h"

int main() { return keyhost::Run(GetModuleHandle(nullptr), keyhost::SystemInput()); }
