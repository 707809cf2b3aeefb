// This file defines the effects presenter: the requests for particle bursts the world's small effects make
// each frame (`EffectRequest` in the play world's `Effects`), the shared helpers of their sources (the
// emission accumulators of `rate_count`, the xorshift generator, `ground_point`), the sources themselves
// (running dust, glints on loot and chests, missiles' glows and trails, the fires of flame lamps, the wind,
// chimney smoke, the land's ambience of `ambience.hpp`), and the hand-over that turns the requests
// into the renderer's particle bursts.
//
//   effects::init(world);                        // the play world's build
//   effects::sync_effects(world, dt, live);      // the game step, after the schedule
//   effects::effects_handover(world, particles); // the frame sync, with the particles' hand-over, before
//                                                // the frame is recorded
//
// The state lives in one resource taken out of the world for the step; a world without it stops the
// program with "effects::init first".
#pragma once

#include "ov_app/present/lights/light_set.hpp"
#include "ov_ecs/entity.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/particles.hpp"
#include "ov_sim/records/entity_view.hpp"
#include "ov_sim/view/people_views.hpp"
#include "ov_world/chunk_index.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ov_app::effects {

// One request for a particle burst; the defaults are what a source leaves unnamed.
struct EffectRequest {
  std::uint64_t kind = 0;        // an index into `particle_kinds()`
  std::array<float, 3> dir{};    // burst direction, world axes
  std::uint32_t count = 0;       // 0: from the kind's base count and `strength`
  float strength = 0.0f;         // scales the kind's extra count when `count` is 0
  float height = 1.0f;           // scales the kind's spawn heights
  float speed = 1.0f;            // scales the kind's start speed
  float rise = 1.0f;             // scales the kind's extra upward speed
  std::array<float, 3> tint{1.0f, 1.0f, 1.0f};
  std::array<double, 3> at{};    // world position
  std::array<double, 3> to{};    // line kinds spread from `at` to `to`
  friend bool operator==(const EffectRequest&, const EffectRequest&) = default;
};

inline constexpr std::uint64_t kStepDustKind = 50;

// A request of kind `kind` at `at` (and `to` = `at`), every other field at its default.
EffectRequest request_at(std::uint64_t kind, std::array<double, 3> at);

// A request for the ice presenter.
enum class IceKind : std::uint8_t { Shatter = 0, Clear = 1 };
struct IceRequest {
  IceKind kind = IceKind::Shatter;
  std::uint32_t body = 0;        // for `Clear`
  std::array<double, 3> at{};    // for `Shatter`
  friend bool operator==(const IceRequest&, const IceRequest&) = default;
};

// An emitter's name: its 64-bit key and the slot of one of its rates.
struct EmitterKey {
  std::uint64_t key = 0;
  std::uint8_t slot = 0;
  friend bool operator==(const EmitterKey&, const EmitterKey&) = default;
};
struct EmitterKeyHash {
  std::size_t operator()(const EmitterKey& k) const;
};
// The fraction of a particle an emitter carries over and the frame counter of its last use.
struct Carry {
  float carry = 0.0f;
  std::uint32_t stamp = 0;
};

inline constexpr std::uint64_t kRngStart = 0x9E3779B97F4A7C15u;
// The ambience's emitter key around the focus.
inline constexpr std::uint64_t kAmbienceKey = 0xA3B1E0F511EE7C01u;

// The trees of one chunk whose crowns hold wisps (one placement in 32 of the willows, bearded alders and
// dead broadleaves), kept while the chunk's entity and placement count stay the same.
struct WispTrees {
  ov_ecs::Entity chunk;
  std::size_t placements = 0;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> trees;  // placement index, tree kind
};

// Resource of the play world: the presenter's whole state.
struct Effects {
  std::vector<EffectRequest> requests;  // this frame's, emptied by the hand-over
  std::vector<IceRequest> ice_requests;  // emptied by the ice presenter
  std::vector<std::pair<std::uint32_t, std::array<double, 3>>> flame_candidates;  // scratch: lamp index, place
  std::unordered_map<EmitterKey, Carry, EmitterKeyHash> accumulators;
  std::uint64_t rng = kRngStart;
  std::uint32_t frame = 0;
  float dt = 0.0f;
  float pending_time = 0.0f;  // seconds since the last hand-over
  std::array<float, 3> wind{};
  std::unordered_map<ov_world::ChunkCoord, WispTrees, ov_world::streaming::ChunkCoordHash> wisp_trees;  // 64 at most
  bool kinds_sent = false;
  // The hand-over's burst requests, made from `requests`: kept so that a frame's list is only cleared.
  std::vector<ov_render::particles::BurstRequest> bursts;
};

