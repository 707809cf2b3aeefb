// This file defines the carts presenter: `Carts`, the play world's record of the cart teams drawn near the
// viewer, and `sync_carts`, which once a frame places the nearest 24 cart teams within 150 m of the view
// (the simulation's `Teams`, blended between their last two poses by the host's tick fraction): the beast (a
// harnessed horse animated by the horse rig, or a farm ox solved by the beast rig) at its point, the cart body
// on the ground between its two wheel hubs and the hitch, pitched and rolled by the heights there, and each
// wheel turned by the distance its hub rolled along the cart's direction (a jump of 4 m or more turns none).
//
// Until the beasts' models load, a horse is posed on the horse rig and an ox on the bare beast rig of its
// kind, so the frame sync can draw them through stand-in sheets (people/sync_figures.hpp), as it draws the
// cart body and wheels until "cart/farmcart" and "cart/wheel" are loaded.
//
// Every transform is relative to the render origin; when the origin moves the beasts move with it. An entry
// lives while its team is chosen and is made anew when it comes back. Main thread only.
#pragma once

#include "ov_anim/beast_fit.hpp"
#include "ov_anim/farm.hpp"
#include "ov_anim/horse_rig.hpp"
#include "ov_anim/math.hpp"
#include "ov_ecs/world.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/teams.hpp"
#include "ov_sim/view/people_views.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ov_app::carts {

inline constexpr double kCartReach = 150.0;  // metres from the view
inline constexpr std::size_t kMostCarts = 24;
inline constexpr float kHubOffset = 0.68f;   // metres from the axle centre to each hub
inline constexpr float kWheelRadius = 0.64f;
inline constexpr float kAxleRise = 0.98f;    // the cart bed's front rest above the ground, at the axle
inline constexpr float kShaftLength = 2.95f; // axle to hitch
inline constexpr float kTrack = 1.36f;       // hub to hub
inline constexpr float kHorseHitch = 1.02f, kOxHitch = 1.12f;  // hitch heights over the beast's ground
inline constexpr float kJump = 4.0f;         // a hub step this long turns no wheel

// The drawn beast: a harnessed horse or a farm ox (with its looks word and two coat colours).
struct OxState {
  ov_anim::farm::FarmBeast beast;
  std::optional<ov_anim::beast::BeastFit> binding;  // to the bare rig of its kind until its model loads
  std::uint32_t tint = 0;
  std::array<float, 6> coat{};
  std::uint8_t mode = 0;   // standing 0 or walking 3
  float mode_time = 0.0f;  // seconds in that mode
};

struct CartEntry {
  std::array<ov_anim::Mat4, 2> wheels{ov_anim::kIdentityMatrix, ov_anim::kIdentityMatrix};
  ov_anim::Mat4 beast = ov_anim::kIdentityMatrix;
  ov_anim::Mat4 body = ov_anim::kIdentityMatrix;
  std::unique_ptr<ov_anim::horse_rig::HorseAnim> horse;  // a horse team's
  std::unique_ptr<OxState> ox;                            // an ox team's
  std::array<float, 2> wheel_angles{};  // radians in [0, 2π)
  std::uint64_t stamp = 0;
  std::vector<ov_anim::Mat4> palette;  // the ox's, one per bone; a horse's pose is read from `horse`
  std::optional<std::array<std::array<double, 2>, 2>> hubs;  // last frame's hub points (x, z), world
  std::uint32_t id = 0;
  std::uint32_t variant = 0;  // 0..3
  bool palette_ready = false;
  float pitch = 0.0f, roll = 0.0f, yaw = 0.0f;
};

struct Carts {
  bool requested = false;
  std::optional<std::array<double, 3>> origin;
  std::uint64_t frame = 0;
  double clock = 0.0;
  // The rig every cart horse is drawn on, the carts' own (not the figures'): made with the record.
  std::shared_ptr<const ov_anim::horse_rig::HorseRig> horse_rig;
  std::vector<CartEntry> entries;
  std::vector<std::pair<double, std::size_t>> near;  // scratch: distance, index into the teams
};

// The seed and variant of a team's identifier: e = id × 0x9e3779b1, seed = mix(e ^ 0x68e31da4), variant =
// mix(e ^ 0x5bd1e995) & 3, mix the 32-bit finaliser.
std::uint32_t cart_seed(std::uint32_t id);
std::uint32_t cart_variant(std::uint32_t id);

// The cart body on its ground: hub heights g1, g2 (first on the cart's left), hitch ground g_hitch, hitch
// offset h over it. Pitch atan2(h + g_hitch − (mean + 0.98), 2.95), roll atan2(g2 − g1, 1.36), axle height
// mean + 0.64.
struct CartTilt {
  float pitch = 0.0f, roll = 0.0f, axle = 0.0f;
};
CartTilt cart_tilt(double g1, double g2, double g_hitch, float hitch);

// A wheel's angle after its hub rolled `d` metres forward: (angle − d / 0.64) mod 2π, non-negative; a
// step of 4 m or more leaves it.
float roll_wheel(float angle, double d);

// One step's inputs: the teams, the host's tick fraction, the persons (for the leaders' heights), the world,
// the render origin, the view point and the frame time.
struct CartInput {
  std::span<const ov_sim::systems::people::team::Team> teams;
  double alpha = 1.0;
  std::span<const ov_sim::view::PersonView> people;
  const ov_sim::ground::WorldAccess* access = nullptr;  // none: flat ground at 0, everything loaded
  std::array<double, 3> origin{};
  std::array<double, 2> view{};  // x, z
  double dt = 0.0;
};
void step_carts(Carts& carts, const CartInput& in);
// The step's choice, into `near` (its scratch): the teams whose hitch lies within reach of the view on loaded
// ground, as (distance, index); of more than `kMostCarts`, the nearest `kMostCarts` (a tie by index), in no
// particular order.
void choose_carts(std::vector<std::pair<double, std::size_t>>& near, const CartInput& in);

// Moves every beast by `offset` (old origin − new).
void shift_origin(Carts& carts, ov_anim::Vec3 offset);

// The game step's entry: requests the models once outside the menus, follows the render origin and steps the
// teams of the simulation host; without a host or teams the entries stay.
void sync_carts(ov_ecs::World& play_world, double dt, double view_x, double view_z);

// A new `Carts`: no entries, its horse rig built.
Carts new_carts();
// Inserts a new `Carts` into the play world (the play world builder's step).
void insert_carts(ov_ecs::World& play_world);

}  // namespace ov_app::carts
