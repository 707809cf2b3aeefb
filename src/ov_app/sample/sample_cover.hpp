// This file defines `write_sample_cover`, the sample world's cover kind models: one small file per model the
// cover kinds name ("baked/groundcover/tuft.glb", ...), each of four variants (an upright blade of two
// triangles, 0.5 m tall, its texture coordinates running from 1 at the base to 0 at the tip) over a 4 × 4
// plain RGBA8 picture of one colour a model, greens for the grasses and herbs, brighter tints for flowers
// and a grey for the stones' kinds.
//
//   ov_app::sample::write_sample_cover(folder);
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::sample {

// The model file of the cover kind model `name` (as the kind table names it).
std::vector<std::uint8_t> sample_cover_model(std::string_view name);

// Writes every cover kind model under `folder`/baked/ but those the sample models write (the glowcaps); stops
// the program when a file cannot be written.
void write_sample_cover(const std::filesystem::path& folder);

}  // namespace ov_app::sample
