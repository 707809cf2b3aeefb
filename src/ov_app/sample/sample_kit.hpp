// This file defines `write_sample_kit`, the presenter files of the sample world (ov_world/sample/
// sample_world.hpp) that the application reads: the building kit ("kit/surfaces.txt", "kit/atlas.png" and
// each layer's paint and relief as KTX2 files with RGBA8 payloads), the 17 ground textures, and the lights
// file "chunks/lights.txt" with a schedule, a lamp and a chimney for every house of the sample block.
//
//   ov_world::sample::write_sample_world(dir.path());
//   ov_app::sample::write_sample_kit(dir.path());
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace ov_app::sample {

// The sample kit's surfaces file: 22 surfaces (the sample houses use 0 for walls and 4 for roofs; 21 is the
// surface kept in a list of its own), of which "plaster", "stone", "cobble" and the roofs but thatch name
// the layers "stone" and "roof", tinted with their atlas colours. The layers' paints and reliefs are
// 64 × 64 patterns (ashlar courses, roof tiles) with every smaller level.
std::string sample_surfaces();

// The lights file of the sample block of `rings` (i and j from −rings to rings).
std::string sample_lights(std::int32_t rings = 3);

// Writes the kit, the ground textures and the lights file into `folder` (which must exist).
void write_sample_kit(const std::filesystem::path& folder, std::int32_t rings = 3);

}  // namespace ov_app::sample
