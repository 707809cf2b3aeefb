/*
 * Runs the loader in a small world with a real `Assets` on a scratch folder, one schedule run per
 * frame. The settle count returned by each frame is the main signal: 1 while a text is awaited, 0
 * once loading is done or while nothing is asked for.
 */
#include "ov_app/sound_files/places.hpp"

#include "ov_app/testing/recorded_log.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ov_app::sound_places {
namespace {

struct SoundPlacesWorld {
  explicit SoundPlacesWorld(const std::filesystem::path& root, bool menus = false) {
    world.init_resource<ov_world::settle::Pending>();
    world.insert_resource(ov_world::MenusOnly{menus});
    install(world, schedule, ov_platform::assets::Assets::start(root.string()));
    // The ASSERT macros return from the function and can't be used in a constructor, so the
    // failure is added by hand.
    if (!schedule.initialize(world)) ADD_FAILURE();
  }
  std::uint32_t frame() {
    // Without the reset the counts of earlier frames would add up, and the result would not show
    // whether this frame still waits.
    world.resource_mut<ov_world::settle::Pending>().reset();
    schedule.run(world);
    return world.resource<ov_world::settle::Pending>().get();
  }
  const SoundPlacesFiles& files() const { return world.resource<SoundPlacesFiles>(); }
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"sound places"};
};

void write_sound_text(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

TEST(LoadSoundPlaces, MergesBothFilesInOrderWithoutJoiningLines) {
  ov_platform::testing::ScratchDir dir;
  // The open world's file ends without LF, mid-record: one LF always stands between the two.
  write_sound_text(dir.path() / ov_world::sound_places::kChunksPath, "e owl 10 5 -3 0.8\r\nf 1 2 3\ne frogs 0 0 0");
  write_sound_text(dir.path() / ov_world::sound_places::kArenaPath, " 1\ne bell 100 0 100 2\nw 0 0 5 1\n");
  SoundPlacesWorld w(dir.path());
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    const std::uint32_t pending = w.frame();
    // The frame that finishes loading already adds nothing, so the count and the flag change
    // together.
    EXPECT_EQ(pending, w.files().loaded ? 0u : 1u);
    return w.files().loaded;
  }));
  const auto& p = w.files().places;
  ASSERT_EQ(p.emitters.size(), 2u) << "\"e frogs 0 0 0\" and \" 1\" stay two lines, both dropped";
  EXPECT_EQ(p.emitters[0].kind, 1);
  EXPECT_EQ(p.emitters[1].kind, 5);
  // Index 1 is the bell, the second emitter of the joined text.
  EXPECT_EQ(p.emitters_in({1, 1}).front(), 1u) << "the arena's emitters come after the open world's";
  EXPECT_EQ(p.braziers.size(), 1u);
  EXPECT_EQ(p.waters.size(), 1u);
  EXPECT_FALSE(w.files().chunks_text || w.files().arena_text);
  // The first request gets number 0, so a test for zero could not stand for "not asked yet".
  EXPECT_EQ(w.files().chunks_request, 0u);
  EXPECT_EQ(w.files().arena_request, 1u);
  EXPECT_EQ(w.frame(), 0u);
}

TEST(LoadSoundPlaces, MissingFilesWarnAndStillLoad) {
  ov_platform::testing::ScratchDir dir;
  testing::RecordedLog log;
  SoundPlacesWorld w(dir.path());
  // The menus flag is off here, so a count of 0 can only mean that loading is over.
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return w.frame() == 0; }));
  EXPECT_TRUE(w.files().loaded);
  EXPECT_TRUE(w.files().places.emitters.empty());
  EXPECT_EQ(log.count_containing(
                "chunks/sounds.txt: not found; no place sounds, no braziers' fire or crackle, no shore there ("),
            1u);
  EXPECT_EQ(log.count_containing("arena/sounds.txt: not found; no place sounds"), 1u);
}

TEST(LoadSoundPlaces, MenusOnlyAsksForNothing) {
  ov_platform::testing::ScratchDir dir;
  write_sound_text(dir.path() / ov_world::sound_places::kChunksPath, "f 1 2 3\n");
  SoundPlacesWorld w(dir.path(), true);
  // The file exists, so a request would show: the count would rise or the places would load.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.frame(), 0u);
  EXPECT_FALSE(w.files().chunks_request);
  EXPECT_FALSE(w.files().loaded);
}

}  // namespace
}  // namespace ov_app::sound_places
