#include <QGuiApplication>

#include "app/program.h"

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const int code = tavik::runProgram(tavik::ServiceRegistry::instance(), tavik::StartupOptions{});
    // The services go while Qt is still there, not among the static objects at exit.
    tavik::ServiceRegistry::instance().clear();
    return code;
}
