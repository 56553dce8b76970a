#pragma once

#include <functional>
#include <utility>

#include "core/event_stream.h"

namespace tavik {

// A current value that each new observer receives at once, followed by every
// later value. The first-observer and last-observer hooks let a source start
// and stop itself with its audience.
template <typename T>
class ObservableValue {
public:
    using Observer = std::function<void(const T&)>;

    explicit ObservableValue(T initial = T{}) : m_value(std::move(initial)) {
        m_changes.setOnFirstListener([this] {
            if (m_onFirst) {
                m_onFirst();
            }
        });
        m_changes.setOnLastListenerGone([this] {
            if (m_onLast) {
                m_onLast();
            }
        });
    }
    ObservableValue(const ObservableValue&) = delete;
    ObservableValue& operator=(const ObservableValue&) = delete;

    [[nodiscard]] const T& value() const { return m_value; }

    // Publishes every value set, equal or not; callers that republish only on
    // change compare first.
    void set(T value) {
        m_value = std::move(value);
        m_changes.emit(m_value);
    }

    [[nodiscard]] Subscription observe(Observer observer) {
        // Register first, so that the first-observer hook may already set a value;
        // then replay the value current at that point.
        auto shared = std::make_shared<Observer>(std::move(observer));
        auto ready = std::make_shared<bool>(false);
        auto sub = m_changes.listen([shared, ready](const T& v) {
            if (*ready) {
                (*shared)(v);
            }
        });
        *ready = true;
        (*shared)(m_value);
        return sub;
    }

    [[nodiscard]] bool hasObservers() const { return m_changes.hasListener(); }

    void setOnFirstObserver(std::function<void()> hook) { m_onFirst = std::move(hook); }
    void setOnLastObserverGone(std::function<void()> hook) { m_onLast = std::move(hook); }

private:
    T m_value;
    EventStream<T> m_changes;
    std::function<void()> m_onFirst;
    std::function<void()> m_onLast;
};

}  // namespace tavik
