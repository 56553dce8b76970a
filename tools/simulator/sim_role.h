#pragma once

#include <QCommandLineParser>
#include <QString>
#include <memory>
#include <vector>

namespace tavik::sim {

// One thing the tavik-sim program can play (a target, later search answers, a
// lane server, a multicast-DNS announcement). Each role adds its own
// command-line options, is switched on by its own option, and starts from
// the parsed options. Options shared by every role (--address) belong to the
// program. To add a role, implement this interface and list it in allSimRoles().
class SimRole {
public:
    virtual ~SimRole() = default;

    // The option that switches the role on, e.g. "target".
    [[nodiscard]] virtual QString name() const = 0;
    [[nodiscard]] virtual QString description() const = 0;
    virtual void addOptions(QCommandLineParser& parser) = 0;
    // Starts the role on the address; fails with std::runtime_error whose text
    // is shown to the user. The role owns what it starts until the program ends.
    virtual void start(const QCommandLineParser& parser, const QString& address) = 0;
};

// Every role the program offers, in the order of the help text.
[[nodiscard]] std::vector<std::unique_ptr<SimRole>> allSimRoles();

}  // namespace tavik::sim
