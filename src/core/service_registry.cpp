#include "core/service_registry.h"

namespace tavik {

ServiceRegistry& ServiceRegistry::instance() {
    static ServiceRegistry registry;
    return registry;
}

void ServiceRegistry::insert(std::type_index role, Entry entry) {
    if (m_entries.count(role) != 0) {
        throw Error(std::string("role registered twice: ") + role.name());
    }
    m_entries.emplace(role, std::move(entry));
    m_order.push_back(role);
}

std::shared_ptr<void> ServiceRegistry::resolve(std::type_index role) {
    auto it = m_entries.find(role);
    if (it == m_entries.end()) {
        throw Error(std::string("role not registered: ") + role.name());
    }
    if (!it->second.object) {
        // The factory may look up other roles, which must already be registered.
        auto factory = it->second.factory;
        auto made = factory();
        if (!made) {
            throw Error(std::string("lazy factory returned nothing for role ") + role.name());
        }
        it = m_entries.find(role);
        it->second.object = std::move(made);
    }
    return it->second.object;
}

ServiceRegistry::~ServiceRegistry() {
    clear();
}

void ServiceRegistry::clear() {
    while (!m_order.empty()) {
        const std::type_index role = m_order.back();
        m_order.pop_back();
        // Taken out before it is destroyed: destroying a service may look at the registry.
        auto node = m_entries.extract(role);
    }
    m_entries.clear();
}

}  // namespace tavik
