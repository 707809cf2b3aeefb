// This file defines the ice presenter: the shards of ice in flight, the frost on chilled bodies and the
// block of crystals on frozen ones, and the star of spikes where ice breaks with the shards it leaves on the
// ground. Every piece is an instance of one model, "baked/ice/crystal.glb", its parts "v0" to "v3" the four
// crystal variants. Its whole state is the play world's resource `Ice`; each frame the game step runs
// `sync_ice` after the effects presenter, which leaves the three piece lists the frame sync hands over as
// instance groups.
//
//   ice::init(world);                  // the play world's set-up
//   ice::sync_ice(world, dt);          // the game step, after the effects
//   ice::step(ice, inputs, requests);  // the same step over plain inputs (tests, benchmarks)
#pragma once

#include "ov_app/present/effects/effects.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/models.hpp"
#include "ov_sim/fighting.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_app::ice {

inline constexpr std::string_view kCrystalModel = "baked/ice/crystal.glb";
inline constexpr std::uint64_t kRngStart = 0x2545F4914F6CDD1Du;
inline constexpr std::size_t kBurstSlots = 12;
inline constexpr std::size_t kScatterSlots = 8;
inline constexpr std::size_t kBurstFragments = 15;
inline constexpr std::size_t kScatterFragments = 30;
inline constexpr std::size_t kMostBodies = 24;
inline constexpr float kBurstLife = 1.1f;
inline constexpr float kScatterLife = 3.8f;
// The instance group keys of the shard, burst and body lists.
inline constexpr std::uint64_t kShardGroup = 0xFFFFFFFFFFFFFFB6u;
inline constexpr std::uint64_t kBurstGroup = 0xFFFFFFFFFFFFFFB5u;
inline constexpr std::uint64_t kBodyGroup = 0xFFFFFFFFFFFFFFB4u;

using Vec3 = std::array<float, 3>;
// x, y, z, w.
using Quat = std::array<float, 4>;
inline constexpr Quat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

// The shortest turn taking unit vector `a` to unit vector `b`: none for nearly equal vectors, a half turn
// about Z for nearly opposite ones.
Quat arc(const Vec3& a, const Vec3& b);
// A turn by `angle` radians about +Y.
Quat spin_y(float angle);
// `a` after `b` (b applied first).
Quat multiply(const Quat& a, const Quat& b);
Vec3 rotate(const Quat& q, const Vec3& v);

// One model piece placed in world coordinates.
struct WorldModelInstance {
  std::array<double, 3> position{};
  Vec3 axis_x{1.0f, 0.0f, 0.0f}, axis_y{0.0f, 1.0f, 0.0f}, axis_z{0.0f, 0.0f, 1.0f};
  Vec3 offset{};  // metres, added after the position is made relative to the render origin
  std::array<float, 2> params{1.0f, 0.0f};
  std::uint32_t model = 0;
  std::uint32_t seed = 0;
  std::array<float, 4> tint{1.0f, 1.0f, 1.0f, 0.0f};
  std::uint16_t part = 0;
  std::uint8_t flags = 0;
  friend bool operator==(const WorldModelInstance&, const WorldModelInstance&) = default;
};

// One crystal variant of the model: found once the model has loaded.
struct CrystalPart {
  bool found = false;
  std::uint32_t slot = 0;
  std::uint16_t part = 0;
};
using CrystalParts = std::array<CrystalPart, 4>;

// A crystal of anchor `anchor` turned by `q`, its X and Z axes `width` long and its Y axis `length`, at
// `offset` (less 8 % of its length along its own axis when `sunk`); none when its variant is not found.
std::optional<WorldModelInstance> crystal(const CrystalParts& parts, std::uint8_t variant,
                                          const std::array<double, 3>& anchor, const Quat& q, float width,
                                          float length, Vec3 offset, bool sunk, std::uint32_t seed, float tint);

// One crystal of a burst or a scatter.
struct IceFragment {
  Quat rotation = kIdentity;
  Vec3 offset{};
  float length = 0.0f;
  float width = 0.0f;
  float delay = 0.0f;
  std::uint32_t seed = 0;
  std::uint8_t variant = 0;
  friend bool operator==(const IceFragment&, const IceFragment&) = default;
};

struct IceBurst {
  std::array<IceFragment, kBurstFragments> fragments{};
  std::array<double, 3> position{};
  float age = 0.0f;
  float life = 0.0f;
  std::uint8_t count = 0;
};

struct IceScatter {
  std::array<IceFragment, kScatterFragments> fragments{};
  std::array<double, 3> position{};
  float age = 0.0f;
  float life = 0.0f;
  std::uint8_t count = 0;
};

// One chilled or frozen body the presenter follows.
struct IceBody {
  std::array<double, 3> position{};
  float yaw = 0.0f;
  float height = 0.0f;
  float radius = 0.0f;
  float frozen_amount = 0.0f;
  float chill_amount = 0.0f;
  std::uint32_t id = 0;
  bool frozen = false;
  bool chilled = false;
};

