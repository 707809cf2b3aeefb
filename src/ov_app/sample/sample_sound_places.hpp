// This file defines the sample world's sound places, as the world and arena exports' sound places steps write
// them (`ov_world::sample::write_sound_places`):
//
//   "chunks/sounds.txt"  a brazier at each fire of the sample lights (`sample_lights`, flame lamps), on the
//                        ground under its flame; the pond (`kSamplePond`) as a still water, its shore heard,
//                        with frogs at its middle;
//   "arena/sounds.txt"   four braziers on the ground round the arena's ring, 3 m outside it on the diagonals.
//
//   ov_app::sample::write_sample_sound_places(folder);   // after the sample world and its kit
//
// The ground is the sample chunks' own (the program's sample world's chunks).
#pragma once

#include "ov_world/sound_places.hpp"

#include <cstdint>
#include <filesystem>

namespace ov_app::sample {

// The open world's places of the sample block of `rings` (i and j from −rings to rings).
ov_world::sound_places::SoundPlaces sample_world_sound_places(std::int32_t rings = 3);
// The arena's places.
ov_world::sound_places::SoundPlaces sample_arena_sound_places();

// Writes both files into `folder`.
void write_sample_sound_places(const std::filesystem::path& folder, std::int32_t rings = 3);

}  // namespace ov_app::sample
