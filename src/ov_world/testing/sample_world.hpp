// This file defines `write_sample_world`, a small but real data folder for tests, benchmarks and the
// `make_sample_world` tool: the realm file, the chunk index, a 7 × 7 block of typical chunk files around
// the world's zero (or a larger one), the 25 arena chunk files (with the program's world, the arena's realm
// for Waves games) and the layer files whose writers exist, among them the paving file.
//
//   ov_platform::testing::ScratchDir dir;
//   ov_world::testing::write_sample_world(dir.path());
//   auto assets = ov_platform::assets::Assets::start(dir.path().string());
//
// Every chunk file is `typical_chunk` written for its own coordinate, so each decodes without a problem.
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/testing/chunk_writer.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace ov_world::testing {

// The listed block of the default size: i and j from -3 to 3.
inline constexpr std::int32_t kSampleFirst = -3;
inline constexpr std::int32_t kSampleLast = 3;

// The size of the sample world: the listed block holds i and j from −rings to rings (rings 8 gives 289).
struct SampleWorldOptions {
  std::int32_t rings = 3;
  bool cliff_chunk = false;  // chunk `kSampleCliffChunk` is the sample cliff chunk (cliff_chunk.hpp)
  bool pond = false;         // chunk `kSamplePondChunk` holds the sample pond (`pond_chunk`, chunk_writer.hpp)
  bool arena = false;        // the Waves arena's realm (`sample_arena_realm`) is written as "arena/realm.bin"
  bool far_grid = false;     // every fine and rock far tile of the grid (`sample_far_grid_files`), not four and one
};

// The sample world the program is played in (`make_sample_world`), with the cliff chunk, the pond, the arena
// and the whole far grid; what stands in for its ground elsewhere (the sample town's games) reads its chunks
// with these options too.
inline constexpr SampleWorldOptions kProgramSampleWorld{.cliff_chunk = true, .pond = true, .arena = true, .far_grid = true};

// The sample arena's side of the Waves game: its ring of 24 m about (19365, 19365) in the middle chunk of the
// arena block, where the lanes between its houses and its wood meet (in the open, where the knight starts), four
// spawn points 20 m out on the axes and the frame's second point 10 m towards +z.
inline constexpr double kSampleArenaCentre = 19365.0;
inline constexpr double kSampleArenaRadius = 24.0;
ov_realm::Realm sample_arena_realm();

// The file of chunk `c` as `write_sample_world` writes it with `options` (the listed block's chunks and the
// arena's alike).
ChunkFile sample_chunk_file(ChunkCoord c, const SampleWorldOptions& options);

// The text of the sample world's regions file (`chunks/regions.txt`): a meadow and a moor.
std::string sample_regions_text();

// Writes the sample world into `folder` (created when missing), replacing files of the same names.
void write_sample_world(const std::filesystem::path& folder, SampleWorldOptions options = {});

}  // namespace ov_world::testing
