// This file defines `Party`, the play world's record of the online party that the HUD and the game step read,
// and the HUD's lookups of a party member's knight: its title (`member_title`), its name (`knight_of`), whether
// a sack's owner is that knight (`same_owner`) and a horse (`horse_of`).
//
// The online session fills `Party`; until a party exists it holds no members and the normal state.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/riding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::party {

// One member of the party.
struct PartyMember {
  std::string name;          // as the session reports it
  std::uint32_t sim_id = 0;  // the member's simulation id
  bool reconnecting = false;  // the member's connection dropped and is being made again
  bool speaking = false;
};

// The party's state byte.
enum class PartyState : std::uint8_t { Fallen = 1, Normal = 2 };  // Fallen: everyone of the party is down

// Resource of the play world: the party's members and state.
struct Party {
  std::vector<PartyMember> members;
  PartyState state = PartyState::Normal;

  // The first member with simulation id `id`, or null.
  const PartyMember* member(std::uint32_t id) const;
};

// The title the knight of simulation id `id` carries, from the four experience totals of its gear and the
// simulation's level curve: none without the entity, its gear or the curve. The text is static.
std::optional<std::string_view> member_title(const ov_ecs::World& sim, std::uint32_t id);

// The knight's name record of `entity`, or null.
const ov_sim::belongings::Knight* knight_of(const ov_ecs::EntityRef& entity);

// Whether a sack's `owner` is `knight`: both absent, or the same bytes (case counts); false when one is absent.
bool same_owner(const ov_sim::belongings::Knight* knight, const std::optional<std::string>& owner);

// The horse record of `entity` in `sim`, or null (also for an entity no longer alive).
const ov_sim::riding::Horse* horse_of(const ov_ecs::World& sim, ov_ecs::Entity entity);

}  // namespace ov_app::party
