/*
 * Turns the command line into one request and builds the texts for the terminal, returning them as
 * strings and printing nothing itself.
 */
#include "app/program_arguments.h"

#include <string_view>

ProgramRequest ReadProgramArguments(int argc, const char* const* argv) {
    // Starts at 1, past the program's own name; with no arguments the loop is skipped and the
    // window opens.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Compares the whole argument, case included: "--Version" or "--version=1" is passed over.
        if (argument == "--version") return ProgramRequest::PrintVersion;
        if (argument == "--help" || argument == "-h") return ProgramRequest::PrintHelp;
    }
    return ProgramRequest::OpenWindow;
}

std::string VersionText() {
    // Starting from a std::string lets + join the pieces.
    return std::string("varnel ") + VARNEL_VERSION + "\n";
}

std::string HelpText() {
    return "usage: varnel [--help | --version]\n"
           "Shows the pictures of a folder as a paged grid of thumbnails and renames, converts,\n"
           "resizes, copies, moves or deletes the chosen ones in one go (the windows are in\n"
           "Chinese). It needs a graphical session. For the command-line converter see\n"
           "varnel-convert --help.\n";
}

std::string NoDisplayText() {
    return "varnel: no display found (DISPLAY and WAYLAND_DISPLAY are not set). Start it from a "
           "desktop session, or under a virtual display: xvfb-run varnel\n";
}
