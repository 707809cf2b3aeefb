// This file defines the loader of the world's sound places: `SoundPlacesFiles`, the resource that holds the
// parsed set of "chunks/sounds.txt" (the open world) and "arena/sounds.txt" (the arena), and
// `load_sound_places`, the play world's system that asks for both files once, keeps each text as it comes
// and, once both are in, parses them joined by one LF into one set (the arena's records after the open
// world's). A file that cannot be read warns once and counts as empty. While a text is outstanding the
// system adds 1 to the world's settle count each frame; while the world only backs the menus it asks for
// nothing.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/sound_places.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app::sound_places {

inline constexpr std::string_view kLogTarget = "ov_app::sound_places";

// Resource of the play world.
struct SoundPlacesFiles {
  std::optional<std::uint64_t> chunks_request;
  std::optional<std::uint64_t> arena_request;
  std::optional<ov_platform::assets::Assets> assets;  // none in worlds without a data folder
  ov_world::sound_places::SoundPlaces places;
  std::optional<std::string> chunks_text;  // until loaded
  std::optional<std::string> arena_text;
  bool loaded = false;
};

// The system (see the file comment).
void load_sound_places(ov_ecs::ResMut<SoundPlacesFiles> files, ov_ecs::Res<ov_world::settle::Pending> pending,
                       ov_ecs::Res<ov_world::MenusOnly> menus_only);

// Puts `SoundPlacesFiles` over `assets` into the world and `load_sound_places` into the schedule.
void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets assets);

}  // namespace ov_app::sound_places
