/*
 * Drives the boat model loader over real files in a scratch directory, with small generated models
 * and a fake transcoder in place of texture decoding. How a job is started decides what a test can
 * see: run at once on the calling thread, held until the test runs it, or handed to the job pool.
 * File reads finish in their own time, so the tests poll the loader until no slot waits for a file
 * and then check slots, counts and log lines. The last test uses a decode box alone, without the
 * loader.
 */
#include "ov_app/present/boats/models.hpp"

#include "ov_app/present/boats/look.hpp"
#include "ov_app/present/boats/rowers.hpp"
#include "ov_app/sample/ktx2_writer.hpp"
#include "ov_app/testing/boat_scene.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_assets/boat_models.hpp"
#include "ov_assets/sample/glb_writer.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace ov_app::boats {

using ov_assets::boat_models::BoatModel;
using ov_assets::boat_models::kBoatModels;
using ov_assets::boat_models::kHullModel;
using ov_assets::boat_models::kManModel;
using ov_assets::boat_models::kOarModel;

namespace {

// A model file of one triangle named `mesh`, with `images` pictures, the first used as a normal map only.
std::vector<std::uint8_t> model_file(std::string_view mesh, std::size_t images = 0) {
  ov_assets::sample::GlbWriter w;
  std::vector<std::uint64_t> textures;
  // The pictures differ only in their last byte, which is k.
  for (std::size_t k = 0; k < images; ++k) {
    textures.push_back(
        w.add_basisu_texture(ov_app::sample::write_ktx2({.levels = {{1, 2, 3, static_cast<std::uint8_t>(k)}}}),
                             "image" + std::to_string(k)));
  }
  std::optional<std::uint64_t> material;
  // Without pictures the mesh gets no material. With two, the material names only the first, so no
  // material refers to the second.
  if (images > 0) {
    nlohmann::json m = nlohmann::json::object();
    m["normalTexture"]["index"] = textures[0];
    material = w.add_material(m);
  }
  const auto positions = w.add_floats("VEC3", {0, 0, 0, 1, 0, 0, 0, 1, 0});
  const auto mesh_index = w.add_mesh({{{{"POSITION", positions}}, std::nullopt, material}});
  w.add_scene({w.add_node({{"mesh", mesh_index}, {"name", std::string(mesh)}})});
  return w.glb();
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // the loader can ask for it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The job is finished by the time the start function returns, so its result is already waiting
// when the box is next collected.
void run_now(std::move_only_function<void()> job) { job(); }

// Jobs held until the test runs them, in the order it likes.
struct HeldJobs {
  std::vector<std::move_only_function<void()>> jobs;
  JobStart start() {
    // The returned function keeps a pointer to this object, so the HeldJobs must outlive every use
    // of it.
    return [this](std::move_only_function<void()> job) { jobs.push_back(std::move(job)); };
  }
};

// The picture's single level is the job's own bytes, and empty input gives the error text instead,
// so both kinds of reply can be had without a real texture decode.
textures::TextureReply fake_transcode(const textures::TextureJob& job) {
  if (job.data.empty()) return std::string("empty");
  return textures::TexturePicture{{job.data}, 1, 1, 7, job.target == 0};
}

// The directory is declared before the loader, so the loader and its reader are destroyed first.
struct BoatModelsFixture : ::testing::Test {
  ov_platform::testing::ScratchDir dir;
  BoatModels models;

  // Only the reader starts here. Files are asked for in the first loader run that fills the slots,
  // so a test body still has time to write them.
  void SetUp() override { models.reader = ov_platform::assets::Assets::start(dir.path().string()); }

  // Runs the loader until no slot waits for its file any more; gives the last run's count.
  std::uint32_t read_all(const JobStart& start = &run_now, std::uint8_t mode = 3) {
    std::uint32_t count = 0;
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(ov_platform::testing::eventually([&] {
      count = load_boat_models_with(models, false, mode, start, &fake_transcode);
      // True of an empty vector as well, but with a mode other than 0 the run just above has
      // filled the slots. A missing file ends the wait too, as its slot goes to Failed.
      return std::none_of(models.slots.begin(), models.slots.end(),
                          [](const BoatModelSlot& s) { return std::holds_alternative<SlotRequested>(s); });
    }));
    return count;
  }
};

TEST_F(BoatModelsFixture, NothingIsAskedInTheMenusNorBeforeARendererSaysWhatTexturesItTakes) {
  // All three files exist, so the count of 3 further down can't shrink through a failed read.
  for (const BoatModel& model : kBoatModels) {
    write_file(dir.path() / ("baked/" + std::string(model.name) + ".glb"), model_file("v0_lod0"));
  }
  HeldJobs held;
  EXPECT_EQ(load_boat_models_with(models, true, 3, held.start(), &fake_transcode), 0u);
  // The refused run must leave no slots behind, since slots that exist would keep a later run from
  // starting the reads.
  EXPECT_TRUE(models.slots.empty());
  EXPECT_EQ(load_boat_models_with(models, false, 0, held.start(), &fake_transcode), 0u);
  EXPECT_TRUE(models.slots.empty());
  // The first run after the renderer came asks for all three at once; read or not, none is decoded yet.
  EXPECT_EQ(load_boat_models_with(models, false, 3, held.start(), &fake_transcode), 3u);
  ASSERT_EQ(models.slots.size(), 3u);
  for (const BoatModelSlot& slot : models.slots) EXPECT_TRUE(loading(slot));
}

TEST_F(BoatModelsFixture, AMissingOarWarnsOnceAndTheOtherTwoStillLoad) {
  ov_app::testing::RecordedLog log;
  write_file(dir.path() / "baked/boat/rowboat.glb", model_file("v0_lod0"));
  write_file(dir.path() / "baked/people/man.glb", model_file("body"));
  // Decodes held, so the counter can be seen counting only the two still on their way.
  HeldJobs held;
  EXPECT_EQ(read_all(held.start()), 2u);
  EXPECT_TRUE(std::holds_alternative<SlotFailed>(models.slots[kOarModel]));
  EXPECT_EQ(log.count_containing("ov_app::boats: boat/oar: not found: no boats drawn"), 1u);
  // This only finishes the decodes; their results wait in the model box until the next loader run
  // collects them.
  for (auto& job : held.jobs) job();
  held.jobs.clear();
  // Models without pictures go from decoding straight to ready in one run.
  EXPECT_EQ(load_boat_models_with(models, false, 3, &run_now, &fake_transcode), 0u);
  EXPECT_TRUE(std::holds_alternative<SlotReady>(models.slots[kHullModel]));
  EXPECT_TRUE(std::holds_alternative<SlotReady>(models.slots[kManModel]));
  EXPECT_EQ(std::get<SlotReady>(models.slots[kHullModel]).model.meshes.at(0).name, "v0_lod0");
  for (int i = 0; i < 3; ++i) load_boat_models_with(models, false, 3, &run_now, &fake_transcode);
  EXPECT_EQ(log.count_containing("no boats drawn"), 1u) << "a failed slot stays failed, and says so once";
}

TEST_F(BoatModelsFixture, AFileThatDoesNotDecodeFailsItsSlotWithTheDecodersText) {
  ov_app::testing::RecordedLog log;
  // The read succeeds and the decode fails, while the other two models have no file at all, so
  // both ways of failing happen in one test.
  write_file(dir.path() / "baked/boat/rowboat.glb", {1, 2, 3});
  read_all();
  // The last run of read_all may have left a decode result uncollected; one more run takes it.
  load_boat_models_with(models, false, 3, &run_now, &fake_transcode);
  EXPECT_TRUE(std::holds_alternative<SlotFailed>(models.slots[kHullModel]));
  EXPECT_EQ(log.count_containing("ov_app::boats: boat/rowboat: "), 1u);
  // Shows that the single warning above came from the decoder and not from the read.
  EXPECT_EQ(log.count_containing("boat/rowboat: not found"), 0u);
  EXPECT_EQ(log.count_containing("no boats drawn"), 3u) << "all three failed, each once";
}

TEST_F(BoatModelsFixture, PicturesAreTranscodedBeforeTheModelIsReadyAndAFailedOneIsLeftOut) {
  ov_app::testing::RecordedLog log;
  write_file(dir.path() / "baked/boat/oar.glb", model_file("v0_lod0", 2));
  HeldJobs textures_held;
  // The same holder takes the decode first and the texture jobs later. The hull and the man have
  // no files and fail, so the oar's decode is the only job held.
  read_all(textures_held.start());
  ASSERT_EQ(textures_held.jobs.size(), 1u) << "the decode waits";
  textures_held.jobs[0]();
  textures_held.jobs.clear();
  // Decoded, its two pictures wait on their jobs and the oar still counts.
  EXPECT_EQ(load_boat_models_with(models, false, 3, textures_held.start(), &fake_transcode), 1u);
  ASSERT_TRUE(std::holds_alternative<SlotTexturing>(models.slots[kOarModel]));
  ASSERT_EQ(textures_held.jobs.size(), 2u);
  EXPECT_EQ(std::get<SlotTexturing>(models.slots[kOarModel]).pending, 2u);
  // Image 1 comes back first; then image 0's answer is a failure.
  textures_held.jobs[1]();
  EXPECT_EQ(load_boat_models_with(models, false, 3, &run_now, &fake_transcode), 1u);
  // Image 1's key was erased in the run before, so the one entry left, and thus begin(), is image
  // 0's. The failure is put into the box by hand under that key.
  models.texture_box.queue()->finish(models.texture_jobs.begin()->first, std::string("broken"));
  EXPECT_EQ(load_boat_models_with(models, false, 3, &run_now, &fake_transcode), 0u);
  ASSERT_TRUE(std::holds_alternative<SlotReady>(models.slots[kOarModel]));
  const SlotReady& ready = std::get<SlotReady>(models.slots[kOarModel]);
  ASSERT_EQ(ready.textures.size(), 2u);
  // The failed picture keeps its place as an empty entry, so the other one is still found at index
  // 1.
  EXPECT_FALSE(ready.textures[0].has_value());
  ASSERT_TRUE(ready.textures[1].has_value());
  EXPECT_EQ(ready.textures[1]->levels.size(), 1u);
  EXPECT_EQ(log.count_containing("boat/oar texture 0: broken"), 1u);
  EXPECT_TRUE(models.texture_jobs.empty());
  textures_held.jobs[0]();  // the failed picture's own job ends late: its key is gone, and it is dropped
  // The slot is already Ready, so a late result must neither change it nor raise the count.
  EXPECT_EQ(load_boat_models_with(models, false, 3, &run_now, &fake_transcode), 0u);
}

TEST_F(BoatModelsFixture, OnTheJobPoolAllThreeComeInAndTheCounterFallsToZero) {
  write_file(dir.path() / "baked/boat/rowboat.glb", model_file("v0_lod0"));
  write_file(dir.path() / "baked/boat/oar.glb", model_file("v0_lod0", 2));
  write_file(dir.path() / "baked/people/man.glb", model_file("body"));
  const JobStart on_pool = [](std::move_only_function<void()> job) { ov_platform::jobs::spawn(std::move(job)); };
  EXPECT_TRUE(ov_platform::testing::eventually([&] {
    // The count is also 0 before loading has started, so the slots must exist for it to mean
    // finished.
    return load_boat_models_with(models, false, 3, on_pool, &fake_transcode) == 0 && !models.slots.empty();
  }));
  // Failed slots bring the count to 0 as well, hence the check of each state.
  for (const BoatModelSlot& slot : models.slots) EXPECT_TRUE(std::holds_alternative<SlotReady>(slot));
  EXPECT_EQ(models.model_box.in_flight(), 0u);
  EXPECT_EQ(models.texture_box.in_flight(), 0u);
}

TEST_F(BoatModelsFixture, TheSampleWorldsThreeModelsLoadAndTheManBindsAsTheCrew) {
  ov_app::sample::write_boat_models(dir.path());
  ov_app::testing::RecordedLog log;
  read_all();
  EXPECT_EQ(load_boat_models_with(models, false, 3, &run_now, &fake_transcode), 0u);
  ASSERT_EQ(models.slots.size(), 3u);
  for (const BoatModelSlot& slot : models.slots) ASSERT_TRUE(std::holds_alternative<SlotReady>(slot));
  EXPECT_EQ(log.count_containing("no boats drawn"), 0u);
  const auto& hull = std::get<SlotReady>(models.slots[kHullModel]).model;
  const auto& oar = std::get<SlotReady>(models.slots[kOarModel]).model;
  EXPECT_EQ(hull.variant_count, 3u) << "one a boat id mod 3";
  EXPECT_EQ(oar.variant_count, 3u);
  EXPECT_EQ(hull.meshes.at(0).indices.size(), ov_app::sample::rowboat_model().meshes[0].indices.size());
  EXPECT_EQ(oar.meshes.at(0).bounds_max, ov_app::sample::oar_model().meshes[0].bounds_max);
  // The hull's mask is made from the file's hull as from the scene's.
  EXPECT_EQ(hull_mask_shape(hull).size(), hull_mask_shape(ov_app::sample::rowboat_model()).size());
  const auto& man = std::get<SlotReady>(models.slots[kManModel]).model;
  ASSERT_TRUE(man.skin.has_value());
  std::vector<std::string> joints, parts;
  for (const auto& joint : man.skin->joints) joints.push_back(joint.name);
  // Skips the first variant_count parts and names each remaining part by its first mesh. These
  // names and the joints' are what crew_figure must accept.
  for (std::size_t p = man.variant_count; p < man.parts.size(); ++p) parts.push_back(man.meshes[man.parts[p][0]].name);
  EXPECT_TRUE(crew_figure(joints, parts).has_value());
}

TEST(DecodeBox, ResultsComeInFinishingOrderWithTheirKeysAndFailuresCarryTheirText) {
  ModelBox box{"", nullptr, nullptr};
  EXPECT_TRUE(box.collect(&decode_model_bytes).empty());
  EXPECT_EQ(box.in_flight(), 0u);
  HeldJobs held;
  const std::uint64_t first = box.spawn_on(held.start(), model_file("a"), &decode_model_bytes);
  // Two bytes are no model file, so this job must come back with an error while the first one
  // succeeds.
  const std::uint64_t second = box.spawn_on(held.start(), {9, 9}, &decode_model_bytes);
  EXPECT_NE(first, second);
  EXPECT_EQ(box.in_flight(), 2u);
  // Run in reverse order of spawning, so that finishing order and key order can be told apart in
  // the results.
  held.jobs[1]();
  held.jobs[0]();
  const auto results = box.collect(&decode_model_bytes);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].first, second);
  EXPECT_FALSE(results[0].second.has_value());
  EXPECT_FALSE(results[0].second.error().empty());
  EXPECT_EQ(results[1].first, first);
  ASSERT_TRUE(results[1].second.has_value());
  EXPECT_EQ(results[1].second->meshes.at(0).name, "a");
  EXPECT_EQ(box.in_flight(), 0u);
}

}  // namespace
}  // namespace ov_app::boats
