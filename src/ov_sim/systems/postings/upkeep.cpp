#include "ov_sim/systems/postings/upkeep.hpp"

namespace ov_sim::systems::postings {

void release_camp(foes::camps::Camps&, std::uint64_t, std::vector<std::uint32_t>&) {}
void place_camp(const ov_realm::Realm&, Postings&, std::size_t, foes::camps::Camps&, std::vector<std::uint64_t>&) {}

void tend_postings(ov_ecs::Res<trade::sites::TradeData>, ov_ecs::Res<Tuning>, ov_ecs::Res<DayClock>,
                   ov_ecs::ResMut<ids::Ids>, ov_ecs::ResMut<Postings>, ov_ecs::ResMut<foes::camps::Camps>,
                   ov_ecs::ResMut<events::Events>, ov_ecs::Local<UpkeepScratch>, ov_ecs::Commands, UpkeepPlayers,
                   UpkeepFoes) {}

}  // namespace ov_sim::systems::postings
