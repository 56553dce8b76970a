#pragma once

#include <QString>
#include <QStringList>

#include "app/program.h"

namespace tavik {

// What the program's arguments ask for. They are read before the application object exists, so
// that --help and --version work in a terminal without a display and never open a window.
struct CommandLine {
    enum class Action {
        Run,          // open the window
        ShowHelp,     // print `text` on standard output, end with 0
        ShowVersion,  // print `text` on standard output, end with 0
        Refuse,       // print `text` (what is wrong, then the usage) on standard error, end with 2
    };
    Action action = Action::Run;
    // What the window's run takes from the arguments (for Run).
    ProgramOptions program;
    QString text;

    // The exit code for the actions that end without a window.
    [[nodiscard]] int exitCode() const { return action == Action::Refuse ? 2 : 0; }
};

// Reads the arguments, the program's name first. The options every Qt program takes (such as
// "-platform name") are accepted and left for the application object, which takes them out
// itself.
[[nodiscard]] CommandLine parseCommandLine(const QStringList& arguments);

// The arguments as the system passed them to main.
[[nodiscard]] QStringList commandLineArguments(int argc, const char* const* argv);

// Prints the text of an action that ends without a window and returns its exit code.
int answerCommandLine(const CommandLine& commandLine);

}  // namespace tavik
