// This file defines the main fighter system, `run_fighters` (set `Foes` 6): it runs the fighters that stand in
// for persons and reacts for them to what happens in a fight. In one run it holds the watch pass over persons
// who meet a player they bear a grudge against (grudges.hpp), spawns the fighters enlisted this tick, delivers
// the players' strikes on fighting persons, reacts to the blows and kills fighters suffered (`PersonBlows`),
// shares the attack places around each player among the guards fighting him, runs one step of every fighter,
// and every 15 and 30 ticks tends to the dead and their mourners (fallen.hpp).
//
// A fighter's step hands its mode a `FighterStep`: the two parameters, the sight inputs, the fighter's being
// and a working copy of its `PersonFight`, its target's view and the distance to it. The modes on foot
// (modes.hpp) and mounted (mounted/) return `kContinue` or an outcome 0, 1 or 2 with which the fighter is
// dismissed. The small action helpers below are the ones every mode shares.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/records/foe_events.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/fighters/mounted/way_finding.hpp"
#include "ov_sim/systems/fighters/param.hpp"
#include "ov_sim/systems/law/building_index.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::fighters {

// The action states of a fighter's `Foe::state`: the foes' codes (fighting.hpp) under the fighters' names.
inline constexpr std::uint8_t kActionReady = fighting::kFoeReady;
inline constexpr std::uint8_t kActionAtEase = fighting::kFoeCircling;
inline constexpr std::uint8_t kActionWindUp = fighting::kFoeWindUp;
inline constexpr std::uint8_t kActionRecovery = fighting::kFoeRecover;
inline constexpr std::uint8_t kActionFlinch = fighting::kFoeStagger;
inline constexpr std::uint8_t kActionDead = fighting::kFoeKilled;
inline constexpr std::uint8_t kActionBlock = fighting::kFoeBlock;
inline constexpr std::uint8_t kActionDown = fighting::kFoeDown;
inline constexpr std::uint8_t kActionRising = fighting::kFoeRising;
inline constexpr std::uint8_t kActionFleeing = fighting::kFoeFleeing;
inline constexpr std::uint8_t kActionToPost = fighting::kFoeToPost;

// What a mode step returns: `kContinue`, or the outcome (0, 1 or 2) with which the fighter leaves.
using ModeOutcome = std::optional<std::uint8_t>;
inline constexpr ModeOutcome kContinue = std::nullopt;

// A guard fighting a player on foot, as the attack places are shared out.
struct AttackRank {
  std::uint32_t target = 0;   // player id
  double distance = 0.0;      // horizontal, to the target
  std::uint32_t fighter = 0;  // simulation id
  ov_ecs::Entity entity{};
};

// Scratch kept by the main fighter system between runs and lent to the fighter operations, so that a steady
// fight allocates nothing.
struct FighterScratch {
  std::vector<PlayerView> views;                               // this run's player views
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // (person, fighter) of this run's steps
  std::vector<std::uint32_t> keys;                             // person ids of a pass over a map
  std::vector<ground::Solid> solids;                           // the steering's solids near a fighter
  std::vector<AttackRank> ranks;                               // the guards of the attack-place pass
  std::vector<std::uint32_t> spawned;                          // fighter ids spawned this run, not yet beings
  law::BuildingIndexCache index_cache;                         // the realm's building index
  mounted::WayScratch way;                                     // the riders' fine grid search
  // The people view of the realm for the riders' routes, made once per realm: the people keep theirs in the
  // plans lane, which the fighter step does not reach.
  std::shared_ptr<const ov_rules::people::realm::PeopleRealm> route_view;
};

// One fighter's step as its mode sees it. References are borrowed for the step only.
struct FighterStep {
  FightersParam& fp;
  combat::FightParam& fight;
  const ground::OpenDoors& doors;
  const law::BuildingIndex& index;
  const std::vector<PlayerView>& views;
  FighterScratch& scratch;
  ov_ecs::Entity entity;                 // the fighter
  std::uint32_t id = 0;                  // its simulation id
  PersonFight& pf;                       // its working copy, written back after the mode
  components::Body& body;
  components::Health& health;
  fighting::Foe& foe;
  const PlayerView* target = nullptr;    // its target's view; null when the target is absent
  double distance = 0.0;                 // horizontal distance to the target; 0 without one
  std::int64_t now = 0;                  // the tick
  double daylight = 1.0;                 // daylight factor, 0..1
  bool dark = false;                     // daylight below 0.3
  bool done = false;                     // the running action has reached its length
};

// The daylight factor of a day phase (the fraction of the day): 1 by day, 0 by night, with smooth turns from
// 0.46 to 0.5 and from 0.96 to 1.
double daylight(double day_phase);
// Dark: daylight below 0.3.
inline bool is_dark(double light) { return light < 0.3; }

// The heading with which a body at (px, pz) faces (qx, qz).
double heading_to(double px, double pz, double qx, double qz);
// Turns `heading` toward `want` by at most `step` radians (the difference wrapped as `ov_base::wrap_angle`).
void turn_toward(double& heading, double want, double step);

// Slows a body: each horizontal velocity component moves toward 0 by at most 0.5333 a tick.
void slow_down(components::Body& body);
// Sets the action state with its timer 0 and the given length.
void set_action(fighting::Foe& foe, std::uint8_t action, double length = 0.0);
// Back to ready from a state of no attack (0, at ease, fleeing, 12, to post); other states are kept.
void reset_to_ready(fighting::Foe& foe);
// Sets the mode, moving the mode-change tick only when the mode changes.
void set_mode(PersonFight& fight, std::uint8_t mode, std::int64_t now);

// Whether the action running has reached its length (a positive length, the timer within 1e-9 of it).
bool action_done(const fighting::Foe& foe);

// Person `speaker` says a line of law situation `situation` to `subject` (0 none), as a `PersonCall` of
// `voice` (3 said, 4 called out). The person must be in the realm.
void speak_line(events::Events& events, const ov_realm::Realm& realm, std::uint8_t situation, std::uint32_t speaker,
                std::uint32_t subject, std::uint8_t voice, std::uint64_t seed);

// The main fighter system.
void run_fighters(FightersParam fp, combat::FightParam fight, ov_ecs::Res<ground::OpenDoors> doors,
                  ov_ecs::Local<FighterScratch> scratch);

}  // namespace ov_sim::systems::fighters
