#pragma once

#include <QTimer>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tavik {

// A one-shot result that one coroutine awaits and some callback provides:
// a stream listener completes it, a single-shot timer fails it, whichever
// comes first; the loser finds it done and does nothing. The waiting
// coroutine resumes directly inside complete() or fail().
template <typename T>
class Completer {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
        bool done = false;
        QTimer* timer = nullptr;

        State() = default;
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        ~State() {
            if (timer) {
                // May run inside the timer's own timeout signal.
                timer->stop();
                timer->deleteLater();
            }
        }
        void finish() {
            done = true;
            if (timer) {
                timer->stop();
            }
            if (auto h = std::exchange(waiter, {})) {
                h.resume();
            }
        }
    };

public:
    Completer() : m_state(std::make_shared<State>()) {}

    bool complete(T value) {
        if (m_state->done) {
            return false;
        }
        auto keep = m_state;
        keep->value.emplace(std::move(value));
        keep->finish();
        return true;
    }

    bool fail(std::exception_ptr error) {
        if (m_state->done) {
            return false;
        }
        auto keep = m_state;
        keep->error = std::move(error);
        keep->finish();
        return true;
    }

    template <typename E>
    bool failWith(E error) {
        return fail(std::make_exception_ptr(std::move(error)));
    }

    // Fails with the error that makeError builds unless completed within the delay.
    void failAfter(std::chrono::milliseconds delay, std::function<std::exception_ptr()> makeError) {
        if (m_state->done) {
            return;
        }
        if (!m_state->timer) {
            m_state->timer = new QTimer();
            m_state->timer->setSingleShot(true);
            // Answer time-outs are part of the protocol: never fire early.
            m_state->timer->setTimerType(Qt::PreciseTimer);
        }
        std::weak_ptr<State> weak = m_state;
        QObject::disconnect(m_state->timer, nullptr, nullptr, nullptr);
        QObject::connect(m_state->timer, &QTimer::timeout,
                         [weak, makeError = std::move(makeError)] {
                             if (auto state = weak.lock(); state && !state->done) {
                                 state->error = makeError();
                                 state->finish();
                             }
                         });
        m_state->timer->start(delay);
    }

    [[nodiscard]] bool isDone() const { return m_state->done; }

    struct Awaiter {
        std::shared_ptr<State> state;
        [[nodiscard]] bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
        T await_resume() {
            if (state->error) {
                std::rethrow_exception(state->error);
            }
            return std::move(*state->value);
        }
    };

    Awaiter operator co_await() const { return Awaiter{m_state}; }

private:
    std::shared_ptr<State> m_state;
};

}  // namespace tavik
