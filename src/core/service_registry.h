#pragma once

#include <QString>
#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace tavik {

// Maps a role (a type) to the one service that plays it. Roles are registered
// once, in the start-up order; eager roles hold a built object, lazy roles a
// factory that runs on the first look-up.
class ServiceRegistry {
public:
    class Error : public std::logic_error {
        using std::logic_error::logic_error;
    };

    ServiceRegistry() = default;
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;
    // Services go in the reverse order of their registration: each outlives the ones built
    // from it.
    ~ServiceRegistry();

    static ServiceRegistry& instance();

    template <typename Role>
    void registerSingleton(std::shared_ptr<Role> service) {
        if (!service) {
            throw Error(std::string("null service for role ") + typeid(Role).name());
        }
        insert(typeid(Role), Entry{std::shared_ptr<void>(service, service.get()), {}});
    }

    template <typename Role>
    void registerLazySingleton(std::function<std::shared_ptr<Role>()> factory) {
        insert(typeid(Role), Entry{{}, [factory = std::move(factory)]() -> std::shared_ptr<void> {
                                       auto made = factory();
                                       return std::shared_ptr<void>(made, made.get());
                                   }});
    }

    template <typename Role>
    [[nodiscard]] Role& get() {
        return *static_cast<Role*>(resolve(typeid(Role)).get());
    }

    template <typename Role>
    [[nodiscard]] std::shared_ptr<Role> getShared() {
        auto raw = resolve(typeid(Role));
        return std::shared_ptr<Role>(raw, static_cast<Role*>(raw.get()));
    }

    template <typename Role>
    [[nodiscard]] bool isRegistered() const {
        return m_entries.count(typeid(Role)) != 0;
    }

    // Whether a lazy role has been built yet (eager roles always have).
    template <typename Role>
    [[nodiscard]] bool isBuilt() const {
        auto it = m_entries.find(typeid(Role));
        return it != m_entries.end() && it->second.object != nullptr;
    }

    // Role names in registration order, for the start-up report.
    [[nodiscard]] const std::vector<std::type_index>& order() const { return m_order; }

    // Drops every entry, the last registered first; only tests that build several registries
    // in one process use it.
    void clear();

private:
    struct Entry {
        std::shared_ptr<void> object;
        std::function<std::shared_ptr<void>()> factory;
    };
    void insert(std::type_index role, Entry entry);
    std::shared_ptr<void> resolve(std::type_index role);

    std::unordered_map<std::type_index, Entry> m_entries;
    std::vector<std::type_index> m_order;
};

}  // namespace tavik
