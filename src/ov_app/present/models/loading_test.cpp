#include "ov_app/present/models/loading.hpp"

#include "ov_app/present/models/chunks.hpp"
#include "ov_app/sample/ktx2_writer.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_assets/sample/glb_writer.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace ov_app::models {
namespace {

// A model file: meshes named as given (one triangle each, spread along x), `images` embedded pictures and
// materials listing (base colour image, normal image).
struct ModelFile {
  // Names like `v1_lod0` become variants and their levels of detail; other names, such as `door`,
  // become named parts.
  std::vector<std::string> meshes{"v0_lod0"};
  std::size_t images = 0;
  // The numbers index the pictures above and must be below `images`; an unset one leaves that
  // texture out of the material.
  std::vector<std::pair<std::optional<int>, std::optional<int>>> materials;
};

// Each mesh and picture can be told apart by its content. Mesh `m` starts at x = m, so mesh 2 has
// a box from 2 to 3, and picture `k` ends in the byte k, which the tests read with `data.back()`.
std::vector<std::uint8_t> write_model(const ModelFile& file) {
  ov_assets::sample::GlbWriter w;
  std::vector<std::uint64_t> textures;
  for (std::size_t k = 0; k < file.images; ++k) {
    textures.push_back(w.add_basisu_texture(sample::write_ktx2({.levels = {{1, 2, 3, static_cast<std::uint8_t>(k)}}}),
                                            "image" + std::to_string(k)));
  }
  for (const auto& [base, normal] : file.materials) {
    nlohmann::json material = nlohmann::json::object();
    // The material names the texture number the writer returned for the picture, not the picture's
    // own position.
    if (base) material["pbrMetallicRoughness"]["baseColorTexture"]["index"] = textures[*base];
    if (normal) material["normalTexture"]["index"] = textures[*normal];
    w.add_material(material);
  }
  std::vector<std::uint64_t> nodes;
  for (std::size_t m = 0; m < file.meshes.size(); ++m) {
    const float x = static_cast<float>(m);
    const auto positions = w.add_floats("VEC3", {x, 0, 0, x + 1, 0, 0, x, 1, 0});
    // Meshes take the materials in turn. Materials beyond the number of meshes are written too,
    // and the loader still collects their images.
    const std::optional<std::uint64_t> material =
        file.materials.empty() ? std::nullopt : std::optional<std::uint64_t>(m % file.materials.size());
    const auto mesh = w.add_mesh({{{{"POSITION", positions}}, std::nullopt, material}});
    nodes.push_back(w.add_node({{"mesh", mesh}, {"name", file.meshes[m]}}));
  }
  w.add_scene(nodes);
  return w.glb();
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // test requests it. Binary mode keeps the bytes unchanged on each platform.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Jobs held until the test runs them.
struct HeldJobs {
  std::vector<std::move_only_function<void()>> jobs;
  // The starter keeps a pointer to this object, which must outlive each call that uses it.
  JobStart start() {
    return [this](std::move_only_function<void()> job) { jobs.push_back(std::move(job)); };
  }
  void run_all() {
    // Jobs must not start further jobs through the same object, as that would grow the vector
    // during the loop.
    for (auto& job : jobs) job();
    jobs.clear();
  }
};

// The job ends before the starter returns, so one loading call can both start a decode and collect
// its answer.
void run_now(std::move_only_function<void()> job) { job(); }

// Texture jobs seen by the decoder, in the order they ran.
struct SeenTextures {
  std::vector<textures::TextureJob> jobs;
  TextureBody body() {
    // Records without a lock, since the tests run their decodes on their own thread.
    return [this](const textures::TextureJob& job) -> textures::TextureReply {
      jobs.push_back(job);
      // Empty bytes stand for a failed decode; the failure test clears an image's bytes to get
      // here.
      if (job.data.empty()) return std::string("empty");
      return textures::TexturePicture{{job.data}, 1, 1, 7, job.target == 0};
    };
  }
};

struct LoadingFixture : ::testing::Test {
  // Declared before the registry, whose reader is opened on this folder. Members are destroyed in
  // reverse order, so the registry goes first.
  ov_platform::testing::ScratchDir dir;
  ModelRegistry registry = new_registry(ov_platform::assets::Assets::start(dir.path().string()));

  // Runs the reads collection until `path` is no longer `Requested`.
  void read(std::string_view path) {
    // Polls because the reader answers in its own time. The path must have been requested before,
    // as the entry is dereferenced, and a failed load ends the wait just as a parsed one does.
    ASSERT_TRUE(ov_platform::testing::eventually([&] {
      collect_model_reads_with(registry, &run_now);
      return !std::holds_alternative<Requested>(find_entry(registry, path)->load);
    }));
  }
};

// Covers both ways to fail: the missing file fails at the read, while the three junk bytes are
// read and then fail to parse. Each must log once and end in `Failed`.
TEST_F(LoadingFixture, AMissingFileFailsWithOneWarning) {
  testing::RecordedLog log;
  request_model(registry, "baked/x.glb");
  read("baked/x.glb");
  EXPECT_TRUE(failed(find_entry(registry, "baked/x.glb")->load));
  EXPECT_EQ(log.count_containing("model baked/x.glb: not found"), 1u);
  EXPECT_TRUE(registry.pending_reads.empty());
  write_file(dir.path() / "baked/junk.glb", {1, 2, 3});
  request_model(registry, "baked/junk.glb");
  read("baked/junk.glb");
  EXPECT_TRUE(failed(find_entry(registry, "baked/junk.glb")->load));
  EXPECT_EQ(log.count_containing("model baked/junk.glb: "), 1u);
}

// Follows one model from its file to `Ready`. The meshes are listed out of order on purpose: the
// parts must still come out as v0, v1, door, roof.
TEST_F(LoadingFixture, AParsedModelGivesItsPartsAndWaitsForTheImagesItsMaterialsUse) {
  write_file(dir.path() / "baked/a.glb",
             write_model({.meshes = {"v1_lod0", "door", "v0_lod0", "v0_lod1", "roof"},
                          .images = 3,
                          .materials = {{0, 1}, {0, 1}}}));
  request_model(registry, "baked/a.glb");
  read("baked/a.glb");
  const ModelEntry& entry = *find_entry(registry, "baked/a.glb");
  EXPECT_EQ(entry.variant_count, 2u);
  EXPECT_EQ(entry.part_names, (std::vector<std::string>{"door", "roof"}));
  ASSERT_EQ(entry.part_bounds.size(), 4u) << "two variants, then two named parts";
  EXPECT_EQ(entry.part_bounds[0], (PartBounds{2, 0, 0, 3, 1, 0})) << "v0's finest mesh";
  // Index 2 is the variant count 2 plus 0 for the first named part. The door is mesh 1 in the
  // file, so its box runs from 1 to 2.
  EXPECT_EQ(entry.part_bounds[2], (PartBounds{1, 0, 0, 2, 1, 0})) << "the door";
  EXPECT_TRUE(entry.trunks.empty());
  const auto& awaiting = std::get<AwaitingTextures>(entry.load);
  EXPECT_EQ(awaiting.pending, (std::vector<std::uint64_t>{0, 1})) << "image 2 is used by no material";
  // There are three slots although only two images are pending, because slots follow the model's
  // image numbers.
  EXPECT_EQ(awaiting.textures.size(), 3u);

  // Without a renderer nothing is decoded and nothing counts as pending.
  SeenTextures seen;
  load_model_textures_with(registry, 0, &run_now, seen.body());
  EXPECT_TRUE(seen.jobs.empty());
  EXPECT_EQ(pending_models(registry, 0), 0u);
  // The same entry counts once a mode is set, since its images could then be decoded.
  EXPECT_EQ(pending_models(registry, 3), 1u);

  HeldJobs held;
  // This call only hands the two jobs out. They run in `run_all`, and the next loading call
  // collects their answers and makes the entry ready.
  load_model_textures_with(registry, 3, held.start(), seen.body());
  ASSERT_EQ(held.jobs.size(), 2u);
  held.run_all();
  ASSERT_EQ(seen.jobs.size(), 2u);
  EXPECT_EQ(seen.jobs[0].data.back(), 1u) << "image 1 first";
  EXPECT_EQ(seen.jobs[0].target, kNormalMapKind);
  EXPECT_EQ(seen.jobs[0].option, 2u) << "the mode byte less one";
  EXPECT_EQ(seen.jobs[1].data.back(), 0u);
  EXPECT_EQ(seen.jobs[1].target, kColourKind);
  load_model_textures_with(registry, 3, held.start(), seen.body());
  const auto& ready = std::get<Ready>(find_entry(registry, "baked/a.glb")->load);
  ASSERT_EQ(ready.textures.size(), 3u);
  EXPECT_TRUE(ready.textures[0].has_value());
  EXPECT_TRUE(ready.textures[1].has_value());
  EXPECT_FALSE(ready.textures[2].has_value());
  EXPECT_EQ(registry.textures_in_flight, 0u);
  EXPECT_EQ(pending_models(registry, 3), 0u);
}

// The second material belongs to no mesh, yet it makes image 1 a base colour as well as a normal
// map. Image 1 is decoded first because images are taken from the highest index down.
TEST_F(LoadingFixture, ImageUsedAsNormalAndAsColourIsAColourPicture) {
  write_file(dir.path() / "baked/b.glb",
             write_model({.meshes = {"v0_lod0"}, .images = 2, .materials = {{0, 1}, {1, std::nullopt}}}));
  request_model(registry, "baked/b.glb");
  read("baked/b.glb");
  SeenTextures seen;
  load_model_textures_with(registry, 1, &run_now, seen.body());
  ASSERT_EQ(seen.jobs.size(), 2u);
  EXPECT_EQ(seen.jobs[0].target, kColourKind) << "image 1 is also a base colour";
}

// Three models with 4 images each want 12 decodes. The first 8 go to m1 and m2, which leaves m3
// with all 4 of its images pending.
TEST_F(LoadingFixture, AtMostEightDecodesInFlightAndFailedTexturesLeaveTheModelDrawable) {
  testing::RecordedLog log;
  for (const char* path : {"baked/m1.glb", "baked/m2.glb", "baked/m3.glb"}) {
    write_file(dir.path() / path, write_model({.meshes = {"v0_lod0"}, .images = 4,
                                               .materials = {{0, 1}, {2, 3}}}));
    request_model(registry, path);
    read(path);
  }
  HeldJobs held;
  SeenTextures seen;
  load_model_textures_with(registry, 1, held.start(), seen.body());
  EXPECT_EQ(held.jobs.size(), 8u);
  EXPECT_EQ(registry.textures_in_flight, 8u);
  EXPECT_EQ(std::get<AwaitingTextures>(find_entry(registry, "baked/m3.glb")->load).pending.size(), 4u)
      << "served in path order";
  load_model_textures_with(registry, 1, held.start(), seen.body());
  EXPECT_EQ(held.jobs.size(), 8u) << "none more while 8 are out";
  held.run_all();
  // Requests come before this run's answers are taken: the next ones start a run later.
  load_model_textures_with(registry, 1, held.start(), seen.body());
  // The count was still 8 when this call looked for room, so it started nothing. It then took the
  // 8 answers, which made m1 ready and brought the count to 0.
  EXPECT_TRUE(held.jobs.empty());
  EXPECT_TRUE(std::holds_alternative<Ready>(find_entry(registry, "baked/m1.glb")->load));
  load_model_textures_with(registry, 1, held.start(), seen.body());
  EXPECT_EQ(held.jobs.size(), 4u);

  // A decode error: one warning, the slot empty, the model still becomes ready.
  auto& awaiting = std::get<AwaitingTextures>(registry.entries.at("baked/m3.glb").load);
  // Drops m3's four held jobs and resets the counts and requests that went with them, so that
  // image 2 is the only work left.
  held.jobs.clear();
  awaiting.in_flight = 0;
  registry.textures_in_flight = 0;
  registry.texture_requests.clear();
  awaiting.pending = {2};
  awaiting.model->images[2].bytes.clear();
  // With jobs run at once, this one call starts the decode, takes its error and makes the model
  // ready.
  load_model_textures_with(registry, 1, &run_now, seen.body());
  EXPECT_EQ(log.count_containing("model baked/m3.glb: texture image2: empty"), 1u);
  const auto& ready = std::get<Ready>(find_entry(registry, "baked/m3.glb")->load);
  EXPECT_FALSE(ready.textures[2].has_value());
}

// Evicts an entry twice over in effect: once for real between its read and its parse, and once by
// changing the slot noted for a texture request.
TEST_F(LoadingFixture, LateResultsForAnEvictedEntryAreDropped) {
  write_file(dir.path() / "baked/a.glb", write_model({.images = 1, .materials = {{0, std::nullopt}}}));
  request_model(registry, "baked/a.glb");
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    // A new holder for each try. It stays empty until the reader has answered, and the steps after
    // the check run once, since returning true ends the polling.
    HeldJobs parse;
    collect_model_reads_with(registry, parse.start());
    if (parse.jobs.empty()) return false;
    // The file is read; before its parse ends the entry is evicted and asked for again.
    release_named_ref(registry, "baked/a.glb");
    // Moves the frame count past the eviction limit, so that the released entry is removed by the
    // next line.
    registry.frame += kEvictAfter + 1;
    evict_unused(registry);
    request_model(registry, "baked/a.glb");
    parse.run_all();
    return true;
  }));
  // Collects the parse started for slot 0. The path now has slot 1, so the lookup finds no match
  // and the answer is dropped.
  collect_model_reads_with(registry, &run_now);
  const ModelEntry& again = *find_entry(registry, "baked/a.glb");
  EXPECT_EQ(again.slot, 1u);
  // The first parse (job 0, for slot 0) was taken and dropped; the entry waits for its own read.
  EXPECT_FALSE(registry.parse_jobs.contains(0));
  // Both states are right: the second read may or may not have been answered by the time of that
  // call.
  EXPECT_TRUE(std::holds_alternative<Requested>(again.load) || std::holds_alternative<AwaitingTextures>(again.load));
  read("baked/a.glb");
  ASSERT_TRUE(std::holds_alternative<AwaitingTextures>(find_entry(registry, "baked/a.glb")->load));

  // A texture answer for the old slot finds an entry with another slot and is dropped.
  HeldJobs held;
  SeenTextures seen;
  load_model_textures_with(registry, 1, held.start(), seen.body());
  // The model has one image, so this is its only request. Slot 0 makes the answer look like one
  // for the evicted entry.
  registry.texture_requests.begin()->second.slot = 0;
  held.run_all();
  load_model_textures_with(registry, 1, held.start(), seen.body());
  const auto& awaiting = std::get<AwaitingTextures>(find_entry(registry, "baked/a.glb")->load);
  // The dropped answer never lowers the count, so the entry stays in `AwaitingTextures` and is not
  // made ready.
  EXPECT_EQ(awaiting.in_flight, 1u) << "the answer was not counted for the new entry";
  EXPECT_FALSE(awaiting.textures[0].has_value());
}

TEST(CountPendingModels, CountsLoadingEntriesInUseOnly) {
  // Without a reader no file is ever read, so entries stay in `Requested` unless the test sets
  // another state by hand.
  ModelRegistry registry = new_registry(std::nullopt);
  request_model(registry, "baked/requested.glb");
  request_model(registry, "baked/unused.glb");
  release_named_ref(registry, "baked/unused.glb");
  request_model(registry, "baked/awaiting.glb");
  registry.entries.at("baked/awaiting.glb").load = AwaitingTextures{};
  request_model(registry, "baked/ready.glb");
  registry.entries.at("baked/ready.glb").load = Ready{};
  request_model(registry, "baked/failed.glb");
  registry.entries.at("baked/failed.glb").load = Failed{};
  request_model(registry, "baked/loaded.glb");
  registry.entries.at("baked/loaded.glb").load = Loaded{};
  // At mode 0 only the requested entry counts; at mode 1 the awaiting one joins it. The released,
  // ready, failed and loaded entries count at neither.
  EXPECT_EQ(pending_models(registry, 0), 1u);
  EXPECT_EQ(pending_models(registry, 1), 2u);
}

}  // namespace
}  // namespace ov_app::models
