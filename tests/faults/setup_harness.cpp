// The pseudo-terminal runner of tests/setup, built into this program too.
#include "tests/setup/harness.cpp"
