// This file defines the animals presenter's wild animals: rabbits, deer, songbirds, crows, owls, fish, frogs and
// squirrels as the simulation's wildlife lists them. Each listed animal keeps one `WildAnimal` keyed by its
// life id (`WildMap`, the `wild` of `Animals`), which follows its view blended between the host's two latest
// lists (`lerp_wild_view`), turns toward its heading, flinches and is knocked back by hits, falls over when
// killed, fades in and out, and is posed each frame into nine rigid parts (`parts`) by a small procedural pose of
// its species (`wild_pose`): a lift, pitch and roll of the body and a pitch, yaw, roll, offset and scale per
// part slot, laid out per species by `wild_layout`. Changes of state cross-fade between the old and new pose.
//
// Owls and squirrels may cling to a tree trunk; the trunk search is handed in (`WildInput::trunk`), and a
// search that finds none is not repeated for 30 frames.
//
// Everything is relative to the render origin; `shift_wild` moves it all when the origin moves. Every value
// follows from the inputs alone: the same views, events and frame times give the same parts, byte for byte.
#pragma once

#include "ov_anim/animal_kinds.hpp"
#include "ov_anim/math.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/entity_view.hpp"
#include "ov_sim/view/people_views.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ov_app::animals {

inline constexpr std::uint8_t kWildDead = 9;
inline constexpr float kKnock = 0.12f;        // metres a hit knocks an animal away from its source
inline constexpr float kFadeOut = 0.35f;      // seconds to vanish once no longer listed
inline constexpr float kFadeIn = 0.4f;        // seconds to show once listed
inline constexpr float kDeadTime = 2.4f;      // seconds a dead animal lies before it is removed
inline constexpr std::uint64_t kPerchRetry = 30;  // frames before a failed trunk search is tried again

// The species, their part slots and the deer's joints are `ov_anim::animal_kinds`' (`wild_species`,
// `wild_layout`, `deer_part`).

// A pose: body lift, pitch and roll, and per slot a pitch, yaw, roll, offset and scale (radians, metres).
struct PartPose {
  float pitch = 0.0f, yaw = 0.0f, roll = 0.0f;
  ov_anim::Vec3 offset{};
  float scale = 1.0f;
  friend bool operator==(const PartPose&, const PartPose&) = default;
};
struct WildPose {
  float lift = 0.0f, pitch = 0.0f, roll = 0.0f;
  std::array<PartPose, ov_anim::animal_kinds::kWildParts> parts{};
  friend bool operator==(const WildPose&, const WildPose&) = default;
};

// What one animal's pose is made from: its first random `rand1`, its own clock `t` (seconds), the presenter's
// clock `tau`, its gait phase (cycles), its speed (m/s; a climbing squirrel's smoothed vertical speed), its id,
// its state and kind, and whether a deer swims.
struct PoseInput {
  double rand1 = 0.0;
  double t = 0.0;
  double tau = 0.0;
  double phase = 0.0;
  double speed = 0.0;
  std::uint32_t id = 0;
  std::uint8_t state = 0;
  std::uint8_t kind = 0;
  bool swimming = false;
};
WildPose wild_pose(const PoseInput& in);

// The pose of `from` blended toward `to` by s, channel by channel.
WildPose blend_poses(const WildPose& from, const WildPose& to, float s);

// The death pose laid over `pose` at `dead_time` seconds, falling to `fall_side`; gives the sink (metres) and
// the visibility factor 1 − 0.6 f of the late fade.
struct DeathLook {
  float sink = 0.0f;
  float keep = 1.0f;
};
DeathLook death_pose(WildPose& pose, std::uint8_t kind, float dead_time, float fall_side);

// The nine part transforms of `pose` for an animal at `at` (render space), facing `heading`, drawn at
// `visibility`: root translation (lift included), heading about the vertical, body pitch then roll, scale of
// size factor × visibility; each slot its parent's transform × its pivot plus offset × its yaw, pitch, roll ×
// its scale. Unused slots stay identity.
std::array<ov_anim::Mat4, ov_anim::animal_kinds::kWildParts> compose_parts(std::uint8_t kind, const WildPose& pose,
                                                                           ov_anim::Vec3 at, float heading,
                                                                           float visibility);

