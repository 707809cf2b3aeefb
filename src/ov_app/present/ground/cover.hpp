// This file defines the cover presenter's world inputs: `load_cover_inputs` reads the regions file and its
// three companions (snow line, cave glow, wood shade) once per play world and joins them into one shared,
// read-only region map (`build_region_map_data`) published in `ov_world::regions::RegionMapSet`, which
// every job that reads regions waits for.
//
// A missing or bad regions file leaves the set loaded without a map; a missing or bad snow line keeps the
// regions file's own line; a missing wood shade leaves the woods' shade to be guessed; a missing cave glow
// file means no glows. Each warning but the last names the file, the reason and what happens instead.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_world/cave_glow.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/regions.hpp"
#include "ov_world/wood_shade.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ov_app::cover {

// The four files, in the order they are asked for.
inline constexpr std::array<std::string_view, 4> kInputPaths{"chunks/regions.txt", "chunks/snowline.bin",
                                                             "chunks/caveglow.txt", "chunks/woodshade.bin"};

// One answered input: its value, or failed (none).
template <class T>
using Answer = std::optional<std::optional<T>>;  // outer: answered; inner: none when it failed

// Resource: the reads of the four files and their answers until they are joined.
struct CoverInputs {
  std::optional<ov_platform::assets::Assets> reader;  // over the data folder; none in worlds without files
  std::optional<std::array<std::uint64_t, 4>> tickets;  // the four request numbers, once asked for
  Answer<ov_world::regions::RegionMap> regions;
  Answer<std::vector<std::uint8_t>> snow_line;          // the file's bytes, decoded when joined
  std::optional<std::vector<ov_world::regions::CaveGlow>> cave_glows;  // empty on any error
  Answer<ov_world::wood_shade::WoodShade> wood_shade;
};

// The joined map: `map` with the cave glows and the wood shade put in, and the snow line file's grid when
// its bytes are given and decode (a bad file is one warning and keeps the regions file's line), wrapped in
// a new shared attachment.
std::shared_ptr<const ov_platform::LaneAttachment> build_region_map_data(
    ov_world::regions::RegionMap map, std::vector<ov_world::regions::CaveGlow> glows,
    std::optional<ov_world::wood_shade::WoodShade> wood_shade, const std::vector<std::uint8_t>* snow_line);

// Asks for the four files once, takes their answers and, once all are in, joins them and sets `loaded`.
// Does nothing while the play world only backs the menus.
void load_cover_inputs(ov_ecs::ResMut<CoverInputs> inputs, ov_ecs::ResMut<ov_world::regions::RegionMapSet> set,
                       ov_ecs::Res<ov_world::MenusOnly> menus_only);

// Puts `CoverInputs` with `reader` and an empty `RegionMapSet` into the world and `load_cover_inputs` into
// the schedule.
void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets reader);

}  // namespace ov_app::cover
