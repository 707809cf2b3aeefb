#include "ov_sim/view/death.hpp"

#include "ov_base/numeric.hpp"
#include "ov_realm/respawn.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <algorithm>

namespace ov_sim::systems::items::death {

namespace {

// The name a being answers to as a sack owner: its knight's name, or none.
std::optional<std::string> knight_name(const ov_ecs::EntityRef& entity) {
  const belongings::Knight* knight = entity.get<belongings::Knight>();
  if (knight == nullptr) return std::nullopt;
  return knight->name;
}

// A fallen knight comes back at a respawn place only in the exploration game, and not when the world's
// options say never.
bool respawn_wanted(const ov_ecs::World& world, const ov_ecs::EntityRef& entity) {
  const fighting::Combat* combat = entity.get<fighting::Combat>();
  const bool fallen = combat != nullptr && combat->state == fighting::kCombatFallen;
  const WorldOptions& options = world.resource<WorldOptions>();
  return fallen && options.type == GameType::Exploration && options.respawn != ov_rules::options::Respawn::Never;
}

SackSummary summary_of(const belongings::Sack& sack) {
  return SackSummary{.x = ov_base::round_half_up(sack.x),
                     .z = ov_base::round_half_up(sack.z),
                     .coins = sack.coins,
                     .items = static_cast<std::uint32_t>(sack.items.size()),
                     .stamp = sack.stamp,
                     .held = static_cast<std::uint8_t>(sack.holder != 0 ? 1 : 0)};
}

// The first mortal knight with the sack's owner name (an ownerless sack: the first without a name), else 0.
std::uint32_t owner_id(const std::vector<MortalKnight>& knights, const std::optional<std::string>& owner) {
  const auto found = std::ranges::find(knights, owner, &MortalKnight::second);
  return found == knights.end() ? 0 : found->first;
}

// Seconds of reviving over the revive's length, to the nearest 0.05 with halves going up.
double revive_progress(double time, double duration) { return ov_base::round_half_up(time / duration * 20.0) / 20.0; }

std::optional<std::string> place_of(const ov_ecs::World& world, const ov_ecs::EntityRef& entity,
                                    const belongings::Mortal* mortal, bool respawn) {
  if (mortal != nullptr && mortal->death) return mortal->death->name;
  if (!respawn) return std::nullopt;
  const components::Body* body = entity.get<components::Body>();
  const double x = body != nullptr ? body->x : 0.0;
  const double z = body != nullptr ? body->z : 0.0;
  const world_data::Realm& realm = world.resource<world_data::Realm>();
  const world_data::Found& found = world.resource<world_data::Found>();
  return ov_realm::nearest_respawn_place(realm.realm.get(), found.found, found.discovered, x, z).name;
}

}  // namespace

DeathReport death_report(const ov_ecs::World& world, std::uint32_t player) {
  DeathReport report;
  const std::optional<ov_ecs::EntityRef> entity = find_entity(world, player);
  if (!entity) return report;
  const std::optional<std::string> name = knight_name(*entity);
  const bool respawn = respawn_wanted(world, *entity);
  const std::vector<MortalKnight> knights = mortal_knights(world);

  for (const belongings::Sack& sack : world.resource<belongings::Sacks>().list) {
    // Sacks are keyed by the name as written: no folding of case or spaces.
    if (sack.owner == name) report.sacks.push_back(summary_of(sack));
    if (sack.holder == player) report.held_owners.push_back(owner_id(knights, sack.owner));
  }

  const belongings::Mortal* mortal = entity->get<belongings::Mortal>();
  if (mortal != nullptr) {
    // The reviver is the first knight, by id, whose revival mark names this one.
    for (const MortalKnight& knight : knights) {
      const std::optional<ov_ecs::EntityRef> other = find_entity(world, knight.first);
      const belongings::Mortal* theirs = other ? other->get<belongings::Mortal>() : nullptr;
      if (theirs == nullptr || !theirs->mark || theirs->mark->id != player) continue;
      report.reviver = knight.first;
      report.revive_progress = revive_progress(theirs->mark->value, world.resource<Tuning>().revive_item_time);
      break;
    }
  }
  report.place = place_of(world, *entity, mortal, respawn);
  return report;
}

std::vector<MortalKnight> mortal_knights(const ov_ecs::World& world) {
  std::vector<MortalKnight> knights;
  for (const auto& [id, unused] : world.resource<ids::Ids>().map) {
    const std::optional<ov_ecs::EntityRef> entity = find_entity(world, id);
    if (entity && entity->has<belongings::Mortal>()) knights.emplace_back(id, knight_name(*entity));
  }
  return knights;
}

}  // namespace ov_sim::systems::items::death
