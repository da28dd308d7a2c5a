#pragma once
// The program's entry: global state, the login window, the message loop.
int StartProgram(int argc, char** argv);

// Tells the database units the schema version of the program's files and how
// an older file is brought up to it; a newer file is only read, and the user
// is told so once.
void InstallDatabaseSchema();
