// This file defines `SimHost`, the play world's resource that owns the game's simulation and what the
// presentation reads of it, and the fixed-tick clock that advances it: ticks of exactly 1/30 s, at most five a
// frame, the backlog beyond that dropped.
//
// One frame of the tick phase, as the play flow runs it:
//
//   const double amount = time_to_add(gate, dt);        // 0 when held; one tick per single step under a menu
//   const std::uint32_t count = start_ticks(host, amount, online);
//   run_local_ticks(host, count, make_record);          // the snapshot before the last tick, the steps, after
//   finish_ticks(host);                                 // alpha and the interpolated views, also with no tick
//
// A host is made by `new_sim_host` (the knight, and a horse when the options have horses) or around a
// simulation the play feed built (`host_around`). The callers install the world access into the simulation
// right after.
#pragma once

#include "ov_app/sim_link/behind.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/view/client_view.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ov_app::play::sim_host {

// The most ticks one frame runs; a frame owing more drops the rest.
inline constexpr std::uint32_t kMaxTicksPerFrame = 5;

// Resource of the play world: the game's simulation and its snapshots. Exactly one exists while a game world
// exists; the play feed replaces it when a game is built.
struct SimHost {
  explicit SimHost(ov_sim::Simulation simulation) : sim(std::move(simulation)) {}

  std::optional<online::behind::Behind> catch_up;  // online only
  ov_sim::Simulation sim;
  ov_sim::view::ClientView previous;  // taken just before the last tick of the latest frame that ran ticks
  ov_sim::view::ClientView current;   // taken after that frame's last tick
  std::vector<ov_sim::events::Event> events;          // this frame's tick events, in order
  std::vector<ov_sim::events::Event> snapshot_events;  // online: the snapshots' events last moved out of the log
  std::vector<ov_sim::view::EntityView> views;        // `current` blended towards `previous` by `alpha`
  std::vector<ov_sim::view::BoatView> body_views;     // the boats blended the same way, filled on demand
  double accumulator = 0.0;   // seconds owed to the simulation; below one tick after every tick phase
  double alpha = 0.0;         // 0..1: the fraction of a tick the accumulator holds
  double online_clock = 0.0;  // seconds; advances only online
  std::uint32_t player = 0;   // the knight's simulation id (ids start at 1)
  bool settle = false;        // the knight and its horse still wait to be set onto loaded ground
};

// A new local host: the simulation built from `record`, the knight spawned at `start` facing `heading`, and,
// when the options have horses, a horse 2.2 m towards -x and 1.6 m towards +z owned by the knight (a horse
// that cannot be found stops the program with "a horse"). Snapshots taken, views interpolated at alpha 0.
SimHost new_sim_host(const ov_sim::OptionsRecord& record, std::array<double, 3> start, double heading);

// A host around a simulation already built and populated: `player` as its player, both snapshots of the
// world as it stands, empty lists, zero clocks, no catch-up, not settling.
SimHost host_around(ov_sim::Simulation sim, std::uint32_t player);

// Takes `current` from the world, copies it into `previous` and interpolates the views at the host's alpha.
void refresh_snapshots(SimHost& host);

// Which beings `build_views` blends between the two snapshots.
enum class Blend : std::uint8_t {
  All,  // every being: the local game, whose simulation the host steps itself
  Own,  // the player and what it rides; the others stay as the latest snapshot has them, for the play-out
};

// The one step that makes the views the presenters read from the host's two snapshots, on both paths: with
// `All` the views are `current` blended towards `previous` by `alpha`; with `Own` they are `current`'s list of
// beings with only the player's own record and its mount's blended so (the online play-out then samples the
// others, ov_app/online/behind.hpp).
void build_views(SimHost& host, Blend blend);

// The simulation id of what the being `id` rides in `views`; 0 when it rides nothing or is not there.
std::uint32_t ridden_of(std::span<const ov_sim::view::EntityView> views, std::uint32_t id);

// What decides the time a frame adds.
struct TickGate {
  bool held = false;        // paused locally or by the online host
  bool online = false;      // the session kind is not none
  bool menu_holds = false;  // a menu, the run's end, the portrait state or the loading screen holds the game
  bool* single_step = nullptr;  // the single-step request; consumed offline under a menu. May be null.
};

// The time the frame adds to the accumulator: 0 when held; offline under a menu one tick when a single step
// is asked for (the request is cleared either way), else 0; otherwise `dt`. Never negative.
double time_to_add(TickGate gate, double dt);

// Starts a tick phase: empties the frame's events, advances the online clock (online only), adds `amount` and
// returns how many ticks run now. A backlog of six or more ticks is dropped (the accumulator keeps exactly the
// ticks that run); five or fewer keep their remainder.
std::uint32_t start_ticks(SimHost& host, double amount, bool online);

// Runs `count` local ticks: the snapshot before the last one, each tick's record from `make_record(i)` (i from
// 1), its events appended to the host's, and the snapshot after the loop. Nothing when `count` is 0.
void run_local_ticks(SimHost& host, std::uint32_t count,
                     const std::function<ov_sim::resources::PlayerInput(std::uint32_t)>& make_record);

// An online frame's events: what the host's snapshots brought since the last frame. Applying a snapshot hands
// its events to the replica world's log, which no local step drains there, so the frame moves them out of it
// onto the host's events, in the order raised. Nothing without the log.
void take_snapshot_events(SimHost& host);

// Ends a tick phase, also one that ran no tick: alpha from the accumulator and the views interpolated (an
// online game's with `Own`, before the play-out samples the others).
void finish_ticks(SimHost& host, Blend blend = Blend::All);

}  // namespace ov_app::play::sim_host
