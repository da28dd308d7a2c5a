#pragma once
// The program's entry: global state, the login window, the message loop.
int StartProgram(int argc, char** argv);
