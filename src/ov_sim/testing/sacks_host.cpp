/*
 * Each script is a table of steps that puts a knight into a fallen state, has him or her give up,
 * then sets Aude beside a sack to use it. A step's change edits components in the world directly,
 * while its inputs are only returned, for whoever plays the script to pass to the simulation.
 * beside_the_sack reads the host's list of sacks, so both scripts call it last, once a knight has
 * given up.
 */
#include "ov_sim/testing/sacks_host.hpp"

#include "ov_base/fatal.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"

#include <fmt/format.h>

namespace ov_sim::testing {

namespace {
// Named apart from the other hosts' scripts, which share this namespace in a unity build.
namespace sacks_scripts_parts {

// Neither lookup is checked, so `id` must name a living entity that has a `T`.
template <class T>
T& on_host(SacksHost& host, std::uint32_t id) {
  return *find_entity_mut(host.sim.world, id)->get_mut<T>();
}

std::vector<resources::PlayerInput> her_alone(const SacksHost& host) {
  return {resources::PlayerInput{.player = host.own}};
}
std::vector<resources::PlayerInput> she_gives_up(const SacksHost& host) {
  return {resources::PlayerInput{.player = host.own, .confirm = true}};
}
std::vector<resources::PlayerInput> she_uses(const SacksHost& host) {
  return {resources::PlayerInput{.player = host.own, .interact = true, .interact_pressed = true}};
}
// Aude's entry comes first with nothing pressed, so only Bertrand gives up in this tick.
std::vector<resources::PlayerInput> he_gives_up(const SacksHost& host) {
  return {resources::PlayerInput{.player = host.own}, resources::PlayerInput{.player = host.other, .confirm = true}};
}
std::vector<resources::PlayerInput> she_uses_beside_him(const SacksHost& host) {
  return {resources::PlayerInput{.player = host.own, .interact = true, .interact_pressed = true},
          resources::PlayerInput{.player = host.other}};
}
// Ends the wait in `kHerOwnSack` early: its 630 ticks are 21 s at 30 ticks a second, and play
// moves on at the first check that finds state 0.
bool she_is_up(const SacksHost& host) {
  return find_entity(host.sim.world, host.own)->get<fighting::Combat>()->state == 0;
}

// Aude falls, gives up, wakes (within 21 s of play: a knight wakes after 20 s where the ground never loads) and
// uses her sack from beside it.
constexpr SacksStep kHerOwnSack[] = {
    {.change = [](SacksHost& host) { host.fell(host.own); }, .inputs = her_alone, .ticks = 3},
    {.inputs = she_gives_up},
    {.inputs = her_alone, .ticks = 630, .until = she_is_up},
    {.change = [](SacksHost& host) { host.beside_the_sack(host.own, true); }, .inputs = she_uses},
};
// Bertrand falls and gives up, and Aude takes his sack up from beside it.
constexpr SacksStep kHisSack[] = {
    {.change = [](SacksHost& host) { host.fell(host.other); }, .inputs = her_alone},
    {.inputs = he_gives_up},
    {.change = [](SacksHost& host) { host.beside_the_sack(host.own, false); }, .inputs = she_uses_beside_him},
};

// A script must be listed here to be found by name. The name also goes into the snapshot names, so
// renaming a script means its recorded snapshots no longer match.
constexpr SacksScript kScripts[] = {{"her own sack", kHerOwnSack}, {"his sack", kHisSack}};

}  // namespace sacks_scripts_parts
}  // namespace

SacksHost::SacksHost() {
  own = spawn_player(sim.world, 0.0, 0.0, 0.0, 0.0);
  other = spawn_player(sim.world, 8.0, 0.0, 0.0, 0.0);
  ground::insert_ground(sim.world, PlainWorld{});
  sim.world.insert(sim.world.resource<ids::Ids>().map.at(own), belongings::Knight{"Aude"});
  sim.world.insert(sim.world.resource<ids::Ids>().map.at(other), belongings::Knight{"Bertrand"});
}

// Writes the fallen state straight into the components, with no blow struck. Bag slots 1 and 2 are
// left as they were, between the meat and the loaf.
void SacksHost::fell(std::uint32_t id) {
  namespace items = ov_rules::items;
  fighting::Gear& gear = sacks_scripts_parts::on_host<fighting::Gear>(*this, id);
  gear.gold = 21;
  gear.bag[0] = items::ItemStack{.state = items::StackState::Loose, .owner = 0, .count = 2, .kind = items::kMeatSmall};
  gear.bag[3] = items::ItemStack{.state = items::StackState::Loose, .owner = 0, .count = 1, .kind = items::kBread};
  sacks_scripts_parts::on_host<fighting::Combat>(*this, id).state = fighting::kCombatFallen;
  sacks_scripts_parts::on_host<components::Health>(*this, id).current = 0.0;
}

// The list of sacks must not be empty. The offset is along x alone: a sack at x 3, z 2 puts the
// knight at x 3.5, z 2.
void SacksHost::beside_the_sack(std::uint32_t id, bool whole) {
  const belongings::Sack& sack = sim.world.resource<belongings::Sacks>().list.front();
  components::Body& body = sacks_scripts_parts::on_host<components::Body>(*this, id);
  body.x = sack.x + 0.5;
  body.z = sack.z;
  if (!whole) return;
  body.y = sack.y;
  // Speed left over from before the move could carry the knight off the spot in the next tick.
  body.vx = body.vy = body.vz = 0.0;
}

std::span<const SacksScript> sacks_scripts() { return sacks_scripts_parts::kScripts; }

const SacksScript& sacks_script(std::string_view name) {
  for (const SacksScript& script : sacks_scripts_parts::kScripts) {
    if (script.name == name) return script;
  }
  ov_base::fatal("no sacks script \"{}\"", name);
}

// Script "his sack" at tick 4 against 3 gives "sacks/his sack/tick 4 against 3".
std::string sacks_snapshot_name(std::string_view name, std::uint32_t tick, std::uint32_t base) {
  return fmt::format("sacks/{}/tick {} against {}", name, tick, base);
}

}  // namespace ov_sim::testing
