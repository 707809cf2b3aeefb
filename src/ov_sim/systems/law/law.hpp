// This file defines the law system: `tick_law`, which turns what happened in a tick into the state of the
// law, in row 4 of `SimSet::WorldState`; `LawParams`, the resources and bodies one tick works on (plain
// references, so that tests run a tick without the schedule); `PlayerEntry` and `LawStep`, the roster and
// the context every routine of a tick receives; and the tick's set-up: the realm caches, daylight, the day
// count, the game hour, the roster and the hourly cooling.
//
// One law tick, in order: realm; realm caches; building index; clock; game hour; roster; cooling; notes
// ("notes.hpp"); robbed bodies ("robs.hpp"); the tick's events ("take_in.hpp"); the horse watch when tick
// mod 10 = 6 ("watch.hpp"); the per-player pass ("pass.hpp"); due reports every 30th tick ("reports.hpp");
// the gate watch when tick mod 15 = 3 ("watch.hpp"); the law word, and every 30th tick the release of held
// persons ("word.hpp"). The events the law reads are copied when the tick starts, so that its own sends (an
// `Offence` from a note) are not read back in the same tick.
//
// Roster fields by this tree's names: the combat "flags" byte is `Combat::sheathed` (1 while the weapon is
// put away); a player "down" has `Combat::state` at `fighting::kCombatDown` or above.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_rules/options.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/law_word.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/dismounts.hpp"
#include "ov_sim/records/doors.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/people_orders.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/law/building_index.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ov_sim::systems::law {

// A player's body and the components the law reads and writes, from the `players` query.
struct PlayerBody {
  std::uint32_t id = 0;
  ov_ecs::Entity entity{};
  ov_ecs::Mut<components::Body> body;
  ov_ecs::Mut<fighting::Combat> combat;
  ov_ecs::Mut<fighting::Gear> gear;
  const components::Health* health = nullptr;
  const riding::Rider* rider = nullptr;  // null without a rider component
  const doors::Indoors* indoors = nullptr;
};

// A person's fighting body, from the `fighters` query.
struct FighterBody {
  std::uint32_t id = 0;
  const components::Body* body = nullptr;
  ov_ecs::Mut<fighters::PersonFight> fight;
};

// A horse's body, from the `horses` query. The horse's "holder" is `Horse::rider` (a player's id while a
// player holds the reins), its "claim" the place of its `Horse::stall` and its "stolen" bit `HorseStall::taken`.
struct HorseBody {
  std::uint32_t id = 0;
  double vx = 0.0;
  double vz = 0.0;
  std::uint32_t holder = 0;            // who holds the reins, 0 for none
  std::optional<std::uint32_t> claim;  // the place the horse belongs to, none for a horse of nobody's
  std::uint8_t stolen = 0;             // bit 0: the holding has become a theft
};

// Which of the resources a tick wrote besides those it writes every tick (`Law`, `LawNotes`, `Robs`,
// `LawWord`); the system marks them changed at the end of the tick.
struct Touched {
  bool clock = false;
  bool doors = false;
  bool events = false;
  bool people = false;
  bool porders = false;
  bool forders = false;
  bool gates = false;
  bool dismounts = false;
};

// What one law tick works on. The body lists are in ascending id order.
struct LawParams {
  Law& law;
  LawNotes& notes;
  SimClock& clock;
  ov_rules::options::DayLength day_length;
  const resources::Inputs& inputs;
  const world_data::Realm& realm;
  const ground::WorldAccess& world;
  ground::OpenDoors& doors;
  events::Events& events;
  people::People& people;
  people::PeopleOrders& porders;
  const fighters::Fights& fights;
  fighters::FightOrders& forders;
  Gatehouses& gates;
  Robs& robs;
  law_word::LawWord& word;
  Dismounts& dismounts;
  const Tuning& tuning;
  const ids::Ids& ids;
  std::span<PlayerBody> players;
  std::span<FighterBody> fighters;
  std::span<const HorseBody> horses;
  Touched touched{};
};

// One player in the law's roster.
struct PlayerEntry {
  double velocity_x = 0.0;  // of the ridden horse's body when it exists, else of the player's own
  double velocity_z = 0.0;
  double position_x = 0.0;
  double position_y = 0.0;
  double position_z = 0.0;
  std::uint64_t entity = 0;
  std::uint32_t horse = 0;  // the ridden horse's id, 0 for none; kept even when the horse is gone
  std::uint32_t player = 0;
  std::uint8_t state = 0;  // `Combat::state`
  std::uint8_t flags = 0;  // 1 while the weapon is put away
  bool down = false;       // `state` is 11 or more
};

// The events of the tick the law reads, copied when its tick starts.
struct TickEvents {
  std::vector<events::Offence> offences;
  std::vector<doors::LeftRoom> buildings_left;
  std::vector<doors::EnteredRoom> buildings_entered;
  std::vector<doors::ChangedFloor> rooms_entered;
  std::vector<events::DoorBarred> doors_locked;
  std::vector<events::DoorOpened> doors_opened;
  std::vector<events::ContainerSearched> containers_opened;
  std::vector<combat::BeastSlain> beasts_killed;
  std::vector<combat::FoeSlain> foes_slain;
};

