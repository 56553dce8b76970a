#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace tavik {

// Base of the program's typed failures. Each carries the exact text that
// callers, trace lines and tests check.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& text) : std::runtime_error(text.toStdString()) {}
    explicit Failure(const std::string& text) : std::runtime_error(text) {}
    explicit Failure(const char* text) : std::runtime_error(text) {}
    [[nodiscard]] QString text() const { return QString::fromUtf8(what()); }
};

// A connection to a device could not be made or was refused.
class ConnectionFailure : public Failure {
    using Failure::Failure;
};

// Something was to be sent while the transport had no open connection.
class TransportNotConnected : public Failure {
public:
    TransportNotConnected() : Failure("TransportNotConnected") {}
    using Failure::Failure;
};

// An answer did not arrive in time.
class TimeoutFailure : public Failure {
    using Failure::Failure;
};

// An argument is outside what the operation accepts.
class ArgumentError : public Failure {
    using Failure::Failure;
};

// Received or stored data does not have the expected form.
class FormatError : public Failure {
    using Failure::Failure;
};

// A value has the wrong JSON type (a string where a number belongs, a null for a required key).
class TypeError : public FormatError {
    using FormatError::FormatError;
};

// The operation exists but this kind of object does not support it.
class NotImplementedFailure : public Failure {
    using Failure::Failure;
};

// A look-up found nothing.
class NoElementError : public Failure {
public:
    NoElementError() : Failure("No element") {}
    using Failure::Failure;
};

}  // namespace tavik
