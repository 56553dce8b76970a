/*
 * Turns the program's arguments into a CommandLine value and prints the answer for runs that open
 * no window. The system's strings are decoded into a QStringList, the parser reads that list and
 * settles on one action, and the printer sends the prepared text to the matching stream. Nothing
 * here prints or exits while parsing, so the caller decides what follows. The text is complete
 * when parsing returns, which leaves the printer only a stream to choose.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <cstdio>

#include "core/app_diagnostics.h"

namespace tavik {

namespace {

const QString kProgramName = QStringLiteral("tavik-et");

// The options that QGuiApplication takes out of the arguments itself (those with a value and
// those without), hidden from the help: they are Qt's, documented with it.
const QStringList kQtOptionsWithValue{
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),    QStringLiteral("session"),
    QStringLiteral("display"),         QStringLiteral("geometry"),
};
const QStringList kQtOptionsWithoutValue{QStringLiteral("reverse")};

// Qt's help begins with the usage line, naming the program as the application object knows it
// (or a placeholder before there is one): the program's own name in its place.
QString usageAndOptions(const QCommandLineParser& parser) {
    // The first newline ends Qt's usage line. The rest is taken from that newline on, so the
    // description and option list still start on a line of their own. With no newline at all, a
    // bare one is added to end the usage line.
    const QString help = parser.helpText();
    const qsizetype endOfUsage = help.indexOf(QLatin1Char('\n'));
    return QStringLiteral("Usage: %1 [options]").arg(kProgramName) +
           (endOfUsage < 0 ? QString(QLatin1Char('\n')) : help.mid(endOfUsage));
}

CommandLine refused(const QString& why, const QCommandLineParser& parser) {
    CommandLine answer;
    answer.action = CommandLine::Action::Refuse;
    // For a stray argument "x" this reads "tavik-et: Unexpected argument 'x'.", then a blank line,
    // then the usage.
    answer.text = kProgramName + QStringLiteral(": ") + why + QStringLiteral("\n\n") +
                  usageAndOptions(parser);
    return answer;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's own options are words after one dash ("-platform xcb").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Display and scoring for electronic shooting targets."));
    // Since single-dash words are read as long options, "-h" works but a bundle such as "-hv" is
    // looked up as one option named "hv" and refused.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and ends."));
    const QCommandLineOption exitAfterFirstFrame(
        QStringLiteral("exit-after-first-frame"),
        QStringLiteral("Ends the program once its window has drawn its first frame, with the "
                       "exit code it has when that window is closed: for checking an "
                       "installation."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(exitAfterFirstFrame);
    // Without these entries the parser would report "-platform" as unknown. The value name makes
    // each option consume the next argument; otherwise the "xcb" of "-platform xcb" would be left
    // as a positional argument and refused below.
    for (const QString& name : kQtOptionsWithValue) {
        QCommandLineOption option(name, QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const QString& name : kQtOptionsWithoutValue) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // parse() only reports failure, whereas process() would print and end the program itself. An
    // unknown option is refused here even when --help is also given.
    if (!parser.parse(arguments)) {
        return refused(parser.errorText(), parser);
    }
    CommandLine answer;
    // Help is tested before version, and both before stray arguments: "-v -h" shows the help, and
    // "--version x" still shows the version.
    if (parser.isSet(help)) {
        answer.action = CommandLine::Action::ShowHelp;
        answer.text = usageAndOptions(parser);
        return answer;
    }
    if (parser.isSet(version)) {
        answer.action = CommandLine::Action::ShowVersion;
        answer.text = kProgramName + QLatin1Char(' ') +
                      AppDiagnostics::chooseVersionText(QStringLiteral(TAVIK_VERSION),
                                                        QStringLiteral(TAVIK_BUILD_ID)) +
                      QLatin1Char('\n');
        return answer;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return refused(QStringLiteral("Unexpected argument '%1'.")
                           .arg(parser.positionalArguments().constFirst()),
                       parser);
    }
    // The action stays at its default, Run, when none of the cases above returned.
    answer.program.exitAfterFirstFrame = parser.isSet(exitAfterFirstFrame);
    return answer;
}

QStringList commandLineArguments(int argc, const char* const* argv) {
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

int answerCommandLine(const CommandLine& commandLine) {
    std::FILE* stream = commandLine.action == CommandLine::Action::Refuse ? stderr : stdout;
    // The text goes out in the system's local encoding, the same one the arguments are decoded
    // from. It is written by byte count and then flushed, so it is out before the caller ends the
    // program.
    const QByteArray text = commandLine.text.toLocal8Bit();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stream);
    std::fflush(stream);
    return commandLine.exitCode();
}

}  // namespace tavik
