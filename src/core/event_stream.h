#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/subscription.h"

namespace tavik {

// Broadcast stream: delivers each event synchronously to the listeners it has at
// that moment and drops events nobody listens to. Listeners may subscribe,
// unsubscribe or destroy the stream from inside a delivery.
template <typename T>
class EventStream {
public:
    using Listener = std::function<void(const T&)>;

    EventStream() : m_shared(std::make_shared<Shared>()) {}
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    [[nodiscard]] Subscription listen(Listener listener) {
        const auto id = ++m_shared->nextId;
        m_shared->entries.push_back(Entry{id, std::make_shared<Listener>(std::move(listener))});
        const bool first = m_shared->entries.size() == 1;
        std::weak_ptr<Shared> weak = m_shared;
        if (first && m_shared->onFirstListener) {
            m_shared->onFirstListener();
        }
        return Subscription([weak, id] {
            if (auto shared = weak.lock()) {
                shared->remove(id);
            }
        });
    }

    void emit(const T& value) {
        if (m_shared->entries.empty()) {
            return;
        }
        // Deliver to a snapshot; a listener removed during the delivery is skipped.
        auto keep = m_shared;
        const auto snapshot = keep->entries;
        for (const auto& entry : snapshot) {
            if (keep->contains(entry.id)) {
                (*entry.listener)(value);
            }
        }
    }

    [[nodiscard]] bool hasListener() const { return !m_shared->entries.empty(); }
    [[nodiscard]] std::size_t listenerCount() const { return m_shared->entries.size(); }

    // Hooks for sources that run only while someone listens.
    void setOnFirstListener(std::function<void()> hook) {
        m_shared->onFirstListener = std::move(hook);
    }
    void setOnLastListenerGone(std::function<void()> hook) {
        m_shared->onLastListener = std::move(hook);
    }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Listener> listener;
    };
    struct Shared {
        std::vector<Entry> entries;
        std::uint64_t nextId = 0;
        std::function<void()> onFirstListener;
        std::function<void()> onLastListener;

        [[nodiscard]] bool contains(std::uint64_t id) const {
            for (const auto& e : entries) {
                if (e.id == id) {
                    return true;
                }
            }
            return false;
        }
        void remove(std::uint64_t id) {
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if (it->id == id) {
                    entries.erase(it);
                    if (entries.empty() && onLastListener) {
                        onLastListener();
                    }
                    return;
                }
            }
        }
    };
    std::shared_ptr<Shared> m_shared;
};

// Single-listener stream: events are buffered while nobody listens and handed,
// in order, to the one listener when it subscribes. A second concurrent
// listener is a programming error.
template <typename T>
class SingleListenerStream {
public:
    using Listener = std::function<void(const T&)>;

    SingleListenerStream() : m_shared(std::make_shared<Shared>()) {}
    SingleListenerStream(const SingleListenerStream&) = delete;
    SingleListenerStream& operator=(const SingleListenerStream&) = delete;

    [[nodiscard]] Subscription listen(Listener listener) {
        if (m_shared->listener) {
            throw std::logic_error("SingleListenerStream already has a listener");
        }
        const auto generation = ++m_shared->generation;
        m_shared->listener = std::make_shared<Listener>(std::move(listener));
        std::weak_ptr<Shared> weak = m_shared;
        // Hand over what was buffered, stopping if the listener cancels meanwhile.
        auto keep = m_shared;
        while (!keep->buffer.empty() && keep->listener && keep->generation == generation) {
            T value = std::move(keep->buffer.front());
            keep->buffer.pop_front();
            auto current = keep->listener;
            (*current)(value);
        }
        return Subscription([weak, generation] {
            if (auto shared = weak.lock()) {
                if (shared->generation == generation) {
                    shared->listener.reset();
                }
            }
        });
    }

    void emit(const T& value) {
        if (auto current = m_shared->listener) {
            auto keep = m_shared;
            (*current)(value);
        } else {
            m_shared->buffer.push_back(value);
        }
    }

    [[nodiscard]] bool hasListener() const { return static_cast<bool>(m_shared->listener); }
    [[nodiscard]] std::size_t buffered() const { return m_shared->buffer.size(); }

private:
    struct Shared {
        std::shared_ptr<Listener> listener;
        std::deque<T> buffer;
        std::uint64_t generation = 0;
    };
    std::shared_ptr<Shared> m_shared;
};

}  // namespace tavik
