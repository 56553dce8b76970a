// tavik-sim: plays the devices that Tavik Et talks to, on addresses and ports
// of the user's choice, so the program can be tried and tested without them.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <exception>

#include "simulator/sim_role.h"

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
    // Each role must register an option equal to its name() here, because the start loop looks it
    // up with isSet(), which is false for an option the parser doesn't know.
    for (const auto& role : roles) {
        role->addOptions(parser);
    }
    // process() exits the program itself on --help or an unknown option, so all options must be
    // added before it.
    parser.process(app);

    QTextStream err(stderr);
    int started = 0;
    for (const auto& role : roles) {
        if (!parser.isSet(role->name())) {
            continue;
        }
        // The first role that throws ends the program with code 2, even if earlier roles have
        // already started.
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
    // Qt delivers socket and timer events from this loop; roles stays in scope until it returns.
    return app.exec();
}
