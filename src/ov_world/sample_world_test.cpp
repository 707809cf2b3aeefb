#include "ov_world/sample/sample_world.hpp"

#include "ov_buildings/sample/kit_fixtures.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_realm/decode.hpp"
#include "ov_world/cave_glow.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/chunk_index.hpp"
#include "ov_world/cover/grow.hpp"
#include "ov_world/falls.hpp"
#include "ov_world/far.hpp"
#include "ov_world/far_files.hpp"
#include "ov_world/far_rock.hpp"
#include "ov_world/regions.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/cliff_chunk.hpp"
#include "ov_world/sample/far_writers.hpp"
#include "ov_world/snow_line.hpp"
#include "ov_world/text_lines.hpp"
#include "ov_world/wood_shade.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ov_world {
namespace {

std::vector<std::uint8_t> bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string text_of(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = bytes_of(path);
  return {bytes.begin(), bytes.end()};
}

// The folder the sample world tool writes is read back by the program's own readers, file by file, so a
// writer and its reader drifting apart shows here rather than as a world that streams nothing.
TEST(SampleWorld, EveryFileItWritesReadsBackWithItsReader) {
  ov_platform::testing::ScratchDir dir;
  sample::write_sample_world(dir.path());
  const std::filesystem::path& root = dir.path();

  EXPECT_TRUE(ov_realm::decode::decode_realm(bytes_of(root / "chunks/realm.bin")).has_value());
  EXPECT_TRUE(regions::RegionMap::parse(text_of(root / "chunks/regions.txt")).has_value());
  EXPECT_TRUE(snow::read_snow_line_file(bytes_of(root / "chunks/snowline.bin")).has_value());
  EXPECT_TRUE(wood_shade::WoodShade::parse(bytes_of(root / "chunks/woodshade.bin")).has_value());
  EXPECT_EQ(regions::parse_cave_glows(text_of(root / "chunks/caveglow.txt")).size(), 2u);
  const std::string falls = text_of(root / "chunks/falls.txt");
  TextLines lines(falls);
  EXPECT_TRUE(next_fall(lines).has_value());

  const auto far = far::read_far_terrain(bytes_of(root / "far/coarse.bin"));
  ASSERT_TRUE(far.has_value()) << far.error();
  EXPECT_EQ(far->columns, 257u);
  EXPECT_EQ(far->rows, 257u);
  EXPECT_EQ(far->spacing, 32u);
  // The far rock around the world's zero: one listed tile, gentle enough to hold no steep chunk.
  EXPECT_EQ(text_of(root / "far/rock/index.txt"), "3 3\n");
  const auto rock = far_rock::read_far_rock(bytes_of(root / "far/rock/3_3.bin"));
  ASSERT_TRUE(rock.has_value()) << rock.error();
  EXPECT_EQ(rock->side, 265u);
  EXPECT_EQ(rock->origin, (std::array<std::int32_t, 2>{-16, -16}));
  EXPECT_EQ(std::count(rock->steep.begin(), rock->steep.end(), 1), 0);
  EXPECT_NEAR(far_rock::height_at(*rock, 512, 512), far->height_at(512, 512), 1.0);
}

// The program's sample world holds every far tile of the coarse map's grid, so a player anywhere on it finds
// each fine and rock tile the far loaders ask for: each reads back over its own square of the same land, and
// the rock index lists them all.
TEST(SampleWorld, TheProgramsWorldHoldsEveryFarTileOfTheGrid) {
  ov_platform::testing::ScratchDir dir;
  sample::write_sample_world(dir.path(), sample::kProgramSampleWorld);
  const std::filesystem::path& root = dir.path();
  const auto coarse = far::read_far_terrain(bytes_of(root / "far/coarse.bin"));
  ASSERT_TRUE(coarse.has_value()) << coarse.error();
  std::string index;
  for (std::int32_t j = 0; j < sample::kFarGridTiles; ++j) {
    for (std::int32_t i = 0; i < sample::kFarGridTiles; ++i) {
      SCOPED_TRACE(std::to_string(i) + "_" + std::to_string(j));
      index += std::to_string(i) + " " + std::to_string(j) + "\n";
      const double x = -3072.0 + 1024.0 * i + 300.0, z = -3072.0 + 1024.0 * j + 700.0;
      const auto fine = far::read_far_terrain(bytes_of(root / far::fine_tile_path({i, j})));
      ASSERT_TRUE(fine.has_value()) << fine.error();
      EXPECT_EQ(fine->spacing, 8u);
      EXPECT_EQ(fine->origin, (std::array<std::int32_t, 2>{-3072 + 1024 * i, -3072 + 1024 * j}));
      EXPECT_NEAR(fine->height_at(x, z), coarse->height_at(x, z), 3.0);
      const auto rock = far_rock::read_far_rock(bytes_of(root / ("far/rock/" + std::to_string(i) + "_" + std::to_string(j) + ".bin")));
      ASSERT_TRUE(rock.has_value()) << rock.error();
      EXPECT_EQ(rock->origin, (std::array<std::int32_t, 2>{-3072 + 1024 * i - 16, -3072 + 1024 * j - 16}));
      EXPECT_EQ(std::count(rock->steep.begin(), rock->steep.end(), 1), 0);
      EXPECT_NEAR(far_rock::height_at(*rock, x, z), fine->height_at(x, z), 1.0);
    }
  }
  EXPECT_EQ(text_of(root / "far/rock/index.txt"), index);
}

// The block's realm is the listed block's square, and its town, village and landmarks are places to find
// (realm sites); the header's nearest locale to the knight's start is the town.
TEST(SampleWorld, TheBlocksRealmListsItsPlacesOverItsSquare) {
  ov_platform::testing::ScratchDir dir;
  sample::write_sample_world(dir.path(), {.realm_places = true});
  const auto realm = ov_realm::decode::decode_realm(bytes_of(dir.path() / "chunks/realm.bin"));
  ASSERT_TRUE(realm.has_value()) << realm.error();
  EXPECT_EQ(realm->header.centre - realm->header.half_extent, 64.0 * sample::kSampleFirst);
  EXPECT_EQ(realm->header.centre + realm->header.half_extent, 64.0 * (sample::kSampleLast + 1));
  for (const sample::SamplePlace& place : sample::kSamplePlaces) {
    const auto site = std::find_if(realm->sites.begin(), realm->sites.end(),
                                   [&](const ov_realm::RealmSite& s) { return realm->text(s.name) == place.name; });
    ASSERT_NE(site, realm->sites.end()) << place.name;
    EXPECT_EQ(realm->text(site->kind), place.kind);
    EXPECT_EQ(site->x, place.x);
    EXPECT_EQ(site->z, place.z);
    EXPECT_LT(std::abs(place.x - realm->header.centre), realm->header.half_extent) << place.name;
    EXPECT_LT(std::abs(place.z - realm->header.centre), realm->header.half_extent) << place.name;
  }
  const ov_realm::Point start{realm->header.player_start.x, realm->header.player_start.z};
  const auto nearest = std::min_element(realm->named_points.begin(), realm->named_points.end(), [&](const auto& a, const auto& b) {
    return std::hypot(a.x - start.x, a.z - start.z) < std::hypot(b.x - start.x, b.z - start.z);
  });
  ASSERT_NE(nearest, realm->named_points.end());
  EXPECT_EQ(realm->text(nearest->name), "Konungsheim");

  ov_platform::testing::ScratchDir plain;
  sample::write_sample_world(plain.path());
  const auto tests_realm = ov_realm::decode::decode_realm(bytes_of(plain.path() / "chunks/realm.bin"));
  ASSERT_TRUE(tests_realm.has_value());
  EXPECT_EQ(tests_realm->sites.size(), 1u) << "the tests' default world keeps the plain sample realm";
}

// The program's sample world holds a Waves arena (else opening a Waves game on it waited for ever on its loading
// screen): its realm reads back, centred in the arena block's chunks with the knight's start there and four spawn
// points on the ring; the tests' default world writes none.
TEST(SampleWorld, TheProgramsWorldHoldsAWavesArenaInTheArenaBlock) {
  ov_platform::testing::ScratchDir plain;
  sample::write_sample_world(plain.path());
  EXPECT_FALSE(std::filesystem::exists(plain.path() / "arena/realm.bin"));

  ov_platform::testing::ScratchDir dir;
  sample::write_sample_world(dir.path(), sample::kProgramSampleWorld);
  const auto realm = ov_realm::decode::decode_realm(bytes_of(dir.path() / "arena/realm.bin"));
  ASSERT_TRUE(realm.has_value()) << realm.error();
  const ov_realm::RealmHeader& header = realm->header;
  ASSERT_TRUE(header.centre_point.has_value());
  const ChunkCoord centre = ChunkCoord::containing(header.centre_point->x, header.centre_point->z);
  EXPECT_TRUE(streaming::in_arena_block(centre)) << centre.i << " " << centre.j;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / streaming::chunk_path(centre)));
  EXPECT_EQ(header.player_start.x, header.centre_point->x);
  EXPECT_EQ(header.player_start.z, header.centre_point->z);
  ASSERT_EQ(header.outline.size(), 4u);
  for (const ov_realm::Point& spawn : header.outline) {
    const double out = std::hypot(spawn.x - header.centre_point->x, spawn.z - header.centre_point->z);
    EXPECT_LT(out, header.extra_value) << "a spawn point inside the ring";
    EXPECT_TRUE(streaming::in_arena_block(ChunkCoord::containing(spawn.x, spawn.z)));
  }
}

