/*
 * Tests the scene file's decoder on bytes built by hand, and the per-frame step on a play world
 * with only the resources it touches. SceneBytes writes the fields in file order, and SceneWorld
 * runs frames with or without a real reader over a scratch directory. Where a reader is used, its
 * reply comes at an unknown time, so those tests step frames until the file state has left
 * Requested. Model loading is driven by hand through the registry, which lets a test choose when a
 * model finishes or fails.
 */
#include "ov_app/present/menu/scene.hpp"

#include "ov_app/present/lights/light_set.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_app/testing/stub_models.hpp"
#include "ov_assets/menu_scene.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/sky.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace ov_app::menu_scene {

using ov_assets::menu_scene::kScenePath;
using ov_assets::menu_scene::kModelNames;

namespace {

// A scene file: the header with `points` points, then the four group counts with `records` placements in the
// first group, each 22 bytes as given.
class SceneBytes {
 public:
  // Low byte first, as the decoder reads it: 0x0102 is written as 02 01.
  SceneBytes& u16(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  // The cast keeps the two's complement bits, so -300 goes out as 0xFED4 and is read back as -300.
  SceneBytes& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
  // The low half goes first, which makes the four bytes little-endian as a whole.
  SceneBytes& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16)); }
  SceneBytes& magic() {
    bytes.insert(bytes.end(), {'O', 'V', 'M', 'S'});
    return *this;
  }
  // The magic, version 1, the camera at (1, 2, -3) m and no points.
  SceneBytes& header() { return magic().u16(1).i16(100).i16(200).i16(-300).u16(0); }
  std::vector<std::uint8_t> bytes;
};

// 14 header bytes and four zero counts of 4 bytes make 30.
std::vector<std::uint8_t> empty_scene() { return SceneBytes().header().u32(0).u32(0).u32(0).u32(0).bytes; }

TEST(DecodeMenuScene, RefusesEachBrokenFormWithItsText) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  std::vector<std::uint8_t> wrong_magic{'O', 'V', 'M', 'X'};
  std::vector<std::uint8_t> three{'O', 'V', 'M'};
  SceneBytes past_end;
  past_end.header().u32(1);  // one stone announced, its 22 bytes missing (the count alone fits)
  SceneBytes points_past_end;
  // Two points need 14 + 12 = 26 bytes, but only one follows, so the file ends at 20.
  points_past_end.magic().u16(1).i16(0).i16(0).i16(0).u16(2).i16(0).i16(0).i16(0);
  std::vector<std::uint8_t> no_fourth_count = empty_scene();
  // 29 bytes remain. The fourth count starts at 26 and needs 30, so the decoder must refuse it
  // although three groups were read.
  no_fourth_count.resize(no_fourth_count.size() - 1);
  const Case cases[] = {
      {"3 bytes: cut short before the magic is tested", three, "scene.bin: cut short"},
      {"4 bytes of another magic", wrong_magic, "scene.bin: not a menu scene"},
      {"the magic alone", SceneBytes().magic().bytes, "scene.bin: cut short"},
      {"version 2", SceneBytes().magic().u16(2).bytes, "scene.bin: version 2"},
      {"no camera", SceneBytes().magic().u16(1).i16(0).bytes, "scene.bin: cut short"},
      {"no point count", SceneBytes().magic().u16(1).i16(0).i16(0).i16(0).bytes, "scene.bin: cut short"},
      {"the second point missing", points_past_end.bytes, "scene.bin: cut short"},
      {"a group's records past the end", past_end.bytes, "scene.bin: cut short"},
      {"the fourth count cut", no_fourth_count, "scene.bin: cut short"},
  };
  for (const Case& c : cases) {
    const auto data = decode_menu_scene(c.bytes);
    ASSERT_FALSE(data.has_value()) << c.name;
    EXPECT_EQ(data.error(), c.error) << c.name;
  }
}

TEST(DecodeMenuScene, ThirtyBytesAreAValidEmptySceneAndLaterBytesAreIgnored) {
  std::vector<std::uint8_t> bytes = empty_scene();
  ASSERT_EQ(bytes.size(), 30u);
  // One byte past the fourth group, which must not turn the file into an error.
  bytes.push_back(0xAB);
  const auto data = decode_menu_scene(bytes);
  ASSERT_TRUE(data.has_value()) << data.error();
  EXPECT_TRUE(data->points.empty());
  for (const auto& group : data->groups) EXPECT_TRUE(group.empty());
  EXPECT_EQ(data->camera, (std::array<float, 3>{1.0f, 2.0f, -3.0f}));
}

