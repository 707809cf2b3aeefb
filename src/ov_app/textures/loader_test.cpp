/*
 * Drives the loader frame by frame over real files in scratch folders and checks the slots, the
 * settle count and the recorded warnings. Jobs run on the calling thread, but reads still arrive
 * in their own time, so tests repeat frames through eventually until the expected state is
 * reached. The format byte given to frame decides whether read files stay put (0) or go on to
 * transcoding.
 */
#include "ov_app/textures/loader.hpp"

#include "ov_app/sample/ktx2_writer.hpp"
#include "ov_app/sample/sample_kit.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_world/ground_files.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace ov_app::textures {
namespace {

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> rgba_2x2() {
  // Two by two pixels at 4 bytes each make the 16 bytes that transcode_ktx2 expects for level 0.
  // Format 37 is uncompressed RGBA8, which passes in every texture mode.
  return sample::write_ktx2({.vk_format = 37, .width = 2, .height = 2, .levels = {std::vector<std::uint8_t>(16, 7)}});
}

// A ground set over `root` whose jobs run at once on the calling thread, so a test sees each step's effect.
struct GroundWorld {
  explicit GroundWorld(const std::filesystem::path& root) : set{texture_loader(root.string(), ground_texture_files())} {
    // Must be set before the first frame, since jobs started earlier would go to the pool.
    set.loader.start = [](std::move_only_function<void()> job) { job(); };
  }
  std::uint32_t frame(std::uint8_t format_byte, bool menus = false) {
    // The reset makes the result speak for this frame alone: 0 when nothing waits, otherwise the
    // single count that the whole set adds.
    pending.reset();
    load_ground_textures_with(set, pending, menus, format_byte);
    return pending.get();
  }
  std::size_t count(auto predicate) const {
    std::size_t n = 0;
    for (const TextureSlot& slot : set.loader.slots) n += predicate(slot) ? 1 : 0;
    return n;
  }
  TextureSet set;
  ov_world::settle::Pending pending;
};

bool is_ready(const TextureSlot& slot) { return std::holds_alternative<Ready>(slot); }
bool is_read(const TextureSlot& slot) { return std::holds_alternative<Read>(slot); }
bool is_failed(const TextureSlot& slot) { return std::holds_alternative<Failed>(slot); }

TEST(GroundTextures, ReadFilesWaitUncountedForTheFormatThenCountUntilTranscoded) {
  ov_platform::testing::ScratchDir dir;
  for (const TextureFile& file : ground_texture_files()) write_file(dir.path() / file.path, rgba_2x2());
  GroundWorld w(dir.path());
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    w.frame(0);
    // The return value cannot serve as the condition here: with byte 0 it drops to 0 when reading
    // ends, whether the files were read or failed. Counting Read slots proves that every file
    // arrived.
    return w.count(&is_read) == ov_world::ground_files::kGroundTextureCount;
  }));
  EXPECT_EQ(w.frame(0), 0u) << "without a renderer the read set settles";
  EXPECT_EQ(w.set.loader.lane.next_ticket(), 0u) << "no transcoding before the format is known";
  // Byte 3 becomes index 2, which is not the BC mode; RGBA8 files are accepted all the same,
  // because only block formats ask for that mode.
  EXPECT_EQ(w.frame(3), 0u) << "the jobs ran at once and were taken in the same step";
  EXPECT_EQ(w.count(&is_ready), ov_world::ground_files::kGroundTextureCount);
  const auto& first = std::get<Ready>(w.set.loader.slots[0]).picture;
  EXPECT_EQ(first.width, 2u);
  EXPECT_TRUE(first.flag) << "the cobble picture is a colour picture (kind 0)";
  // Slot 1 has kind 2, and the flag is set for kind 0 only.
  EXPECT_FALSE(std::get<Ready>(w.set.loader.slots[1]).picture.flag);
}

