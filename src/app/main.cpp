#include <QGuiApplication>

#include "app/command_line.h"
#include "app/program.h"

int main(int argc, char* argv[]) {
    // --help, --version and wrong arguments are answered before the application object exists:
    // it would connect to the display.
    const tavik::CommandLine commandLine =
        tavik::parseCommandLine(tavik::commandLineArguments(argc, argv));
    if (commandLine.action != tavik::CommandLine::Action::Run) {
        return tavik::answerCommandLine(commandLine);
    }
    QGuiApplication app(argc, argv);
    const int code = tavik::runProgram(tavik::ServiceRegistry::instance(), tavik::StartupOptions{},
                                       commandLine.program);
    // The services go while Qt is still there, not among the static objects at exit.
    tavik::ServiceRegistry::instance().clear();
    return code;
}