TEST(DecodeMenuScene, APlacementTurnsAboutTheVerticalAndScalesEachAxis) {
  SceneBytes file;
  // A camera at the origin, then one point of (-50, 125, 0) cm, which is (-0.5, 1.25, 0) m.
  file.magic().u16(1).i16(0).i16(0).i16(0).u16(1).i16(-50).i16(125).i16(0);
  file.u32(0).u32(1);  // no stones, one tree
  // In order: variant 3, position in centimetres, yaw 1.5708, scale (1, 2, 1), tint (0.5, 1,
  // 0.25).
  file.u16(3).i16(150).i16(-20).i16(1000).i16(15708).u16(1000).u16(2000).u16(1000).u16(500).u16(1000).u16(250);
  file.u32(0).u32(0);
  const auto data = decode_menu_scene(file.bytes);
  ASSERT_TRUE(data.has_value()) << data.error();
  ASSERT_EQ(data->points.size(), 1u);
  EXPECT_EQ(data->points[0], (std::array<float, 3>{-0.5f, 1.25f, 0.0f}));
  ASSERT_EQ(data->groups[1].size(), 1u);
  const ScenePlacement& p = data->groups[1][0];
  // A quarter turn about +y takes x to -z and z to x; only the y column carries the scale of 2.
  // The stored yaw is rounded, so the comparison allows a small error.
  const std::array<std::array<float, 3>, 3> expect{{{0, 0, -1}, {0, 2, 0}, {1, 0, 0}}};
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t r = 0; r < 3; ++r) EXPECT_NEAR(p.columns[c][r], expect[c][r], 1e-4) << c << "," << r;
  }
  EXPECT_NEAR(p.translation[0], 1.5f, 1e-6);
  EXPECT_NEAR(p.translation[1], -0.2f, 1e-6);
  EXPECT_NEAR(p.translation[2], 10.0f, 1e-6);
  EXPECT_EQ(p.tint, (std::array<float, 3>{0.5f, 1.0f, 0.25f}));
  EXPECT_EQ(p.variant, 3u);
}

