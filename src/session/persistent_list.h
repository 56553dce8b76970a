#pragma once

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

namespace tavik {

// Random-access iterator over any container with size() and operator[]. It keeps
// an index, not a position in storage, so it stays valid while the shared storage
// behind the container grows.
template <typename Container, typename T>
class IndexIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    IndexIterator() = default;
    IndexIterator(const Container* container, std::size_t index)
        : m_container(container), m_index(static_cast<difference_type>(index)) {}

    reference operator*() const { return (*m_container)[static_cast<std::size_t>(m_index)]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }

    IndexIterator& operator++() {
        ++m_index;
        return *this;
    }
    IndexIterator operator++(int) {
        IndexIterator old = *this;
        ++m_index;
        return old;
    }
    IndexIterator& operator--() {
        --m_index;
        return *this;
    }
    IndexIterator operator--(int) {
        IndexIterator old = *this;
        --m_index;
        return old;
    }
    IndexIterator& operator+=(difference_type n) {
        m_index += n;
        return *this;
    }
    IndexIterator& operator-=(difference_type n) {
        m_index -= n;
        return *this;
    }
    friend IndexIterator operator+(IndexIterator it, difference_type n) { return it += n; }
    friend IndexIterator operator+(difference_type n, IndexIterator it) { return it += n; }
    friend IndexIterator operator-(IndexIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const IndexIterator& a, const IndexIterator& b) {
        return a.m_index - b.m_index;
    }
    friend bool operator==(const IndexIterator& a, const IndexIterator& b) {
        return a.m_index == b.m_index;
    }
    friend auto operator<=>(const IndexIterator& a, const IndexIterator& b) {
        return a.m_index <=> b.m_index;
    }

private:
    const Container* m_container = nullptr;
    difference_type m_index = 0;
};

// Append-only storage whose elements never move: chunk k holds kFirstChunk << k
// elements, so an index maps to its chunk with a few bit operations, a store of n
// elements makes O(log n) allocations, and growing never touches what readers hold.
template <typename T>
class ChunkedStore {
    static constexpr std::size_t kFirstChunk = 16;
    static constexpr unsigned kFirstChunkBits = 4;  // log2(kFirstChunk)
    static constexpr std::size_t kMaxChunks = 40;

public:
    ChunkedStore() = default;
    ChunkedStore(const ChunkedStore&) = delete;
    ChunkedStore& operator=(const ChunkedStore&) = delete;
    ~ChunkedStore() {
        for (std::size_t i = 0; i < m_size; ++i) {
            std::destroy_at(&(*this)[i]);
        }
        for (std::size_t k = 0; k < kMaxChunks && m_chunks[k]; ++k) {
            std::allocator<T>().deallocate(m_chunks[k], kFirstChunk << k);
        }
    }

    [[nodiscard]] std::size_t size() const { return m_size; }

    [[nodiscard]] T& operator[](std::size_t index) const {
        const std::size_t shifted = index + kFirstChunk;
        const auto chunk = static_cast<std::size_t>(std::bit_width(shifted)) - 1 - kFirstChunkBits;
        return m_chunks[chunk][shifted - (kFirstChunk << chunk)];
    }

    void push_back(T item) {
        const std::size_t shifted = m_size + kFirstChunk;
        const auto chunk = static_cast<std::size_t>(std::bit_width(shifted)) - 1 - kFirstChunkBits;
        Q_ASSERT(chunk < kMaxChunks);
        if (!m_chunks[chunk]) {
            m_chunks[chunk] = std::allocator<T>().allocate(kFirstChunk << chunk);
        }
        std::construct_at(&m_chunks[chunk][shifted - (kFirstChunk << chunk)], std::move(item));
        ++m_size;
    }

private:
    std::array<T*, kMaxChunks> m_chunks{};
    std::size_t m_size = 0;
};

// Marks a list that keeps no running value.
struct NoRunning {};

// An immutable list that shares its storage with the lists it was built from.
//
// Each list sees a prefix (its own length) of a shared append-only store. Appending
// to a list whose length is the store's length pushes into the shared store, so
// appending to the newest value costs O(1) amortised; appending to an older value
// (whose store has grown past it) copies its prefix into a new store. Elements within
// a list's prefix are never changed, moved or removed, so a published list never
// changes and references into it stay valid while it lives.
//
// With a Running type, each list also carries the running value over its elements
// (Running{}.plus(first).plus(second)…, in list order), so the fold over any list is
// at hand in O(1).
//
// Published lists may be read anywhere; appending to lists that share a store must
// happen on one thread.
template <typename T, typename Running = NoRunning>
class PersistentList {
    static constexpr bool kKeepsRunning = !std::is_same_v<Running, NoRunning>;
    using Store = ChunkedStore<T>;

public:
    using value_type = T;
    using const_iterator = IndexIterator<PersistentList, T>;
    using iterator = const_iterator;

    PersistentList() = default;
    PersistentList(std::initializer_list<T> items) {
        for (const T& item : items) {
            pushOwned(item);
        }
    }

    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }

    [[nodiscard]] const T& operator[](std::size_t index) const {
        Q_ASSERT(index < m_size);
        return (*m_store)[index];
    }
    [[nodiscard]] const T& front() const { return (*this)[0]; }
    [[nodiscard]] const T& back() const { return (*this)[m_size - 1]; }

    [[nodiscard]] const_iterator begin() const { return const_iterator(this, 0); }
    [[nodiscard]] const_iterator end() const { return const_iterator(this, m_size); }

    // This list followed by item. This list is unchanged.
    [[nodiscard]] PersistentList append(T item) const {
        PersistentList result = *this;
        if (m_store && m_store->size() != m_size) {
            result.m_store = std::make_shared<Store>();
            for (std::size_t i = 0; i < m_size; ++i) {
                result.m_store->push_back((*m_store)[i]);
            }
        }
        result.pushOwned(std::move(item));
        return result;
    }

    // The running value over the whole list (Running{} when empty).
    [[nodiscard]] const Running& running() const requires kKeepsRunning { return m_running; }

    // True when both lists read the same storage (tells sharing from copying).
    [[nodiscard]] bool sharesStorageWith(const PersistentList& other) const {
        return m_store != nullptr && m_store == other.m_store;
    }

    // Element by element. Lists that read the same prefix of one store are equal
    // without a walk, so comparing a value with its successor costs O(1).
    friend bool operator==(const PersistentList& a, const PersistentList& b) {
        if (a.m_size != b.m_size) {
            return false;
        }
        if (a.m_size == 0 || a.m_store == b.m_store) {
            return true;
        }
        return std::equal(a.begin(), a.end(), b.begin());
    }

private:
    // Only for a list whose length is its store's length (or that has no store).
    void pushOwned(T item) {
        if (!m_store) {
            m_store = std::make_shared<Store>();
        }
        if constexpr (kKeepsRunning) {
            const Running next = m_running.plus(item);
            m_store->push_back(std::move(item));
            m_running = next;
        } else {
            m_store->push_back(std::move(item));
        }
        ++m_size;
    }

    std::shared_ptr<Store> m_store;
    std::size_t m_size = 0;
    [[no_unique_address]] Running m_running{};
};

}  // namespace tavik
