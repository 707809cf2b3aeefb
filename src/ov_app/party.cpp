/*
 * Answers small questions about party members and the entities behind them; the lookups report an
 * absent member, entity or component as null or none instead of failing.
 */
#include "ov_app/party.hpp"

#include "ov_rules/progress.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/level_curve.hpp"
#include "ov_sim/lookups.hpp"

#include <algorithm>

namespace ov_app::party {

// Points into `members`, so the result is good only until that vector changes.
const PartyMember* Party::member(std::uint32_t id) const {
  const auto it = std::find_if(members.begin(), members.end(), [&](const PartyMember& m) { return m.sim_id == id; });
  return it == members.end() ? nullptr : &*it;
}

std::optional<std::string_view> member_title(const ov_ecs::World& sim, std::uint32_t id) {
  const std::optional<ov_ecs::EntityRef> entity = ov_sim::find_entity(sim, id);
  if (!entity) return std::nullopt;
  const auto* gear = entity->get<ov_sim::fighting::Gear>();
  const auto* curve = sim.get_resource<ov_sim::LevelCurve>();
  if (gear == nullptr || curve == nullptr) return std::nullopt;
  return ov_rules::progress::title_for(ov_rules::progress::skill_levels(curve->thresholds, gear->experience)).text;
}

const ov_sim::belongings::Knight* knight_of(const ov_ecs::EntityRef& entity) {
  return entity.get<ov_sim::belongings::Knight>();
}

bool same_owner(const ov_sim::belongings::Knight* knight, const std::optional<std::string>& owner) {
  // Past this line both are present, so both can be dereferenced.
  if (knight == nullptr || !owner) return knight == nullptr && !owner;
  return knight->name == *owner;
}

const ov_sim::riding::Horse* horse_of(const ov_ecs::World& sim, ov_ecs::Entity entity) {
  // A handle can outlive its entity, so it is checked before the component is read.
  if (!sim.contains(entity)) return nullptr;
  return sim.get<ov_sim::riding::Horse>(entity);
}

}  // namespace ov_app::party