// A play world with what the menu scene touches, its reader over `root` (none: never read).
struct SceneWorld {
  // Without a root there is no reader and the file stays NotRequested, so a test can follow the
  // models alone or set the file itself.
  explicit SceneWorld(std::optional<std::string> root) {
    std::optional<ov_platform::assets::Assets> reader;
    if (root) reader = ov_platform::assets::Assets::start(*root);
    world.insert_resource(MenuScene(std::move(reader)));
    // This registry has no reader either: its entries stay unfinished until a test installs or
    // fails them.
    world.insert_resource(models::new_registry(std::nullopt));
    world.insert_resource(lights::LightSet{});
    world.insert_resource(ov_world::settle::Pending{});
    world.insert_resource(ov_world::MenusOnly{true});
    world.insert_resource(ov_world::sky::TimeOfDay{});
  }
  std::optional<ov_world::WorldPos> frame() {
    // The step adds to the count in each frame it waits, so without the reset pending() would grow
    // with the number of frames.
    world.resource_mut<ov_world::settle::Pending>().reset();
    return step_menu_scene(world);
  }
  // Frames until the scene's file has left `Requested`.
  void until_read() {
    // The limit keeps a reply that never comes from hanging the run; the test's next expectation
    // fails instead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::holds_alternative<Requested>(scene().file) && std::chrono::steady_clock::now() < deadline) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  const MenuScene& scene() { return world.resource<MenuScene>(); }
  models::ModelRegistry& registry() { return world.resource_mut<models::ModelRegistry>(); }
  std::uint32_t pending() { return world.resource<ov_world::settle::Pending>().get(); }
  void menus(bool on) { world.resource_mut<ov_world::MenusOnly>().value = on; }
  ov_ecs::World world;
};

// Gives the registry's key for a model name: "menuscene/wood" becomes "baked/menuscene/wood.glb".
std::string path_of(std::string_view name) { return fmt::format("baked/{}.glb", name); }

TEST(MenuScene, EachShowingRequestsAndEachLeavingReleasesEveryModelOnce) {
  SceneWorld w(std::nullopt);
  w.frame();
  // The second frame of the same showing must not raise the use count to 2.
  w.frame();
  for (const std::string_view name : kModelNames) ASSERT_EQ(models::find_entry(w.registry(), path_of(name))->uses, 1u);
  // The flame settings are moved off their usual values so that the reset on leaving can be seen.
  w.world.resource_mut<lights::LightSet>().flame_power = 22.0f;
  w.world.resource_mut<lights::LightSet>().flame_reach = 6.0f;
  w.world.resource_mut<lights::LightSet>().fire_lamps.emplace();
  // A recognisable frame number, which the release has to record in released_at.
  w.registry().frame = 40;
  w.menus(false);
  w.frame();
  // A second frame away from the menus must not release again.
  w.frame();
  for (const std::string_view name : kModelNames) {
    const models::ModelEntry& entry = *models::find_entry(w.registry(), path_of(name));
    EXPECT_EQ(entry.uses, 0u) << name;
    EXPECT_EQ(entry.released_at, 40u) << name;
  }
  EXPECT_FALSE(w.scene().active);
  EXPECT_EQ(w.world.resource<lights::LightSet>().flame_power, 11.0f);
  EXPECT_EQ(w.world.resource<lights::LightSet>().flame_reach, 12.0f);
  EXPECT_FALSE(w.world.resource<lights::LightSet>().fire_lamps.has_value());
  w.menus(true);
  w.frame();
  w.frame();
  // Back to 1: the new showing took one reference per model, and its second frame added none.
  for (const std::string_view name : kModelNames) EXPECT_EQ(models::find_entry(w.registry(), path_of(name))->uses, 1u);
}

TEST(MenuScene, AMissingFileIsLoggedOnceAndTheMenusStandOnThePlainFrame) {
  testing::RecordedLog log;
  // The directory stays empty, so the read ends in an error rather than in bytes to decode.
  ov_platform::testing::ScratchDir data;
  SceneWorld w(data.path().string());
  w.frame();
  // The reader may answer within the first frame already; until it has, the wanted scene holds the loading
  // screen.
  if (std::holds_alternative<Requested>(w.scene().file)) {
    EXPECT_EQ(w.pending(), 1u) << "the wanted scene holds the loading screen";
  }
  w.until_read();
  EXPECT_TRUE(w.scene().has_failed());
  // The count covers each frame run so far, including those of until_read.
  EXPECT_EQ(log.count_containing("baked/menuscene/scene.bin: not found; the menus stand on the plain frame"), 1u);
  w.frame();
  EXPECT_EQ(w.pending(), 0u);
  EXPECT_TRUE(scene_settled(w.scene()));
  EXPECT_EQ(w.world.resource<ov_world::sky::TimeOfDay>().value, 0.91f) << "the menus' evening all the same";
}

TEST(MenuScene, ALoadedScenePointsTheCameraAndWaitsForItsFiveModels) {
  testing::RecordedLog log;
  ov_platform::testing::ScratchDir data;
  {
    const std::vector<std::uint8_t> bytes = empty_scene();
    std::filesystem::create_directories(data.path() / "baked/menuscene");
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the reader starts.
    std::ofstream(data.path() / kScenePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  SceneWorld w(data.path().string());
  w.frame();
  w.until_read();
  ASSERT_NE(w.scene().loaded(), nullptr);
  // until_read drops the positions its frames return, so one more frame is run to get the camera.
  const std::optional<ov_world::WorldPos> camera = w.frame();
  ASSERT_TRUE(camera.has_value());
  // The header's camera (1, 2, -3) added to the scene origin (19360, 0, 19360).
  EXPECT_EQ(*camera, (ov_world::WorldPos{19361.0, static_cast<double>(2.0f), 19357.0}));
  EXPECT_EQ(w.pending(), 1u) << "the models are still requested";
  EXPECT_FALSE(scene_settled(w.scene()));
  for (const std::string_view name : kModelNames) {
    const models::ModelEntry& entry = *models::find_entry(w.registry(), path_of(name));
    // The slot is taken from the entry that the first frame's request made.
    ASSERT_TRUE(models::install_model(w.registry(), path_of(name), entry.slot, testing::one_variant()));
  }
  // Installing alone changes nothing in the scene; the next step sees five finished models and
  // sets ready.
  w.frame();
  EXPECT_TRUE(w.scene().ready);
  EXPECT_EQ(w.pending(), 0u);
  EXPECT_TRUE(log.lines().empty());
}

TEST(MenuScene, AFailedModelGivesTheSceneUpWithOneWarning) {
  testing::RecordedLog log;
  SceneWorld w(std::nullopt);
  // Set by hand as already loaded, since the step looks at the models only once the file is there.
  w.world.resource_mut<MenuScene>().file = MenuSceneData{};
  w.frame();
  const models::ModelEntry& wood = *models::find_entry(w.registry(), path_of("menuscene/wood"));
  models::fail_model(w.registry(), path_of("menuscene/wood"), wood.slot, "not found");
  w.frame();
  // The first of these frames gives the scene up; the second must not log the warning again.
  w.frame();
  EXPECT_TRUE(w.scene().has_failed());
  EXPECT_EQ(log.count_containing("the menus' scene: a model failed; the menus stand on the plain frame"), 1u);
  EXPECT_EQ(w.pending(), 0u);
  // Leaving clears active. Showing the menus again then meets the failed state, which bars a new
  // request.
  w.menus(false);
  w.frame();
  w.menus(true);
  w.frame();
  EXPECT_FALSE(w.scene().active) << "a failed scene is never wanted again";
}

TEST(MenuScene, LeavingBeforeTheFileArrivesStillTakesItWithoutCountingIt) {
  ov_platform::testing::ScratchDir data;
  SceneWorld w(data.path().string());
  w.frame();
  w.menus(false);
  // The first of these frames releases the scene while the read may still be under way; the step
  // goes on collecting replies.
  w.until_read();
  EXPECT_TRUE(w.scene().has_failed()) << "the reply was taken while the menus were away";
  // Nothing may hold the loading screen once the menus are away, whatever became of the file.
  EXPECT_EQ(w.pending(), 0u);
}

}  // namespace
}  // namespace ov_app::menu_scene
