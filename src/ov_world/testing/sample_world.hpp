// This file defines `write_sample_world`, a small but real data folder for tests, benchmarks and the
// `make_sample_world` tool: the realm file, the chunk index, a 7 × 7 block of typical chunk files around
// the world's zero, the 25 arena chunk files and the layer files whose writers exist.
//
//   ov_platform::testing::ScratchDir dir;
//   ov_world::testing::write_sample_world(dir.path());
//   auto assets = ov_platform::assets::Assets::start(dir.path().string());
//
// Every chunk file is `typical_chunk` written for its own coordinate, so each decodes without a problem.
#pragma once

#include "ov_world/chunk_coord.hpp"

#include <cstdint>
#include <filesystem>

namespace ov_world::testing {

// The listed block: i and j from -3 to 3.
inline constexpr std::int32_t kSampleFirst = -3;
inline constexpr std::int32_t kSampleLast = 3;

// Writes the sample world into `folder` (created when missing), replacing files of the same names.
void write_sample_world(const std::filesystem::path& folder);

}  // namespace ov_world::testing