// Resource of the play world: the presenter's whole state.
struct Ice {
  std::array<IceBurst, kBurstSlots> bursts{};
  std::array<IceScatter, kScatterSlots> scatters{};
  std::uint64_t rng = kRngStart;
  std::uint64_t handed_over = 0;  // written by the frame sync
  std::vector<WorldModelInstance> shards, bursts_out, bodies_out;
  std::vector<IceBody> bodies;  // never more than 24
  std::vector<ov_render::models::ModelInstance> scratch;  // the frame sync's conversion
  float phase = 0.0f;           // radians in [0, 2π)
  bool shard_group = false, burst_group = false, body_group = false;  // the frame sync's
  bool model_requested = false;
  CrystalParts parts{};
};

// The starting `Ice`: 24 tracked bodies reserved.
Ice new_ice();
// Inserts the starting `Ice` into a world that has none (a world's own is kept, and no default is built).
void init(ov_ecs::World& world);

// One xorshift64 step of `state` and the number (x >> 40) × 2⁻²⁴ in [0, 1) of the new state.
float draw(std::uint64_t& state);
// The unit hash of a 32-bit value: a float in [0, 1) of 24 bits.
float unit_hash(std::uint32_t x);

// A being as the ice reads it.
struct BodySighting {
  std::uint32_t id = 0;
  std::array<double, 3> position{};
  double yaw = 0.0;
  double radius = 0.0;
  std::uint8_t kind = 0;  // kind 1 stands 1.7 m tall, every other 1.8 m
  bool chilled = false;
  bool frozen = false;
};
// An animal as the ice reads it: never frozen.
struct AnimalSighting {
  std::uint32_t id = 0;
  std::array<double, 3> position{};
  double yaw = 0.0;
  std::uint8_t size_class = 0;  // 1 stands 1.3 m tall, every other 0.4 m
  bool chilled = false;
};

// The ground under a spot: the terrain height at (x, z) and the surface height there below reference `y`.
struct IceGround {
  std::function<double(double, double)> terrain;
  std::function<std::optional<double>(double, double, double)> surface;
};

// What one frame of the presenter reads.
struct IceInputs {
  double dt = 0.0;
  std::span<const ov_sim::fighting::Projectile> projectiles{};
  double alpha = 1.0;  // the view's fraction of a tick
  std::span<const BodySighting> beings{};
  std::span<const AnimalSighting> animals{};
  std::uint32_t player = 0;  // the local player's id: no ice on it
  const IceGround* ground = nullptr;  // none: never near the ground
};

// The frame's steps 5 to 11 over plain inputs, `ice.parts` already filled: the bodies refreshed, the
// shards built, `requests` handled in order (and emptied, capacity kept), slots and bodies aged, the phase
// advanced and the bursts, scatters and body ice built.
void step(Ice& ice, const IceInputs& in, std::vector<effects::IceRequest>& requests);

// The pieces of the ice shards in flight (kind 2) into `out`, at the current phase.
void build_shards(const Ice& ice, std::span<const ov_sim::fighting::Projectile> projectiles, double alpha,
                  std::vector<WorldModelInstance>& out);
// Tracks the chilled and frozen bodies of this frame's view (flags cleared first).
void refresh_bodies(Ice& ice, std::span<const BodySighting> beings, std::span<const AnimalSighting> animals,
                    std::uint32_t player);
// Eases every body's amounts over `t` seconds and drops the finished ones.
void ease_bodies(Ice& ice, float t);
// The ice of every tracked body into `out`.
void build_bodies(const Ice& ice, std::vector<WorldModelInstance>& out);
// A shatter at `at`: a burst, and a ground scatter when the ground is from 0.5 m above to 2 m below it.
void shatter(Ice& ice, const std::array<double, 3>& at, const IceGround* ground);
// The burst and scatter slots' crystals into `out`.
void build_slots(const Ice& ice, std::vector<WorldModelInstance>& out);

// The frame step of the game step: the crystal model asked for once outside a menus-only world, the parts
// looked up, the simulation view read through `SimHost` (its beings and its wild animals), the effects' ice
// requests drained. Stops with
// "ice::init first" without `Ice`.
void sync_ice(ov_ecs::World& world, double dt);

// The frame sync's hand-over: each list, shards, bursts and bodies in that order, made relative to `origin`
// and set as its moving instance group (the previous frame's transforms kept where an instance matches);
// a list that empties removes its group once. `handed_over` counts the instances handed this frame.
void hand_over(Ice& ice, ov_render::models::GroupEdits& groups, const std::array<double, 3>& origin);
// The same in the frame sync, as edits of the renderer's groups (nothing before the model record is made).
void ice_handover(ov_ecs::World& world, ov_render::models::MovingHandOver& models);

}  // namespace ov_app::ice
