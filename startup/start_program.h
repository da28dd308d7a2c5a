#pragma once
// The program's entry: global state, the login window, the message loop.
int StartProgram(int argc, char** argv);

// The look of every window of the program, set once before the first one: the
// document faces, edit boxes that take whole characters, the program's font.
// The benchmarks show the windows with it too, as the users see them.
void InstallProgramLook();

// Tells the database units the schema version of the program's files and how
// an older file is brought up to it; a newer file is only read, and the user
// is told so once.
void InstallDatabaseSchema();
