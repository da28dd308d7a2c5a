#include "startup/start_program.h"

int main(int argc, char** argv) { return StartProgram(argc, argv); }
