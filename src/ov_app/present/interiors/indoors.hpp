// This file defines the indoor light constants' pieces that the interiors presenter fills the renderer's
// `Indoors` block with each frame, and their hand-over: the daylight coming in and the base indoor light
// (`indoor_day`), a shown building's lamp and fire strengths from its schedule (`indoor_strengths`), the
// flame colours by light kind, how far an opening door lets daylight in, the turn of a swinging door leaf,
// and the hand-over of the block (written to the GPU only when it differs from the last one written) and of
// the rain shelters (at most 32, every frame).
#pragma once

#include "ov_app/present/interiors/interiors.hpp"
#include "ov_app/present/lights/light_set.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_world/sky.hpp"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace ov_app::interiors {

// The most shelter boxes the view constants hold.
inline constexpr std::size_t kMostShelters = 32;

// The daylight factor of a time of day (taken modulo 1): 1 by day, 0 by night, 0.5 at 0.48.
double indoor_daylight(double time_of_day);

// The daylight through openings and the base indoor light (r, g, b, 0 each).
struct IndoorDay {
  std::array<float, 4> day{};
  std::array<float, 4> dim{};
};
IndoorDay indoor_day(double time_of_day, const ov_world::sky::Weather& weather);

// A shown building's lamp and fire strengths at night level `night`, from the schedule at it (none: lamps
// follow the night, fires burn at 0.7 night + 0.3).
struct IndoorStrengths {
  double lamp = 0.0;
  double fire = 0.0;
};
IndoorStrengths indoor_strengths(const lights::BuildingLight* spot, const lights::LightBlock& block);

// The colour factors of a light of kind `name`: the hearths, fire pits, forges, ovens and stoves burn
// orange (1, 0.5, 0.2), every other light, a kind past the name list (none) too, (1, 0.66, 0.34).
std::array<double, 3> flame_factors(std::optional<std::string_view> name);
// Whether a light of kind `name` is one of those fire places (and burns by the fire strength).
bool fire_kind(std::optional<std::string_view> name);

// The strength of the daylight an open door lets in: swing × width × height, or none while it stands open by
// 0.05 or less.
std::optional<double> door_opening(double swing, double width, double height);

// The share of its full swing a door leaf is turned at swing progress `v`: 0 shut, 1 open, eased between
// with a small overshoot (0.935 at 0.5).
double door_turn(double v);

// Copies the first 32 shelters into the view and their number into `shelter_n`.x, clearing the rest.
void hand_shelters(ov_render::View& view, std::span<const ShelterBox> shelters);
// The same into the rows the main view copies each frame: `shelter_n`, then the 64 rows of `shelter`.
void hand_shelters(std::array<ov_render::Vec4, 65>& rows, std::span<const ShelterBox> shelters);

// Whether two blocks differ, number by number: the count words exactly, the floats by value (a NaN always
// differs).
bool blocks_differ(const ov_render::Indoors& a, const ov_render::Indoors& b);

// `blocks_differ` for two blocks whose rows past their counts are zero, as `build_indoor_block` leaves them:
// the counts exactly, then only the counted rows of each list (a steady frame's few rows in place of the whole
// 4.6 KB block twice over). Rows past the counts are not read, so for other blocks use `blocks_differ`.
bool counted_blocks_differ(const ov_render::Indoors& a, const ov_render::Indoors& b);

// Hands `block` whole into `slot` (the renderer writes it this frame) when it differs from `last` (or nothing
// was handed yet) and keeps it as `last`; returns whether it handed. Both are built blocks (zero past their
// counts): compared by `counted_blocks_differ`.
bool hand_indoors(std::optional<ov_render::Indoors>& slot, const ov_render::Indoors& block,
                  std::optional<ov_render::Indoors>& last);

}  // namespace ov_app::interiors
