/*
 * Stores a cancel callback and runs it at most once: on cancel(), on destruction, or when another
 * subscription is moved in.
 */
#pragma once

#include <functional>
#include <utility>

namespace tavik {

// Move-only handle of a listener registration: dropping it unsubscribes.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    // exchange leaves other definitely empty; a plain std::function move does not promise that,
    // and other's destructor could then cancel the registration just taken over.
    Subscription(Subscription&& other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    ~Subscription() { cancel(); }

    void cancel() {
        // Emptied before the call, so a callback that reaches this handle again finds nothing left
        // to run.
        if (auto cancelFn = std::exchange(m_cancel, {})) {
            cancelFn();
        }
    }
    [[nodiscard]] bool active() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

}  // namespace tavik
