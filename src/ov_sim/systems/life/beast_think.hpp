// This file defines how a farm beast decides what to do next (`think_beast`): the dispatch, the beast shut
// in its stall, the herd's flight from a threat, the herd's day out (gathering, grazing, rest, the dog, the
// hens' roost), the young following their mother, the walk along the pen path with the herd's door, and
// the fold and bed ground at night. Every path ends with the beast standing, lying or moving and with a new
// `next_think`, except where a beast is left untouched or leaves its herd (its `ids` entry becomes 0).
#pragma once

#include "ov_sim/ground.hpp"
#include "ov_sim/records/herd.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <span>

namespace ov_sim::systems::life {

// Thinks for `beast`, which the caller took out of `beasts`, of herd `index` in state `state`.
void think_beast(const BeastStepContext& ctx, std::uint32_t index, HerdState& state, const BeastMap& beasts,
                 Beast& beast, const world_data::Props& props, ground::OpenDoors& open_doors);

// The way the beast walks between pasture and stall: the pen path, ending for a beast with a stall at the
// foot of the path's second-last point on its stall line, then its entry and inner points. Built once per
// beast; dogs and herds without stalls walk the pen path itself, so no call allocates after the first.
std::span<const Point> beast_pen_path(HerdView herd, std::uint8_t herd_kind, Beast& beast);

// Walks the beast along its pen path (home when `driven` or in the evening); false when it does not take
// charge and the herd's day goes on.
bool walk_pen_path(const BeastStepContext& ctx, std::uint32_t index, HerdState& state, const BeastMap& beasts,
                   Beast& beast, Point pos, bool driven, const world_data::Props& props, ground::OpenDoors& open_doors);

// Looks the herd's door up once, then holds it open while any beast walks the last four points of the path.
void hold_herd_door(HerdView herd, HerdState& state, const BeastMap& beasts, const Beast& beast,
                    const world_data::Props& props, ground::OpenDoors& open_doors);

// The herd's day out of the pen, not alarmed.
void herd_day(const BeastStepContext& ctx, std::uint32_t index, HerdState& state, const BeastMap& beasts, Beast& beast,
              Point pos, const world_data::Props& props, ground::OpenDoors& open_doors);

// A young beast keeping beside its mother; false when it is handed on to the herd's day.
bool follow_mother(const BeastStepContext& ctx, HerdView herd, HerdState& state, const BeastMap& beasts, Beast& beast,
                   Point pos);

// A herd without pen at night: into its fold through the gate, or down at its bed ground.
void gather_for_night(const BeastStepContext& ctx, HerdView herd, HerdState& state, const BeastMap& beasts,
                      Beast& beast, Point pos);
// A beast inside its fold by day walks out through the gate; false only for a herd without a fold.
bool leave_fold(const BeastStepContext& ctx, HerdView herd, const HerdState& state, const BeastMap& beasts,
                Beast& beast, Point pos);

}  // namespace ov_sim::systems::life