// Every pair of neighbouring chunks of the program's sample world, its listed block (the cliff chunk and the
// pond's among them) and the arena block, read from the files as the game reads them, gives the same ground
// on the edge they share, every metre along it: a chunk's last column lies on its eastern neighbour's first
// and its last row on its northern neighbour's first. A step there is a wall a body walks into and a slit in
// the ground that the sky shows through.
TEST(SampleWorld, NeighbouringChunksOfTheProgramsWorldMeetOnTheEdgesTheyShare) {
  ov_platform::testing::ScratchDir dir;
  sample::write_sample_world(dir.path(), sample::kProgramSampleWorld);
  auto listed = streaming::parse_chunk_index(bytes_of(dir.path() / streaming::kIndexPath));
  ASSERT_TRUE(listed.has_value());
  streaming::add_arena_block(*listed);
  ASSERT_TRUE(listed->contains(sample::kSampleCliffChunk));
  ASSERT_TRUE(listed->contains(sample::kSamplePondChunk));
  std::map<ChunkCoord, std::vector<float>> heights;
  for (const ChunkCoord c : *listed) {
    chunk_data::ChunkRead read = chunk_file::read_chunk_file(bytes_of(dir.path() / streaming::chunk_path(c)), c);
    ASSERT_FALSE(read.problem.has_value()) << c.i << ", " << c.j << ": " << *read.problem;
    ASSERT_EQ(read.data.heights.size(), chunk_data::kGridCells) << c.i << ", " << c.j;
    heights.emplace(c, std::move(read.data.heights));
  }
  constexpr std::size_t kSide = chunk_data::kGridSide;
  struct Step {
    double size = 0;
    std::string where;
  };
  Step worst;
  std::size_t pairs = 0;
  for (const auto& [c, own] : heights) {
    // The eastern neighbour's column 0 against this chunk's column 64, the northern one's row 0 against row 64.
    for (const bool east : {true, false}) {
      const auto next = heights.find(east ? ChunkCoord{c.i + 1, c.j} : ChunkCoord{c.i, c.j + 1});
      if (next == heights.end()) continue;
      ++pairs;
      for (std::size_t m = 0; m < kSide; ++m) {
        const std::size_t here = east ? m * kSide + (kSide - 1) : (kSide - 1) * kSide + m;
        const std::size_t there = east ? m * kSide : m;
        const double step = std::abs(static_cast<double>(own[here]) - static_cast<double>(next->second[there]));
        if (step > worst.size || std::isnan(step)) {
          worst = {step, fmt::format("{} m along the edge of chunks ({}, {}) and ({}, {})", m, c.i, c.j, next->first.i,
                                     next->first.j)};
        }
      }
    }
  }
  // The listed block's 7 by 7 chunks have 84 shared edges, the arena block's 5 by 5 another 40.
  EXPECT_EQ(pairs, 84u + 40u);
  EXPECT_LE(worst.size, 0.01) << "a step of " << worst.size << " m at " << worst.where;
}

