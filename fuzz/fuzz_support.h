#pragma once
// Shared set-up of the fuzz programs: a quiet log, an application object for
// the timers and deferred deletes of the code under test, a property check
// that stops the fuzzer, and a way to run a coroutine of the program to its end
// without an event loop.

#include <qcoro/qcorotask.h>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QtGlobal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/failures.h"

namespace tavik::fuzz {

// A violated property is a finding: stop here, so libFuzzer keeps the input.
inline void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

inline void silence(QtMsgType, const QMessageLogContext&, const QString&) {}

// Quiet log (Qt's own warnings included), and one application object for the whole run: QTimer and
// deleteLater need it, and the program's answer waits start timers.
inline void initialize() {
    // Disabled categories skip formatting their lines, which keeps the runs fast.
    QLoggingCategory::setFilterRules(QStringLiteral("tavik.*=false"));
    qInstallMessageHandler(silence);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// Deletes the objects that the code under test handed to deleteLater (the
// timers of finished answer waits); without an event loop they would pile up.
inline void flushDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// How a coroutine of the program ended, once it has.
template <typename T>
struct Outcome {
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;

    [[nodiscard]] bool succeeded() const { return done && !error; }
    // The failure it ended with, when that is one of the program's typed
    // failures; anything else escaping the program is a finding.
    [[nodiscard]] std::optional<QString> failureText() const {
        if (!error) {
            return std::nullopt;
        }
        try {
            std::rethrow_exception(error);
        } catch (const Failure& failure) {
            return failure.text();
        } catch (const std::exception& other) {
            std::fprintf(stderr, "untyped exception escaped: %s\n", other.what());
            __builtin_trap();
        }
    }
    // True when it ended with a failure of type F.
    template <typename F>
    [[nodiscard]] bool failedWith() const {
        if (!error) {
            return false;
        }
        try {
            std::rethrow_exception(error);
        } catch (const F&) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

// Runs `task` (the program's tasks start at once) and records how it ends into
// `outcome`. The answer waits of the program resume directly inside the packet
// handler, so feeding packets drives it on without an event loop.
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = true;
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        // Kept, not hidden: failureText() classifies it and traps on the unexpected.
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

template <typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task) {
    auto outcome = std::make_shared<Outcome<T>>();
    drive(std::move(task), outcome);
    return outcome;
}

// Cuts the input into datagrams, each written as a two-byte big-endian length
// and that many bytes; a last length that runs past the end takes what is left.
inline std::vector<QByteArrayView> splitDatagrams(QByteArrayView bytes) {
    std::vector<QByteArrayView> datagrams;
    qsizetype offset = 0;
    while (offset + 2 <= bytes.size()) {
        const auto length = static_cast<qsizetype>(static_cast<unsigned char>(bytes[offset]) << 8 |
                                                   static_cast<unsigned char>(bytes[offset + 1]));
        offset += 2;
        const qsizetype take = std::min(length, bytes.size() - offset);
        datagrams.push_back(bytes.sliced(offset, take));
        offset += take;
    }
    return datagrams;
}

}  // namespace tavik::fuzz
