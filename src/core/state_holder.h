#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <exception>
#include <functional>
#include <utility>

#include "core/event_stream.h"
#include "core/logging.h"

namespace tavik {

// A holder's handler failed: the event is dropped, with a warning. Out of line, so that the
// handlers' coroutine frames hold no logging category of their own.
void logDroppedEvent(const QString& holder, const std::exception& error);

// Receives the trace of every state holder built while it is installed.
class HolderObserver {
public:
    virtual ~HolderObserver() = default;
    virtual void onEvent(const QString& holder, const QString& event) {
        Q_UNUSED(holder);
        Q_UNUSED(event);
    }
    virtual void onChange(const QString& holder, const QString& change) {
        Q_UNUSED(holder);
        Q_UNUSED(change);
    }

    // The observer that holders take when they are built; a silent one by default.
    static HolderObserver* installed();
    static void install(HolderObserver* observer);
};

// Writes holder traces to the "tavik.holders" debug category.
class TraceHolderObserver : public HolderObserver {
public:
    void onEvent(const QString& holder, const QString& event) override;
    void onChange(const QString& holder, const QString& change) override;
};

// One immutable current state, a queue of events handled one at a time by a
// coroutine handler, no publication of a state equal to the current one. A
// handler that fails drops its event and keeps whatever state it reached.
template <typename State, typename Event>
class StateHolder : public QObject {
public:
    using Listener = std::function<void(const State&)>;

    StateHolder(QString typeName, State initial)
        : m_typeName(std::move(typeName)),
          m_state(std::move(initial)),
          m_observer(HolderObserver::installed()) {}

    [[nodiscard]] const State& state() const { return m_state; }
    [[nodiscard]] const QString& typeName() const { return m_typeName; }

    // New states only.
    [[nodiscard]] Subscription listen(Listener listener) {
        return m_states.listen(std::move(listener));
    }

    // The current state at once, then every new one.
    [[nodiscard]] Subscription watch(Listener listener) {
        auto shared = std::make_shared<Listener>(std::move(listener));
        auto sub = m_states.listen([shared](const State& s) { (*shared)(s); });
        (*shared)(m_state);
        return sub;
    }

    void add(Event event) {
        if (m_observer) {
            m_observer->onEvent(m_typeName, describeEvent(event));
        }
        m_queue.push_back(std::move(event));
        if (!m_running) {
            drain();
        }
    }

    // True when no event is queued or being handled.
    [[nodiscard]] bool isIdle() const { return !m_running && m_queue.empty(); }

protected:
    virtual QCoro::Task<void> handle(Event event) = 0;

    [[nodiscard]] virtual QString describeEvent(const Event& event) const {
        Q_UNUSED(event);
        return QStringLiteral("event");
    }
    [[nodiscard]] virtual QString describeState(const State& state) const {
        Q_UNUSED(state);
        return QStringLiteral("state");
    }

    void emitState(State next) {
        if (next == m_state) {
            return;
        }
        if (m_observer) {
            m_observer->onChange(m_typeName,
                                 QStringLiteral("Change { currentState: %1, nextState: %2 }")
                                     .arg(describeState(m_state), describeState(next)));
        }
        m_state = std::move(next);
        m_states.emit(m_state);
    }

private:
    QCoro::Task<void> drain() {
        QPointer<QObject> self(this);
        m_running = true;
        while (!m_queue.empty()) {
            Event event = std::move(m_queue.front());
            m_queue.pop_front();
            try {
                co_await handle(std::move(event));
            } catch (const std::exception& error) {
                logDroppedEvent(m_typeName, error);
            }
            if (!self) {
                co_return;
            }
        }
        m_running = false;
    }

    QString m_typeName;
    State m_state;
    HolderObserver* m_observer;
    EventStream<State> m_states;
    std::deque<Event> m_queue;
    bool m_running = false;
};

}  // namespace tavik
