/*
 * Checks the sample sound places twice: in memory against the lights text they derive from, then
 * after a trip through the written files and the parser. The first test repeats the builder's line
 * filter to find the fires itself, and the second compares parsed places with freshly built ones.
 */
#include "ov_app/sample/sample_sound_places.hpp"

#include "ov_app/sample/sample_kit.hpp"
#include "ov_app/sound_files/places.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/utf8.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_world/chunk_index.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace ov_app::testing {
namespace {

namespace world_places = ov_world::sound_places;

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, so its absence shows up in the
  // comparisons that follow.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each fire of the lights file crackles: a brazier under its flame, on the ground a little below it.
TEST(SampleSoundPlaces, PutABrazierUnderEveryFireOfTheLights) {
  const world_places::SoundPlaces world = sample::sample_world_sound_places();
  std::size_t fires = 0;
  const std::string lights = sample::sample_lights();
  for (const std::string_view line : ov_base::split_lines(lights)) {
    const auto words = ov_base::split_whitespace(line);
    if (words.size() != 5 || words[0] != "l" || words[4] != "1") continue;
    ++fires;
    const double x = *ov_base::parse_f64(words[1]), y = *ov_base::parse_f64(words[2]),
                 z = *ov_base::parse_f64(words[3]);
    // Exact equality of doubles holds here because both sides parse the same words of the same
    // text.
    const auto under = std::find_if(world.braziers.begin(), world.braziers.end(),
                                    [&](const world_places::Brazier& b) { return b.x == x && b.z == z; });
    // This must stop the test, since `under` is dereferenced next.
    ASSERT_NE(under, world.braziers.end()) << line;
    EXPECT_LT(under->y, y) << line;
    // Together the two bounds put the ground less than 2 m below the flame: a flame at 12 m needs
    // ground above 10 m and below 12 m.
    EXPECT_GT(under->y, y - 2.0) << line;
  }
  // Without this, a lights text with no fires would pass the loop unchecked.
  EXPECT_GT(fires, 0u);
  // Equal counts rule out braziers that belong to no fire.
  EXPECT_EQ(world.braziers.size(), fires);
  ASSERT_EQ(world.waters.size(), 1u) << "the pond's shore";
  EXPECT_EQ(world.waters[0].surface, ov_world::sample::kSamplePond.level);
}

// The files the game reads hold the same places, the arena's braziers in the arena block outside its ring.
TEST(SampleSoundPlaces, WriteBothFilesTheGameReads) {
  ov_platform::testing::ScratchDir dir;
  sample::write_sample_sound_places(dir.path());
  const world_places::SoundPlaces world =
      world_places::parse_sound_places(read_text(dir.path() / world_places::kChunksPath));
  // Whole places are compared, so the text form has to bring back every coordinate exactly.
  EXPECT_EQ(world.braziers, sample::sample_world_sound_places().braziers);
  EXPECT_EQ(world.waters, sample::sample_world_sound_places().waters);
  EXPECT_EQ(world.emitters, sample::sample_world_sound_places().emitters);
  const world_places::SoundPlaces arena =
      world_places::parse_sound_places(read_text(dir.path() / world_places::kArenaPath));
  ASSERT_EQ(arena.braziers.size(), 4u);
  for (const world_places::Brazier& b : arena.braziers) {
    EXPECT_TRUE(ov_world::streaming::in_arena_block(ov_world::ChunkCoord::containing(b.x, b.z)));
    const double out =
        std::hypot(b.x - ov_world::sample::kSampleArenaCentre, b.z - ov_world::sample::kSampleArenaCentre);
    // Only the side of the ring is tested, not the exact 3 m gap.
    EXPECT_GT(out, ov_world::sample::kSampleArenaRadius);
    EXPECT_TRUE(std::isfinite(b.y) && b.y > 0.0) << "on the ground";
  }
}

}  // namespace
}  // namespace ov_app::testing