// The slots' rest transforms (every channel 0, at the root, no heading, scale 1): pivots summed.
std::array<ov_anim::Mat4, ov_anim::animal_kinds::kWildParts> rest_parts(std::uint8_t kind);

// The view of `id` blended between the host's lists: relative to `origin`, current × alpha + previous ×
// (1 − alpha) where the id is in both, else the current place; heading, speed and clock of the current one.
// None when `id` is not in `current`. Both lists ascend by id.
struct WildLerp {
  ov_anim::Vec3 position{};
  float heading = 0.0f, speed = 0.0f, clock = 0.0f;
  std::uint8_t state = 0, kind = 0, look = 0, flag = 0;
};
std::optional<WildLerp> lerp_wild_view(std::span<const ov_sim::view::WildView> current,
                                       std::span<const ov_sim::view::WildView> previous, double alpha,
                                       std::uint32_t id, const std::array<double, 3>& origin);

// A trunk an owl or squirrel clings to: its centre points (render space), one per 0.25 m of height from 0.3 m
// above its foot, bottom first, and its radius.
struct Trunk {
  std::vector<ov_anim::Vec3> centre;
  float radius = 0.2f;
};

struct WildAnimal {
  std::uint32_t id = 0;
  std::uint8_t kind = 0;
  double rand1 = 0.0, rand2 = 0.0;
  double phase = 0.0;  // gait cycles
  float heading = 0.0f;
  ov_anim::Vec3 position{}, last_position{};
  float last_heading = 0.0f;
  std::array<float, 2> knock{};  // (x, z) metres
  float flinch = 0.0f;
  float vertical_speed = 0.0f;
  std::array<float, 2> alert{};
  float fade = 0.0f;
  float blend = 1.0f;
  WildPose from{};   // the pose a cross-fade starts from
  WildPose shown{};  // the pose shown last frame
  std::optional<std::uint8_t> last_state;
  bool dead = false;
  float dead_time = 0.0f;
  float fall_side = -1.0f;
  std::optional<Trunk> perch;
  std::optional<std::uint64_t> perch_failed;  // the frame of the last search that found no trunk
  float view_clock = 0.0f, speed = 0.0f;
  std::array<ov_anim::Mat4, ov_anim::animal_kinds::kWildParts> parts{};
  ov_anim::Vec3 placed{};  // where it is drawn: its place, knocked and sunk
  bool visible = false;
  float visibility = 0.0f;
  std::vector<std::array<float, 3>> extra_points;  // the tint, when not (1, 1, 1)
  std::vector<ov_anim::Mat4> palette;              // the deer's skin, one per joint of its model
  std::optional<std::vector<std::uint8_t>> skin_map;  // the deer's joints' parts, once bound
};

using WildMap = std::unordered_map<std::uint32_t, WildAnimal>;

// One step's inputs.
struct WildInput {
  std::span<const ov_sim::view::WildView> current, previous;  // the host's lists, ascending by id
  double alpha = 1.0;
  std::span<const ov_sim::events::Event> events;           // this frame's tick events
  std::span<const ov_sim::view::EntityView> entities;      // ascending by id: hit sources
  const ov_sim::ground::WorldAccess* access = nullptr;     // none: the views' own heights
  std::array<double, 3> origin{};
  double dt = 0.0;
  double clock = 0.0;        // the presenter's clock, seconds
  std::uint64_t frame = 0;   // the presenter's frame count
  // The trunk nearest fitting an animal of `kind` at render point `at` within 4 m, or none.
  std::function<std::optional<Trunk>(ov_anim::Vec3 at, std::uint8_t kind)> trunk;
  // The deer model's skin joint names once it is loaded; none until then.
  const std::vector<std::string>* deer_joints = nullptr;
};

// The random fract(sin(n × 12.9898) × 43758.5453) of an animal's id (and of id + 7 for the second).
double wild_random(double n);

// One step: events, new animals, and every animal followed, faded, posed and tinted.
void step_wild(WildMap& wild, const WildInput& in);

// Moves every stored position and part by `offset` (old origin − new).
void shift_wild(WildMap& wild, ov_anim::Vec3 offset);

}  // namespace ov_app::animals
