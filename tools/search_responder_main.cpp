// A simulated target that only answers the UDP search, for tests that need it in
// another network namespace. Stops on SIGTERM or SIGINT.
#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "discovery/search_answer.h"
#include "simulator/search_responder.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Answers the target search request."));
    parser.addHelpOption();
    const QCommandLineOption bind({"b", "bind"}, "Address to listen on.", "address", "0.0.0.0");
    const QCommandLineOption port({"p", "port"}, "UDP port to listen on.", "port",
                                  QString::number(tavik::kSearchPort));
    const QCommandLineOption serial("serial", "Serial number text.", "hex", "0011AABBCCDDEEFF");
    const QCommandLineOption product("product", "Product identifier.", "number",
                                     QString::number(tavik::kProductEt));
    const QCommandLineOption firmware("firmware", "Firmware version.", "number", "7");
    const QCommandLineOption lane("lane", "Lane number.", "number", "1");
    const QCommandLineOption busy("busy", "Busy flag (0 or 1); left out when not given.", "flag");
    const QCommandLineOption ip("ip", "Address to report in \"Ip\" instead of our own.", "address");
    const QCommandLineOption tcpPort("tcp-port", "TCP port to report.", "port", "1470");
    const QCommandLineOption udpPort("udp-port", "UDP port to report.", "port", "1471");
    parser.addOptions({bind, port, serial, product, firmware, lane, busy, ip, tcpPort, udpPort});
    // Ends the process itself on --help or an unknown option, so the code below runs only with
    // options it knows.
    parser.process(app);

    tavik::sim::SearchIdentity identity;
    identity.serial = parser.value(serial);
    // Base 0 takes the product in C notation, so 0x10 and 16 mean the same. The other numbers are
    // read as decimal, and text that is no number becomes 0.
    identity.product = parser.value(product).toInt(nullptr, 0);
    identity.firmware = parser.value(firmware).toInt();
    identity.lane = parser.value(lane).toInt();
    identity.tcpPort = parser.value(tcpPort).toInt();
    identity.udpPort = parser.value(udpPort).toInt();
    // Touched only when given on the command line, so that the identity otherwise keeps its unset
    // state.
    if (parser.isSet(busy)) {
        identity.busy = parser.value(busy).toInt();
    }
    if (parser.isSet(ip)) {
        identity.reportedIp = QHostAddress(parser.value(ip));
    }

    tavik::sim::SearchResponder responder(identity);
    if (!responder.listen(QHostAddress(parser.value(bind)),
                          static_cast<quint16>(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "cannot listen on %s:%s\n", qPrintable(parser.value(bind)),
                     qPrintable(parser.value(port)));
        return 1;
    }

    // One line per request, for tests that count requests per sender.
    QObject::connect(&responder, &tavik::sim::SearchResponder::requestReceived,
                     [](const QHostAddress& from) {
                         std::printf("request from %s\n", qPrintable(from.toString()));
                         // Standard output is buffered in blocks when it goes to a pipe; without
                         // the flush a waiting test would not see the line until much later.
                         std::fflush(stdout);
                     });

    // Quit cleanly on a signal: the handler only writes to a pipe the loop watches.
    static int signalPipe[2];
    // Made before the handlers are installed, because they write to it. It is static so that the
    // handler can use it without a capture: only a lambda without captures converts to the
    // function pointer std::signal takes.
    if (::pipe(signalPipe) != 0) {
        return 1;
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    // The byte is not read back: the first one makes the pipe readable, and that alone ends the
    // loop.
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    const auto onSignal = [](int) {
        const char byte = 1;
        // write() may be called inside a signal handler, while Qt's functions may not. A failed
        // write is ignored, as the handler could do nothing about it.
        [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
    };
    // Installed before the line below is printed, so a test that waits for that line can send its
    // signal at once and still get a normal exit.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    // Prints the port really bound, which is how a caller that passed --port 0 learns it.
    std::printf("listening on %s:%u\n", qPrintable(parser.value(bind)), responder.port());
    std::fflush(stdout);
    // A signal that came before this point is not lost: its byte waits in the pipe and the
    // notifier fires once the loop runs.
    return app.exec();
}
