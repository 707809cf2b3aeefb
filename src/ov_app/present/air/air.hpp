// This file defines the air of the play world: the resources `AirSnap`, `Flashing` and `Air` (the
// atmosphere record of the frame, `ov_render::sky::Air`), `init_air_resources`, the play world build's step
// that gives the sky and weather resources their start, and `update_air`, the system that each run gathers
// the place of the view (region look, tree cover, cave darkness, the ground or water below, the cloud
// drift), eases it, computes the atmosphere and applies the cave, interior and under-water overrides.
#pragma once

#include "ov_app/frame/neighbours.hpp"
#include "ov_app/present/places/places.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/sky.hpp"
#include "ov_world/cave_light.hpp"
#include "ov_world/wind_drift.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace ov_app::air {

// Resource: a flag the game step and the air system read; made off, and nothing turns it on.
struct AirSnap {
  std::uint8_t on = 0;
  friend bool operator==(const AirSnap&, const AirSnap&) = default;
};

// Resource: the strength of lightning flashes, 0 to 1: 1, or 0.2 while the player reduces flashing.
struct Flashing {
  float strength = 1.0f;
  friend bool operator==(const Flashing&, const Flashing&) = default;
};

// Resource: the atmosphere of the frame, written by `update_air` every run.
using Air = ov_render::sky::Air;

// The eased place values handed to the sky computation as they stand.
struct PlaceEase {
  bool initialised = false;
  float canopy = 0.0f;
  std::array<float, 4> region_tint{1.0f, 0.0f, 1.0f, 0.0f};
  std::array<float, 3> region_shape{0.0f, 1.0f, 1.2f};
  float cast_weight = 0.0f;
  std::array<float, 3> cast{};
  float cave = 0.0f;  // 0 in the open, 1 deep inside a cave
  friend bool operator==(const PlaceEase&, const PlaceEase&) = default;
};

// Resource: what `update_air` keeps between runs: the cave light of the view's chunk, the eased values,
// the cloud drift's wind samples and the chunks around the view.
struct AirWork {
  bool cave_valid = false;
  std::int32_t cave_i = 0, cave_j = 0;
  std::uint32_t cave_content = 0;  // the attachment id of the content the light was built from
  std::optional<ov_world::cave_light::CaveLight> cave_light;
  PlaceEase ease;
  ov_world::wind::WindDrift drift;
  neighbours::NeighboursCache around;
};

// Adds, each only when the world holds none yet: `ov_world::sky::TimeOfDay` (0.3), `ov_world::sky::Weather`
// (all 0), `AirSnap` (off), `ov_app::weather::PlayedWeather` (absent), `Flashing` (1), `Air` (computed
// from the default input) and `AirWork` (empty).
void init_air_resources(ov_ecs::World& play_world);

// The tree-cover factor of `n` standing trees in the 24 m square around the view: 0.35 for none, 1 from 12.
float tree_cover_factor(std::size_t n);

// Whether chunk-local placement position (px, pz) of the chunk with corner (cx, cz) lies in the tree
// square of view (x, z): x0 <= px < x0 + 24 with x0 = floor(x / 8) × 8 − 8, and alike along z.
bool in_tree_square(double x, double z, double px, double pz);

// The glow of the groves at (x, z), 0 to 1: over every glow spot, with d its distance over its radius (the
// spot's fourth glow value, at least 1 m), the largest min((1 − d) / 0.4, 1) of the spots with d < 1.
float grove_glow(const places::Places& found, double x, double z);

// One easing step of the place values towards `now` over `dt` seconds (a jump when `snap` or the first).
void ease_place(PlaceEase& ease, const PlaceEase& now, double dt, bool snap);

// The overrides after the computation: `cave` above 0.5 clears rain, snow and the switched look; the
// interiors factor thins rain and snow; under water (view height strictly below `water`) sets the record's
// water flag and the under-water values.
void apply_overrides(Air& air, float cave, std::optional<float> interiors_factor, std::optional<float> water,
                     double view_y);

// The system: needs the play world's time, weather, render origin, clock, frame time, chunk index, snap and
// flashing resources; does nothing without a stream focus.
void update_air(ov_ecs::World& play_world);

}  // namespace ov_app::air
