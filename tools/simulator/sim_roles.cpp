#include "simulator/announce_role.h"
#include "simulator/lane_server_role.h"
#include "simulator/search_role.h"
#include "simulator/sim_role.h"
#include "simulator/target_role.h"

namespace tavik::sim {

std::vector<std::unique_ptr<SimRole>> allSimRoles() {
    // Roles start in this order: a role that reports another's ports follows it.
    std::vector<std::unique_ptr<SimRole>> roles;
    auto target = std::make_unique<TargetRole>();
    auto search = std::make_unique<SearchRole>(target.get());
    auto laneServer = std::make_unique<LaneServerRole>();
    auto announce = std::make_unique<AnnounceRole>(laneServer.get());
    roles.push_back(std::move(target));
    roles.push_back(std::move(search));
    roles.push_back(std::move(laneServer));
    roles.push_back(std::move(announce));
    return roles;
}

}  // namespace tavik::sim
