#pragma once

#include <QCoro/QCoroTask>
#include <exception>
#include <optional>
#include <type_traits>

namespace tavik::test {

// Runs a nested event loop until the task ends and returns its result or
// rethrows its failure. QCoro 0.8's own waitFor never returns when the task
// fails, which would turn a failing test into a time-out.
template <typename T>
T runTask(QCoro::Task<T>& task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([&]() -> QCoro::Task<void> {
            try {
                co_await task;
            } catch (const std::exception&) {
                error = std::current_exception();
            }
        }());
        if (error) {
            std::rethrow_exception(error);
        }
    } else {
        std::optional<T> result;
        QCoro::waitFor([&]() -> QCoro::Task<void> {
            try {
                result = co_await task;
            } catch (const std::exception&) {
                error = std::current_exception();
            }
        }());
        if (error) {
            std::rethrow_exception(error);
        }
        return std::move(*result);
    }
}

template <typename T>
T runTask(QCoro::Task<T>&& task) {
    return runTask(task);
}

// The text of the failure of type E the task ends with, or "no failure".
template <typename E, typename T>
QString failureText(QCoro::Task<T>& task) {
    try {
        runTask(task);
    } catch (const E& error) {
        return error.text();
    }
    return QStringLiteral("no failure");
}

}  // namespace tavik::test