TEST(GroundTextures, TheSampleWorldsSeventeenLoadWithoutAWarning) {
  ov_platform::testing::ScratchDir dir;
  sample::write_sample_kit(dir.path());
  testing::RecordedLog log;
  GroundWorld w(dir.path());
  // With the format known, a frame returns 0 only once each slot is ready or failed, so the checks
  // below see the final states.
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return w.frame(1) == 0; }));
  EXPECT_EQ(w.count(&is_ready), ov_world::ground_files::kGroundTextureCount);
  EXPECT_EQ(log.count_containing("drawn without it"), 0u);
}

TEST(GroundTextures, AMissingFileFailsWithOneWarningAndTheOthersLoad) {
  ov_platform::testing::ScratchDir dir;
  for (const TextureFile& file : ground_texture_files()) {
    // Heath is the one file left out. It is entry 9 of the list, which is why slot 9 is the failed
    // one and 16 of the 17 are ready.
    if (file.path != "ground/heath.ktx2") write_file(dir.path() / file.path, rgba_2x2());
  }
  testing::RecordedLog log;
  GroundWorld w(dir.path());
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return w.frame(1) == 0; }));
  EXPECT_TRUE(is_failed(w.set.loader.slots[9]));
  EXPECT_EQ(w.count(&is_ready), 16u);
  EXPECT_EQ(log.count_containing("ground/heath.ktx2: not found; drawn without it"), 1u);
  EXPECT_EQ(log.count_containing("drawn without it"), 1u);
  EXPECT_TRUE(w.set.loader.finished());
}

TEST(GroundTextures, ATranscoderRefusalIsAFailureOfItsOwnSlot) {
  ov_platform::testing::ScratchDir dir;
  for (const TextureFile& file : ground_texture_files()) write_file(dir.path() / file.path, rgba_2x2());
  // Replaces the good file with three bytes. The read succeeds, but they are fewer than the
  // 12-byte identifier, so the failure comes from the transcoding job rather than from the reader.
  write_file(dir.path() / "textures/ground-snow.ktx2", {1, 2, 3});
  testing::RecordedLog log;
  GroundWorld w(dir.path());
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return w.frame(1) == 0; }));
  EXPECT_TRUE(is_failed(w.set.loader.slots[2]));
  EXPECT_EQ(log.count_containing("textures/ground-snow.ktx2: "), 1u);
}

TEST(GroundTextures, BehindTheMenusOrHandedOverNothingHappens) {
  ov_platform::testing::ScratchDir dir;
  GroundWorld w(dir.path());
  // The folder is empty, so a poll would have moved the slots out of NotRequested; finding them
  // all unchanged shows that the step returned before polling.
  EXPECT_EQ(w.frame(1, true), 0u);
  EXPECT_EQ(w.count([](const TextureSlot& s) { return std::holds_alternative<NotRequested>(s); }),
            ov_world::ground_files::kGroundTextureCount);
  w.set.handed_over = true;
  EXPECT_EQ(w.frame(1), 0u);
  EXPECT_TRUE(w.set.loader.requests.empty());
}

TEST(TextureLoader, TheEmptyLoaderHasNothingAndIsFinished) {
  TextureLoader loader = texture_loader("", {});
  EXPECT_FALSE(loader.reader.has_value());
  // With no slots, no reader and no jobs, each stage of the poll finds nothing to do, even with a
  // format index given.
  poll_texture_set(loader, 0);
  EXPECT_TRUE(loader.finished());
  EXPECT_FALSE(loader.waiting(false));
}

TEST(GroundTextures, TheListHoldsSeventeenFilesWithOnlyTheCobblePictureInColour) {
  const auto files = ground_texture_files();
  ASSERT_EQ(files.size(), 17u);
  // Pins the order as well as the content, because callers address pictures by slot number, as the
  // tests above do with slots 2 and 9.
  EXPECT_EQ(files[0], (TextureFile{"textures/ground-cobble.ktx2", 0}));
  EXPECT_EQ(files[7], (TextureFile{"ground/needles.ktx2", 2}));
  EXPECT_EQ(files[16], (TextureFile{"textures/ground-rocky.ktx2", 2}));
  for (std::size_t i = 1; i < files.size(); ++i) EXPECT_EQ(files[i].kind, 2) << i;
}

}  // namespace
}  // namespace ov_app::textures
