// This file defines `write_sample_world`, a small but real data folder for tests, benchmarks and the
// `make_sample_world` tool: the realm file, the chunk index, a 7 × 7 block of typical chunk files around
// the world's zero (or a larger one), the 25 arena chunk files (with the program's world, the arena's realm
// for Waves games) and the layer files whose writers exist, among them the paving file.
//
//   ov_platform::sample::ScratchDir dir;
//   ov_world::sample::write_sample_world(dir.path());
//   auto assets = ov_platform::assets::Assets::start(dir.path().string());
//
// Every chunk file is `typical_chunk` written for its own coordinate, so each decodes without a problem.
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ov_world::sample {

// The listed block of the default size: i and j from -3 to 3.
inline constexpr std::int32_t kSampleFirst = -3;
inline constexpr std::int32_t kSampleLast = 3;

// The size of the sample world: the listed block holds i and j from −rings to rings (rings 8 gives 289).
struct SampleWorldOptions {
  std::int32_t rings = 3;
  bool cliff_chunk = false;   // chunk `kSampleCliffChunk` is the sample cliff chunk (cliff_chunk.hpp)
  bool pond = false;          // chunk `kSamplePondChunk` holds the sample pond (`pond_chunk`, chunk_writer.hpp)
  bool arena = false;         // the Waves arena's realm (`sample_arena_realm`) is written as "arena/realm.bin"
  bool far_grid = false;      // every fine and rock far tile of the grid (`sample_far_grid_files`), not four and one
  bool realm_places = false;  // the realm is `sample_world_realm`, its block's places to find on the map
};

// The sample world the program is played in (`make_sample_world`), with the cliff chunk, the pond, the arena,
// the whole far grid and the block's realm; what stands in for its ground elsewhere (the sample town's games)
// reads its chunks with these options too.
inline constexpr SampleWorldOptions kProgramSampleWorld{
    .cliff_chunk = true, .pond = true, .arena = true, .far_grid = true, .realm_places = true};

// The sample arena's side of the Waves game: its ring of 24 m about (19365, 19365) in the middle chunk of the
// arena block, where the lanes between its houses and its wood meet (in the open, where the knight starts), four
// spawn points 20 m out on the axes and the frame's second point 10 m towards +z.
inline constexpr double kSampleArenaCentre = 19365.0;
inline constexpr double kSampleArenaRadius = 24.0;
ov_realm::Realm sample_arena_realm();

// A place of the sample block the map lists to be found: a realm site, and but for a landmark a named point
// (the map's header names the one nearest the player).
struct SamplePlace {
  std::string_view kind;  // a map place kind: "town", "village", "landmark"
  std::string_view name;
  std::string_view description;
  double x = 0;
  double z = 0;
};

// The block's places: its town by the market (the towns file's first town), the village in the north-west
// (within its second), the pond and the cliff. A place the program's realm has too goes by the realm place's
// name, which its rules, notice board and talk say: the town is the people's town, "Konungsheim".
inline constexpr std::array<SamplePlace, 4> kSamplePlaces{{
    {"town", "Konungsheim", "The market town of the vale.", 40, 30},
    {"village", "Holloway", "A village under the moor.", -110, 140},
    {"landmark", "Frog Pond", "Still water among the hills.", 50, -10},
    {"landmark", "Grey Cliff", "A wall of bare rock.", 160, 160},
}};

// Adds `kSamplePlaces` to `realm` as sites (places to find on the map) and, but for the landmarks, named points.
void add_sample_places(ov_realm::Realm& realm);

// The realm of the program's sample world: the sample realm (`ov_realm::sample::sample_realm`) over the
// square of the default block (−192 to 256 m on both axes; its far places lie outside), with `kSamplePlaces`
// added as sites and named points.
ov_realm::Realm sample_world_realm();

// The file of chunk `c` as `write_sample_world` writes it with `options` (the listed block's chunks and the
// arena's alike).
ChunkFile sample_chunk_file(ChunkCoord c, const SampleWorldOptions& options);

// The text of the sample world's regions file (`chunks/regions.txt`): a meadow and a moor.
std::string sample_regions_text();

// Writes the sample world into `folder` (created when missing), replacing files of the same names.
void write_sample_world(const std::filesystem::path& folder, SampleWorldOptions options = {});

}  // namespace ov_world::sample
