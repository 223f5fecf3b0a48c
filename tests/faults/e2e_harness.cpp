// The end-to-end runner of tests/e2e, built into this program too.
#include "tests/e2e/run_program.cpp"
