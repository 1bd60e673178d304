// The floor for tessaly-cli's start-up: prints a version line and ends,
// linked with the same libraries.
#include <cstdio>

int main() { return std::puts("tessaly-cli 0") < 0 ? 1 : 0; }
