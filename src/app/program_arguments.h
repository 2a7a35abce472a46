#pragma once

#include <string>

// What the command line asks of the window program before any window exists: the program takes
// no arguments of its own but these two, which print and exit without needing a display.
enum class ProgramRequest { OpenWindow, PrintVersion, PrintHelp };

// The first of --version, --help or -h among the arguments wins; anything else is left to the
// toolkit (which ignores what it does not know).
ProgramRequest ReadProgramArguments(int argc, const char* const* argv);

// The lines printed for --version and --help.
std::string VersionText();
std::string HelpText();

// Said on standard error when no display can be reached.
std::string NoDisplayText();
