// tavik-sim: plays the devices that Tavik Et talks to, on addresses and ports
// of the user's choice, so the program can be tried and tested without them.

#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <exception>

#include "simulator/sim_role.h"

namespace {

int g_signalPipe[2] = {-1, -1};

// Only writes to a pipe that the event loop watches: the loop then quits, so
// every role stops in order (an announcement says goodbye).
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavik-sim"));

    auto roles = tavik::sim::allSimRoles();
    QCommandLineParser parser;
    QString description = QStringLiteral("Simulates the devices that Tavik Et talks to.\nRoles:");
    for (const auto& role : roles) {
        description += QStringLiteral("\n  --%1: %2").arg(role->name(), role->description());
    }
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    const QCommandLineOption address(
        QStringLiteral("address"),
        QStringLiteral("Address the simulated devices use (default 127.0.0.1)."),
        QStringLiteral("ip"), QStringLiteral("127.0.0.1"));
    parser.addOption(address);
    for (const auto& role : roles) {
        role->addOptions(parser);
    }
    parser.process(app);

    QTextStream err(stderr);
    int started = 0;
    for (const auto& role : roles) {
        if (!parser.isSet(role->name())) {
            continue;
        }
        try {
            role->start(parser, parser.value(address));
        } catch (const std::exception& error) {
            err << "tavik-sim: " << error.what() << Qt::endl;
            return 2;
        }
        ++started;
    }
    if (started == 0) {
        err << "tavik-sim: choose at least one role; see --help" << Qt::endl;
        return 2;
    }
    if (::pipe(g_signalPipe) != 0) {
        err << "tavik-sim: cannot watch for signals" << Qt::endl;
        return 2;
    }
    QSocketNotifier quitNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    return app.exec();
}