// The pond's chunk against the typical chunk it is dug into: water over a bed that falls from the shore to
// 1.5 m in the middle, every cell under the level inside the shore wet, the hills unchanged from 1.6 half
// sizes out, and no tree in the water or on its bank.
TEST(SampleWorld, ThePondHoldsWaterOverItsBedAndNoTreeStandsInIt) {
  const sample::PondShape& pond = sample::kSamplePond;
  const ChunkCoord c = sample::kSamplePondChunk;
  const auto dug = chunk_file::read_chunk_file(sample::write_chunk_file(sample::pond_chunk(c)), c).data;
  const auto plain = chunk_file::read_chunk_file(sample::write_chunk_file(sample::typical_chunk(c)), c).data;
  const auto distance = [&](double x, double z) { return std::hypot((x - pond.x) / pond.half_x, (z - pond.z) / pond.half_z); };
  constexpr std::size_t kSide = 65;
  const auto cell = [&](double x, double z) { return static_cast<std::size_t>(z) * kSide + static_cast<std::size_t>(x); };
  EXPECT_NEAR(dug.water[cell(pond.x, pond.z)], pond.level, 0.01);
  EXPECT_NEAR(dug.heights[cell(pond.x, pond.z)], pond.level - 1.5, 0.01);
  std::size_t wet = 0;
  for (std::size_t z = 0; z < kSide; ++z) {
    for (std::size_t x = 0; x < kSide; ++x) {
      const std::size_t k = z * kSide + x;
      const double d = distance(static_cast<double>(x), static_cast<double>(z));
      if (d >= 1.6) {
        EXPECT_EQ(dug.heights[k], plain.heights[k]) << x << ", " << z;
        continue;
      }
      if (d < 1.0) {
        ++wet;
        EXPECT_NEAR(dug.water[k], pond.level, 0.01) << x << ", " << z;
        EXPECT_LE(dug.heights[k], pond.level + 0.01) << x << ", " << z;
        ASSERT_TRUE(dug.cave.has_value());
        EXPECT_TRUE(std::isnan(dug.cave->floor[k])) << "no cave under the water: " << x << ", " << z;
      } else {
        EXPECT_GE(dug.heights[k], pond.level - 0.01) << "the bank is never under the water: " << x << ", " << z;
      }
    }
  }
  EXPECT_GE(wet, 100u);
  std::size_t trees = 0, plain_trees = 0;
  for (const chunk_data::Placement& p : dug.placements) {
    if (!dug.model_names[p.model].starts_with("tree/")) continue;
    ++trees;
    EXPECT_GE(distance(p.position[0], p.position[2]), 1.35) << p.position[0] << ", " << p.position[2];
  }
  for (const chunk_data::Placement& p : plain.placements) plain_trees += plain.model_names[p.model].starts_with("tree/");
  EXPECT_GT(trees, 0u);
  EXPECT_LT(trees, plain_trees) << "the typical chunk has trees where the pond lies";
}

