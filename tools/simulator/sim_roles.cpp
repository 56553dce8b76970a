/*
 * Builds a new list of roles, currently one TargetRole, and hands its ownership to the caller.
 */
#include "simulator/sim_role.h"
#include "simulator/target_role.h"

namespace tavik::sim {

std::vector<std::unique_ptr<SimRole>> allSimRoles() {
    std::vector<std::unique_ptr<SimRole>> roles;
    roles.push_back(std::make_unique<TargetRole>());
    return roles;
}

}  // namespace tavik::sim
