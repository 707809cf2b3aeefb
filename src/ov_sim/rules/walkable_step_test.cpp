#include "ov_sim/rules/walkable_step.hpp"

#include "ov_base/random.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim::systems::people::walkable_cases {
namespace {

constexpr std::size_t kSide = 65;

std::int32_t stored(double metres) { return static_cast<std::int32_t>(std::lround(metres * 256)); }

// Chunk (0, 0): ground `low` m below column 31 and `high` m from it on; with `roof`, a cave with its floor
// at 0 and its roof at `roof` m under columns 10 to 20, in ground 10 m high there.
ground::SharedChunk step_chunk(double low, double high, std::optional<double> roof = std::nullopt) {
  ov_world::sample::ChunkFile f;
  f.coord = {0, 0};
  std::vector<std::int32_t> heights(kSide * kSide);
  std::vector<std::optional<std::pair<std::int32_t, std::int32_t>>> cave(kSide * kSide);
  for (std::size_t r = 0; r < kSide; ++r) {
    for (std::size_t c = 0; c < kSide; ++c) {
      heights[c + kSide * r] = stored(c < 31 ? low : high);
      if (roof && c >= 8 && c <= 22) {
        heights[c + kSide * r] = stored(10.0);
        cave[c + kSide * r] = std::pair{0, stored(*roof)};
      }
    }
  }
  f.heights = heights;
  if (roof) f.sections.push_back({2, ov_world::sample::cave_section(cave)});
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

TEST(WalkableStep, ClimbsAtMostTheSlopeTimesTheRunPlusTheAllowance) {
  struct Case {
    const char* name;
    double rise;  // of the destination's ground over the feet
    bool want;
  };
  const Case cases[] = {
      {"0.55 m over a 0.5 m run is the most the rise rule allows", 0.55, true},
      {"0.56 m is refused", 0.56, false},
      {"a step down is never refused by the rise", -3.0, true},
  };
  constexpr double kGround = 0.5;  // stored exactly
  for (const Case& c : cases) {
    PlainWorld world;
    world.insert_chunk(step_chunk(0.0, kGround));
    EXPECT_EQ(walkable_step(world, 1.0, 0.05, 30.5, 20.0, 31.0, 20.0, kGround - c.rise, 1.7, 0.3), c.want) << c.name;
  }
}

TEST(WalkableStep, NeedsHeadroomUnderACaveRoof) {
  struct Case {
    const char* name;
    double height;
    bool want;
  };
  // The roof stands 1.72 m over the cave floor; 0.05 m of give makes room for 1.77 m.
  const Case cases[] = {{"a body of 1.7 m fits", 1.7, true}, {"a body of 1.8 m does not", 1.8, false}};
  for (const Case& c : cases) {
    PlainWorld world;
    world.insert_chunk(step_chunk(0.0, 0.0, 1.72));
    EXPECT_EQ(walkable_step(world, 1.0, 0.05, 15.0, 20.0, 15.2, 20.0, 0.0, c.height, 0.0), c.want) << c.name;
  }
}

TEST(WalkableStep, AStepWithoutCavesNearbyIgnoresTheRadius) {
  PlainWorld world;
  world.insert_chunk(step_chunk(0.0, 0.0));
  for (const double radius : {0.0, 0.3, 5.0}) {
    EXPECT_TRUE(walkable_step(world, 1.0, 0.05, 40.0, 20.0, 40.1, 20.0, 0.0, 1.8, radius)) << radius;
  }
}

// The town chunk at (0, 0) as the reader makes it, with or without its cave layer.
ground::SharedChunk town_chunk(bool caves) {
  ov_world::sample::ChunkFile file = ov_world::sample::typical_chunk({0, 0});
  if (!caves) std::erase_if(file.sections, [](const auto& section) { return section.first == 2; });
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(file), file.coord);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

TEST(WalkableStep, PlainPatchesGiveTheSearchedAnswer) {
  // Rolling town ground with and without its caves and decks, a low rise and a cliff too steep for the rule,
  // and a cave under a rise.
  struct Case {
    const char* name;
    ground::SharedChunk chunk;
  };
  const Case cases[] = {
      {"the town", town_chunk(true)},
      {"the town without caves", town_chunk(false)},
      {"a 0.6 m rise", step_chunk(0.0, 0.6)},
      {"a 2 m cliff", step_chunk(0.0, 2.0)},
      {"a cave under a rise", step_chunk(0.0, 0.6, 1.72)},
  };
  // Starts on metre edges, a hair off them or anywhere; steps short and long in every direction; feet on
  // the ground, below it, a little or much above it, or NaN; both rules of the game's tuning and a steep one.
  const double fractions[] = {0.0, 1e-9, 1 - 1e-9};
  const double lengths[] = {0.0, 0.03, 0.3, 1.2};
  const double radii[] = {-1.0, 0.0, 0.4, 0.7};
  const double feet[] = {0.0, -0.4, 0.03, 0.2, 0.06};
  const std::array<std::array<double, 2>, 2> rules = {{{1.0, 0.05}, {0.3, 0.5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlainWorld world;
    world.insert_chunk(c.chunk);
    ov_base::Mulberry32 rng(0x57455053);
    std::array<int, 2> answers{};
    int plain = 0;
    for (int n = 0; n < 12000; ++n) {
      double from_x = rng.jitter(32.0, 31.0);
      double from_z = rng.jitter(32.0, 31.0);
      if (n % 2 == 0) from_x = std::floor(from_x) + fractions[rng.index(3)];
      if (n % 3 == 0) from_z = std::floor(from_z) + fractions[rng.index(3)];
      const double angle = rng.jitter(0.0, 3.14159);
      const double length = lengths[rng.index(4)];
      const double to_x = from_x + length * std::cos(angle);
      const double to_z = from_z + length * std::sin(angle);
      const double radius = radii[rng.index(4)];
      const double foot = n % 97 == 0 ? std::nan("") : world.height_at(from_x, from_z) + feet[rng.index(5)];
      const double height = n % 2 == 0 ? 1.8 : 1.75;
      const auto [max_slope, allowance] = rules[rng.index(2)];
      const bool fast = walkable_step(world, max_slope, allowance, from_x, from_z, to_x, to_z, foot, height, radius);
      const bool searched =
          walkable_searched(world, max_slope, allowance, from_x, from_z, to_x, to_z, foot, height, radius);
      ASSERT_EQ(fast, searched) << "from " << from_x << ", " << from_z << " to " << to_x << ", " << to_z
                                << " feet " << foot << " radius " << radius << " slope " << max_slope;
      ++answers[fast ? 1 : 0];
      if (world.plain_patch(from_x - 2, from_z - 2, from_x + 2, from_z + 2, 2)) ++plain;
    }
    EXPECT_GT(answers[0], 300);
    EXPECT_GT(answers[1], 3000);
    EXPECT_GT(plain, 1000);
  }
}

}  // namespace
}  // namespace ov_sim::systems::people::walkable_cases