// The houses' rooms have the block's ground for their floor, under boards 2 cm over it: whatever the cover grew
// there would stand in the rooms. In every house of a typical chunk and of the pond's, nothing grows.
TEST(SampleWorld, NoCoverGrowsInTheHousesRooms) {
  const ov_buildings::sample::House house;
  for (const auto& [name, file] : {std::pair{"typical", sample::typical_chunk({0, 1})},
                                   std::pair{"pond", sample::pond_chunk(sample::kSamplePondChunk)}}) {
    auto data = chunk_file::read_chunk_file(sample::write_chunk_file(file), file.coord).data;
    const std::vector<cover::CoverPlant> plants =
        cover::grow_chunk_cover(std::make_shared<const chunk_data::ChunkData>(std::move(data)), nullptr, true);
    EXPECT_GT(plants.size(), 1000u) << name << ": the chunk's yards and hills are grown";
    std::size_t inside = 0;
    for (const ov_buildings::draws::Matrix& frame : sample::typical_house_frames()) {
      const double x0 = frame[3], z0 = frame[11];
      inside += static_cast<std::size_t>(std::ranges::count_if(plants, [&](const cover::CoverPlant& p) {
        return p.x > x0 && p.x < x0 + house.length && p.z > z0 && p.z < z0 + house.width;
      }));
    }
    EXPECT_EQ(inside, 0u) << name;
  }
}

}  // namespace
}  // namespace ov_world
