// This file defines the player climbing system (`player_climbing`) and what it is made of: `climb_step`, one
// player's climb for a tick, which starts a vault, a mantle or a ladder climb for a player pushing into a
// suitable place or advances the move under way; the five starts of a move; the wall-climb step; and the
// climb event. The vault, mantle and ladder steps are in `climb/moves.hpp`; the lookups the starts rely on
// in `climb/lookups.hpp`.
//
// Names: the knight's acts call `start_mantle` (a mantle onto a ledge within reach) their "climb-up" and call
// the wall-climb start (`start_wall_climb`, event kind 3) their "mantle"; the climbing names hold here.
// The events named here are declared in records/climb_events.hpp, below the systems, where the presentation reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/climb_events.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/climb/edges.hpp"
#include "ov_sim/systems/climb/lookups.hpp"
#include "ov_sim/systems/climb/moves.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_sim::systems::climb {

// The climbing tuning under the climbing's words.
double vault_min_height(const Tuning& tuning);
double vault_max_height(const Tuning& tuning);
double vault_max_depth(const Tuning& tuning);
double vault_wait(const Tuning& tuning);
double vault_time_sprint(const Tuning& tuning);
double vault_time(const Tuning& tuning);
double mantle_max_height(const Tuning& tuning);
double mantle_time(const Tuning& tuning);
double mantle_time_per_metre(const Tuning& tuning);
double wall_up_speed(const Tuning& tuning);
double wall_down_speed(const Tuning& tuning);
double wall_side_speed(const Tuning& tuning);
double boost_rise(const Tuning& tuning);
double boost_time(const Tuning& tuning);
double boost_rest(const Tuning& tuning);

// What a climb reads and writes besides the player: the world, the grids, the tuning, the events and the
// kept lists.
struct ClimbContext {
  const ground::WorldAccess& world;
  const ground::OpenDoors& open_doors;
  const edges::ClimbEdges& edges;
  const Tuning& tuning;
  events::Events& events;
  std::vector<ground::Solid>& solids;
  std::vector<WallSegment>& segments;

  LookupContext lookups() const { return LookupContext{world, open_doors, edges, tuning, solids, segments}; }
};

// The components of one player that a climb changes.
struct PlayerRefs {
  std::uint32_t id = 0;
  components::Body& body;
  components::Player& player;
  fighting::Combat& combat;
  Climber& climber;
  collision::Footing& footing;
};

// Pushes `ClimbEvent` onto its channel and the log.
void send_climb_event(events::Events& events, std::uint32_t player, ClimbEventKind kind);

// One player's climb for the tick; `input` may be null. Returns whether the player climbs this tick.
bool climb_step(const ClimbContext& context, PlayerRefs& player, const resources::PlayerInput* input);

// The starts of a move. Each interrupts the player's combat action, stops the body, sends its event and
// stores the move with its time at 0; `crouch` is the input's crouch button.
void start_vault(const ClimbContext& context, PlayerRefs& player, const ClimbTarget& target, double dx, double dz,
                 bool sprinting, bool crouch);
void start_mantle(const ClimbContext& context, PlayerRefs& player, const ClimbTarget& target, double dx, double dz,
                  bool crouch);
void start_ladder(const ClimbContext& context, PlayerRefs& player, const LadderEntry& ladder, bool crouch);
void start_mantle_from_wall(const ClimbContext& context, PlayerRefs& player, double stand_x, double stand_y,
                            double stand_z, double near, double dx, double dz, std::uint8_t terrain_wall);
void start_prepared(const ClimbContext& context, PlayerRefs& player, const ClimbMove& move);
// The wall-climb start of the player's acts: places the body at the wall's contact point 0.35 m above the
// feet and sends event kind 3.
void start_wall_climb(const ClimbContext& context, PlayerRefs& player, const WallHit& wall, std::uint8_t terrain_wall,
                      bool crouch);

// One tick of the wall climb in `player.climber` (its `time` already advanced); returns the event it raises.
void wall_climb_step(const ClimbContext& context, PlayerRefs& player, const resources::PlayerInput* input);

// The players the climbing steps.
using ClimbingPlayers =
    ov_ecs::Query<const components::Id&, components::Body&, components::Player&, fighting::Combat&, Climber&,
                  collision::Footing&, ov_ecs::Option<const riding::Rider&>>;

// One row of the climbing's query, held while the rows are put in id order.
struct ClimbRow {
  std::uint32_t id = 0;
  components::Body* body = nullptr;
  components::Player* player = nullptr;
  fighting::Combat* combat = nullptr;
  Climber* climber = nullptr;
  collision::Footing* footing = nullptr;
  const riding::Rider* rider = nullptr;  // null without one
};

// The lists the climbing keeps between runs.
struct ClimbScratch {
  std::vector<ground::Solid> solids;
  std::vector<WallSegment> segments;
  std::vector<ClimbRow> rows;
};

// The player climbing system.
//
// Place: set `PlayerMove`, first of its chain, before the player controls.
void player_climbing(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<resources::Inputs> inputs,
                     ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<ground::OpenDoors> open_doors,
                     ov_ecs::Res<edges::ClimbEdges> edges, ov_ecs::ResMut<events::Events> events,
                     ClimbingPlayers players, ov_ecs::Local<ClimbScratch> scratch);

}  // namespace ov_sim::systems::climb