// The context every routine of a law tick receives.
struct LawStep {
  std::vector<PlayerEntry>& players;  // the roster, ascending player id
  LawParams& params;
  std::shared_ptr<const ov_realm::Realm> realm;  // held for the whole tick
  std::shared_ptr<const BuildingIndex> buildings;
  std::int64_t tick = 0;
  double hour_ticks = 0.0;
  bool dark = false;
  double time_of_day = 0.0;  // the clock's fraction of the day

  const ov_realm::Realm& r() const { return *realm; }
};

// Lists kept from tick to tick so that a quiet tick allocates nothing.
struct LawScratch {
  std::vector<PlayerBody> players;
  std::vector<FighterBody> fighters;
  std::vector<HorseBody> horses;
  std::vector<PlayerEntry> roster;
  std::vector<LawNote> notes;
  std::vector<RobEntry> robs;
  std::vector<CrimeReport> reports;
  std::vector<std::uint32_t> persons;
  std::vector<std::uint32_t> pass_ids;  // the roster's player ids, copied for the per-player pass
  TickEvents events;
};

// The daylight level 0..1 at time of day `t`: full by day, none by night, smooth steps between.
double daylight(double t);
// The dark flag: daylight below 0.3.
bool is_dark(double daylight_level);
// Ticks per game hour for a day length: 900, 1800 or 3600.
double hour_ticks_of(ov_rules::options::DayLength day_length);
// The hour of day 0 ≤ h < 24 at time of day `t` (0.73 is midnight).
double hour_of_day(double t);

// The city gates of `realm`: every building of the "cityGate" trade, in place and building order.
std::vector<GateEntry> realm_gates(const ov_realm::Realm& realm);
// Rebuilds the realm caches, `Gatehouses` and `LawWord::towns` for `realm`.
void rebuild_realm_caches(Law& law, Gatehouses& gates, law_word::LawWord& word,
                          const std::shared_ptr<const ov_realm::Realm>& realm);
// Counts a new day when the time of day fell back by more than half a day, and remembers `t`.
void note_time_of_day(Law& law, double t);
// Builds the roster from the players (ascending id) that have an entry in `ids`.
void build_roster(const LawParams& params, std::vector<PlayerEntry>& roster);
// Cools wanted, standing and regard once a game hour has passed since the last cooling.
void cool_hourly(Law& law, people::People& people, std::int64_t tick, double hour_ticks);

// Steps 1 to 7 of a law tick: without a realm the notes are dropped and there is no step; otherwise the
// realm caches, the building index, the clock, the roster and the hourly cooling, and the step's context.
std::optional<LawStep> set_up_tick(LawParams& params, LawScratch& scratch);

// One law tick on plain values.
void run_law_tick(LawParams& params, LawScratch& scratch);

// The `players`, `fighters` and `horses` queries of the law system.
using PlayerQuery =
    ov_ecs::Query<ov_ecs::Entity, const components::Id&, ov_ecs::Mut<components::Body>, ov_ecs::Mut<fighting::Combat>,
                  ov_ecs::Mut<fighting::Gear>, const components::Health&, ov_ecs::Option<const riding::Rider&>,
                  ov_ecs::Option<const doors::Indoors&>, ov_ecs::With<components::Player>>;
using FighterQuery = ov_ecs::Query<const components::Id&, const components::Body&, ov_ecs::Mut<fighters::PersonFight>,
                                   ov_ecs::Without<components::Player>>;
using HorseQuery = ov_ecs::Query<const components::Id&, const components::Body&, const riding::Horse&,
                                 ov_ecs::Without<components::Player>, ov_ecs::Without<fighters::PersonFight>>;

// The law system, in row 4 of `SimSet::WorldState`.
void tick_law(ov_ecs::ResMut<Law> law, ov_ecs::ResMut<LawNotes> notes, ov_ecs::ResMut<SimClock> clock,
              ov_ecs::Res<WorldOptions> options, ov_ecs::Res<resources::Inputs> inputs,
              ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<ground::Ground> ground,
              ov_ecs::ResMut<ground::OpenDoors> doors, ov_ecs::ResMut<events::Events> events,
              ov_ecs::ResMut<people::People> people, ov_ecs::ResMut<people::PeopleOrders> porders,
              ov_ecs::Res<fighters::Fights> fights, ov_ecs::ResMut<fighters::FightOrders> forders,
              ov_ecs::ResMut<Gatehouses> gates, ov_ecs::ResMut<Robs> robs, ov_ecs::ResMut<law_word::LawWord> word,
              ov_ecs::ResMut<Dismounts> dismounts, ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ids::Ids> ids,
              PlayerQuery players, FighterQuery fighter_bodies, HorseQuery horses, ov_ecs::Local<LawScratch> scratch);

}  // namespace ov_sim::systems::law
