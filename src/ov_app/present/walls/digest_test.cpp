// The walls of the sample world's typical chunk, pinned bit for bit: the same on every run and on every
// thread count (each job builds alone from shared read-only content).
#include "ov_base/testing/digest.hpp"
#include "ov_app/present/lights/chimneys.hpp"
#include "ov_app/present/walls/meshes.hpp"
#include "ov_app/sample/sample_kit.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

namespace ov_app::walls {
namespace {

// The size goes in first, so a vertex that moves from the end of one list to the start of the next
// changes the digest. Fields are fed one by one, which keeps any padding in `WallVertex` out of
// it.
void add_vertices(ov_base::testing::Digest& d, const std::vector<WallVertex>& list) {
  d.word(list.size());
  for (const WallVertex& v : list) {
    for (const float p : v.position) d.number(p);
    // The cast keeps the bits: a normal part of -1 goes in as 255.
    for (const std::int8_t n : v.normal) d.byte(static_cast<std::uint8_t>(n));
    for (const float t : v.uv) d.number(t);
    for (const std::uint16_t c : v.color) d.word(c);
    for (const std::uint8_t b : v.layer) d.byte(b);
  }
}

// The order of these calls is part of the pinned value, so reordering the lists means a new pin
// even when the walls are the same.
std::uint64_t digest_of(const WallMeshes& m) {
  ov_base::testing::Digest d;
  add_vertices(d, m.walls);
  add_vertices(d, m.chunk_walls);
  d.byte(m.flag);
  add_vertices(d, m.surface21_walls);
  add_vertices(d, m.parts);
  d.word(m.part_ranges.size());
  for (const auto& range : m.part_ranges) {
    for (const std::uint32_t v : range) d.word(v);
  }
  return d.value();
}

WallsJob sample_job() {
  const ov_world::ChunkCoord coord{1, -2};
  auto data = ov_world::chunk_file::read_chunk_file(
                  ov_world::sample::write_chunk_file(ov_world::sample::typical_chunk(coord)), coord)
                  .data;
  lights::LightSet set;
  smoke::Chimneys chimneys;
  lights::apply_lights(set, chimneys, sample::sample_lights());
  // `building_lights` must read `data` before it is moved from. The braces guarantee that, as
  // their initialisers run left to right; function arguments in parentheses would have no set
  // order.
  WallsJob job{building_lights(data, coord, set), ov_world::chunk_data::ChunkContent::make(std::move(data)).attachment};
  return job;
}

TEST(WallMeshesDigest, TheTypicalChunksWallsArePinnedAndAlikeOnEveryThread) {
  const WallsJob job = sample_job();
  ASSERT_EQ(job.lights.size(), 4u);
  EXPECT_EQ(job.lights[0], (WallLightBytes{15, 175, 100}));
  EXPECT_EQ(job.lights[3], (WallLightBytes{30, 205, 255}));
  const WallMeshes meshes = build_chunk_walls(job);
  EXPECT_FALSE(meshes.walls.empty());
  EXPECT_EQ(meshes.part_ranges.size(), 3u);
  // The chunk's wall mesh carries no colours: its vertices take the flat grey, stored a quarter as all are.
  ASSERT_FALSE(meshes.chunk_walls.empty());
  EXPECT_EQ(meshes.chunk_walls[0].color, (std::array<std::uint16_t, 4>{2458, 2458, 2458, 0x8000}));
  const std::uint64_t pinned = digest_of(meshes);
  EXPECT_EQ(pinned, 16447658689055778402u);
  // One slot a thread, sized before any thread starts, so no two write the same element and the
  // vector does not reallocate under them.
  std::vector<std::uint64_t> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    // `t` is copied because the loop goes on changing it while the thread runs; `job` is only
    // read, so the threads share it.
    threads.emplace_back([&, t] { seen[t] = digest_of(build_chunk_walls(job)); });
  }
  for (std::thread& t : threads) t.join();
  for (const std::uint64_t value : seen) EXPECT_EQ(value, pinned);
}

}  // namespace
}  // namespace ov_app::walls
