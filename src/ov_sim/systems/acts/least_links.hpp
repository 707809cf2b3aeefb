// This file defines the least forms of what the knight's acts take from the fighting, items and riding code that
// is built beside them: the harm events (`PlayerHurt`, `PlayerDied`, `FoeSlain`), the items' `ItemUsed`, a foe's
// `Mind` as far as travel asks it and `hostile_on_sight`, the foe's status-effect fields (`FoeEffects`), the
// `Dummy` marker, `PlayWeather`, and the fight parameter with the blow, kill and award operations the status
// effects call. Each keeps the name and the fields its owner gives it, so that the owner's own header
// replaces this file when the two meet; nothing else in the acts declares fighting or riding names.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_sim::fighting {

// A foe's mind, as far as travel reads it: how it meets a player and whether a player angered it.
struct Mind {
  std::uint8_t temper = 0;  // 0: hostile on sight; otherwise only once provoked
  bool provoked = false;
  friend bool operator==(const Mind&, const Mind&) = default;
};

// Marks a training dummy: a foe that can be struck but never dies.
struct Dummy {
  friend bool operator==(const Dummy&, const Dummy&) = default;
};

// Who caused how much of a foe's lost health, by source kind (3: fire).
struct Credit {
  std::uint32_t id = 0;
  std::uint8_t source = 0;
  double share = 0.0;  // fraction of the foe's maximum health
  friend bool operator==(const Credit&, const Credit&) = default;
};

// The status-effect fields of a foe, which the foe record itself carries once the fighting code lands.
struct FoeEffects {
  double bramble_left = 0.0;  // s the brambles still hold; 0 = none
  double bramble_power = 0.0;
  double bramble_tick = 0.0;         // s until the next bramble blow
  std::uint32_t bramble_source = 0;  // the caster; 0 = none
  double burn_left = 0.0;            // s of burning left; 0 = not burning
  std::uint32_t burn_source = 0;
  double cooldown_a = 0.0;
  double cooldown_b = 0.0;
  double cooldown_c = 0.0;
  double hurt_timer = 0.0;
  double credited_health = 0.0;  // health at the last credit
  std::vector<Credit> hurt_by{};
  std::uint32_t level = 0;
  std::uint8_t no_credit = 0;
  friend bool operator==(const FoeEffects&, const FoeEffects&) = default;
};

}  // namespace ov_sim::fighting

namespace ov_sim::systems::combat {

// A player took harm; the journeys read only the victim.
struct PlayerHurt {
  static constexpr std::uint8_t kKind = 0x13;
  static constexpr std::string_view kName = "hurt";
  double damage = 0.0;
  std::uint32_t source = 0;  // 0 none
  std::uint32_t player = 0;
  friend bool operator==(const PlayerHurt&, const PlayerHurt&) = default;
};

// A player died: sent by the fighting code, and by co-op right after a bleed-out.
struct PlayerDied {
  static constexpr std::uint8_t kKind = 0x1f;
  static constexpr std::string_view kName = "died";
  std::uint32_t player = 0;
  friend bool operator==(const PlayerDied&, const PlayerDied&) = default;
};

// A foe was slain.
struct FoeSlain {
  static constexpr std::uint8_t kKind = 0x17;
  static constexpr std::string_view kName = "enemyDied";
  std::uint32_t attacker = 0;  // 0 none
  std::uint32_t foe = 0;
  friend bool operator==(const FoeSlain&, const FoeSlain&) = default;
};

using PlayersQuery = ov_ecs::Query<const components::Id&, const components::Body&, ov_ecs::With<components::Player>>;
using FoesQuery = ov_ecs::Query<const components::Id&, const components::Kind&, const components::Body&,
                                components::Health&, fighting::Foe&, fighting::FoeEffects&,
                                ov_ecs::Has<fighting::Dummy>, ov_ecs::Without<components::Player>>;

// The fight parameter, as far as the status effects reach it.
struct FightParam {
  ov_ecs::ResMut<ids::Ids> ids;
  ov_ecs::Res<Tuning> tuning;
  ov_ecs::ResMut<events::Events> events;
  PlayersQuery players;
  FoesQuery foes;
  using ecs_params = ov_ecs::Fields<&FightParam::ids, &FightParam::tuning, &FightParam::events, &FightParam::players,
                                    &FightParam::foes>;
};

// How a blow is dealt.
struct BlowDescription {
  bool unblockable = false;
  bool no_stagger = false;
  std::uint8_t source = 255;  // the source kind credited; 255 none
};

// The entity of the player with this id; none when the id names no player.
std::optional<ov_ecs::Entity> entity_of_id(const FightParam& fight, std::uint32_t id);
// A player's blow of `damage` on a foe; true when it landed. The least form takes the health and kills at 0.
bool apply_blow(FightParam& fight, ov_ecs::Entity attacker, ov_ecs::Entity target, double damage, double push,
                const BlowDescription& blow);
// Ends a killed foe: state 7 and `FoeSlain`. A foe already dead is left alone.
void loot_on_kill(FightParam& fight, ov_ecs::Entity foe, double dir_x, double dir_z, std::uint32_t killer);
// Experience for the share of a foe's health a player took; the least form awards nothing.
void award_by_rank_gap(FightParam& fight, ov_ecs::Entity player, std::uint8_t source, std::uint32_t foe_level,
                       double share);
// The damage factor of the level gap between a player and a foe; the least form is 1.
double level_gap_factor(const FightParam& fight, ov_ecs::Entity player, ov_ecs::Entity foe);

}  // namespace ov_sim::systems::combat

namespace ov_sim::systems::combat::status {

// The weather as play feels it; written by the weather of play.
struct PlayWeather {
  double clouds = 0.0;
  double rain = 0.0;  // 0 to 1
  double wind = 0.0;
  double fog = 0.0;
  double wind_x = 0.0;
  double wind_z = 0.0;
  friend bool operator==(const PlayWeather&, const PlayWeather&) = default;
};

}  // namespace ov_sim::systems::combat::status

namespace ov_sim::systems::items {

// A player used an item up: the health and mana it gave, the user and the item's kind.
struct ItemUsed {
  static constexpr std::uint8_t kKind = 0x42;
  static constexpr std::string_view kName = "itemUsed";
  double health = 0.0;
  double mana = 0.0;
  std::uint32_t player = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const ItemUsed&, const ItemUsed&) = default;
};

}  // namespace ov_sim::systems::items

namespace ov_sim::systems::acts::links {

// Whether a foe with this mind keeps a player from travelling: hostile on sight, or provoked.
inline bool hostile_on_sight(const fighting::Mind& mind) { return mind.temper == 0 || mind.provoked; }

}  // namespace ov_sim::systems::acts::links