// Inserts the starting `Effects`.
void init(ov_ecs::World& world);

// One xorshift64 step of `state` and the uniform number in [0, 1) of the new state.
double draw(std::uint64_t& state);

// How many particles the emitter (key, slot) may start this frame at `rate` a second; stamps it as used.
std::uint32_t rate_count(Effects& effects, std::uint64_t key, std::uint8_t slot, float rate);

// The frame's start: the time step taken, the frame counted and the emitters idle last frame forgotten.
void begin_frame(Effects& effects, double dt);

// A random point of the loaded ground in the ring r_min..r_max around (fx, fz); two draws.
std::optional<std::array<double, 3>> ground_point(Effects& effects, const ov_ecs::World& world, double fx, double fz,
                                                  double r_min, double r_max);

// A being's foot on the ground this frame, for the running dust.
// Flames and smoke on burning beings and frost on chilled or frozen ones, by the running timers of their
// views (the first is the burn, the second the chill of an ice shard, the third the hold of a freeze).
void body_effects(Effects& effects, std::span<const ov_sim::view::EntityView> views);
// The same on the wild animals, by their view's flags: a fire bolt's burn on a wild animal is its bleeding
// (`flag_a`), an ice shard's chill its limp (`flag_b`), as the creatures name them; a deer stands
// `wild_height` tall. Farm beasts neither burn nor chill: their blows carry no such marks.
void animal_effects(Effects& effects, std::span<const ov_sim::view::WildView> wildlife);
// The height a wild animal of `species` burns and frosts over: 1.3 m for a deer (species 1), 0.4 m for the
// rest (the rabbits are the only others a blow reaches).
constexpr float wild_height(std::uint8_t species) { return species == 1 ? 1.3f : 0.4f; }

struct GroundContact {
  std::array<double, 3> at{};
  double speed = 0.0;  // m/s
};
// Ground kinds whose dust a running foot kicks up.
bool dusty_ground(std::uint8_t ground_kind);
// Step dust for each contact running at 4.5 m/s or more on dry dusty ground: `water_depth(x, y, z)` and
// `ground_kind(x, z)` are the world's answers at a contact.
template <class Depth, class Kind>
void running_dust(Effects& effects, std::span<const GroundContact> contacts, Depth water_depth, Kind ground_kind) {
  for (const GroundContact& c : contacts) {
    if (!(c.speed >= 4.5)) continue;
    if (water_depth(c.at[0], c.at[1], c.at[2]) > 0.0) continue;
    if (!dusty_ground(ground_kind(c.at[0], c.at[2]))) continue;
    effects.requests.push_back(request_at(kStepDustKind, c.at));
  }
}

// The fires of the light set's flame lamps within 55 m of (fx, fz), found through its cells.
void fire_effects(Effects& effects, const lights::LightSet& lights, double fx, double fz, double clock);

// The wind the drifting particles follow, from a gust sample at the focus (direction, base, phase, bands).
std::array<float, 3> wind_of(std::array<float, 2> direction, float base, float phase,
                             std::span<const std::array<float, 3>> bands, double fx, double fz);

// The smoke of a chimney for hour `hour` on day key `day`: its intensity and whether it puffs.
struct ChimneySmoke {
  float intensity = 0.0f;
  bool puffing = false;
};
struct ChimneyLook {
  std::uint32_t id = 0;
  float wake = 6.0f, bed = 22.5f;
  std::optional<std::uint32_t> meal;
  bool first = false;
  std::uint8_t style = 0;
};
ChimneySmoke chimney_smoke(const ChimneyLook& chimney, float hour, std::uint32_t day);
// The chimney's meal hours of the day: noon and evening.
std::pair<float, float> meal_hours(std::uint32_t meal, std::uint32_t day);

// The game step's part: the sources of this frame appended to the requests. `live` false skips the
// simulation's events.
void sync_effects(ov_ecs::World& world, double dt, bool live);

// The hand-in to the renderer's particles, as the hand-over's record: the kind table once, the time and wind,
// then each request as a burst request relative to `origin`, which the renderer's prepare step makes into bursts
// within the frame's 2,048 bursts and 8,192 particles, thinned by its particle share (0.25 to 1). The record's
// lists are the effects' own, alive until their next hand-in. Empties the requests.
void hand_over(Effects& effects, ov_render::particles::HandOver& particles, std::array<double, 3> origin);
// The frame sync's step: `hand_over` with the play world's render origin.
void effects_handover(ov_ecs::World& world, ov_render::particles::HandOver& particles);

}  // namespace ov_app::effects
