/*
 * Drives cover growth one run at a time. A run of the schedule spawns jobs that are held,
 * `run_jobs` executes them and the following run takes their results, so a chunk carries cover
 * only after run, run_jobs, run. The number `run` returns is what the settle counter still has
 * outstanding. Further tests check the job and result bytes and the pure helpers directly. The
 * model tests use a `CoverState` without a world and call `advance_cover_models_with` by hand,
 * with parse and decode jobs executed inline.
 */
#include "ov_app/present/ground/cover_grow.hpp"

#include "ov_app/sample/ktx2_writer.hpp"
#include "ov_app/testing/held_world.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_assets/sample/glb_writer.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_world/cover/draw_kinds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>

namespace ov_app::cover {
namespace {

using ov_world::chunk_data::ChunkContent;

// The growth systems over hand-made chunks without ground (they grow to nothing), their jobs held until
// the test runs them.
struct GrowWorld : ov_app::testing::HeldWorld {
  // Reach 1 keeps the bands at 60 m and 128 m. The processor count is injected so that the cap on
  // jobs in flight does not depend on the machine running the test.
  explicit GrowWorld(float reach = 1.0f, unsigned processors = 8) : HeldWorld("cover growth") {
    quality::QualityKnobs knobs{};
    knobs.cover_reach = reach;
    world.insert_resource(knobs);
    CoverState state;
    state.start_job = hold_jobs();
    state.processors = [processors] { return processors; };
    world.insert_resource(std::move(state));
    // The count is chained after the growth, so the number a run returns already reflects the
    // results taken and the cover removed in that same run.
    schedule.add_systems(ov_ecs::chain(ov_ecs::system<grow_cover>(), ov_ecs::system<count_cover_pending>()));
    if (!initialize()) ADD_FAILURE();
  }
  // The chunk data holds only its coordinate. That is enough for selection by distance, and the
  // grown plant list comes out empty.
  ov_ecs::Entity chunk(std::int32_t i, std::int32_t j) {
    ov_world::chunk_data::ChunkData data;
    data.coord = {i, j};
    return world.spawn(ov_world::streaming::Chunk{.file = {}, .coord = {i, j}}, ChunkContent::make(std::move(data)));
  }
  ov_ecs::Entity focus(double x, double z) {
    return world.spawn(ov_world::WorldPos{x, 0.0, z}, ov_world::streaming::StreamFocus{});
  }
  CoverState& state() { return world.resource_mut<CoverState>(); }
  const CoverChunk* grown(ov_ecs::Entity e) const { return world.get<CoverChunk>(e); }
};

// Only the draw kind is set, since `run_kinds` looks at nothing else that these tests compare.
CoverPlant plant(std::uint16_t kind) {
  CoverPlant p;
  p.draw_kind = kind;
  return p;
}

TEST(CoverGrowth, KindListsDropRepeatsInARow) {
  const std::vector<CoverPlant> plants = {plant(4), plant(4), plant(9), plant(4)};
  // Only neighbours are compared, so kind 4 appears twice because the 9 stands between its runs.
  // The list is therefore not a set of unique kinds.
  EXPECT_EQ(run_kinds(plants), (std::vector<std::uint16_t>{4, 9, 4}));
  EXPECT_EQ(run_kinds(std::vector<CoverPlant>{plant(7), plant(7)}), (std::vector<std::uint16_t>{7}));
  EXPECT_TRUE(run_kinds({}).empty());
}

TEST(CoverGrowth, ChunkDistanceIsZeroInsideAndMeasuresTheGapOutside) {
  EXPECT_EQ(chunk_distance(10.0, 10.0, {0, 0}), 0.0);
  // A chunk is 64 m wide and its far edge counts as inside, so a point at x = 64 has no gap to
  // chunk (0, 0).
  EXPECT_EQ(chunk_distance(64.0, 0.0, {0, 0}), 0.0);
  // The gaps are 3 m in x (0 to -3) and 4 m in z (64 to 68), and their hypotenuse is 5.
  EXPECT_DOUBLE_EQ(chunk_distance(-3.0, 68.0, {0, 0}), 5.0);
  EXPECT_DOUBLE_EQ(chunk_distance(std::nan(""), 70.0, {0, 0}), 6.0) << "a NaN gap counts as none";
}

TEST(CoverGrowth, GrowsNearestFirstAndPutsTheCoverOnTheChunk) {
  GrowWorld w;
  // The farther chunk is spawned first, so the ticket order checked below can only come from
  // sorting by distance, not from entity order.
  const ov_ecs::Entity far = w.chunk(1, 0);
  const ov_ecs::Entity home = w.chunk(0, 0);
  const ov_ecs::Entity beyond = w.chunk(5, 0);
  w.focus(10.0, 10.0);
  EXPECT_EQ(w.run(), 2u) << "two chunks within the outer reach";
  // Home holds the focus, so it gets ticket 0. The other chunk starts at x = 64, which is 54 m
  // away: still inside the 60 m near band, hence near 1 with ticket 1. The chunk at i = 5 starts
  // at 320 m, 310 m away and past the outer reach.
  EXPECT_EQ(w.state().jobs.at(home), (std::pair<std::uint64_t, std::uint8_t>{0, 1}));
  EXPECT_EQ(w.state().jobs.at(far), (std::pair<std::uint64_t, std::uint8_t>{1, 1}));
  EXPECT_FALSE(w.state().jobs.contains(beyond));
  EXPECT_EQ(w.run(), 2u) << "nothing spawned twice";
  EXPECT_EQ(w.held.size(), 2u);
  w.run_jobs();
  EXPECT_EQ(w.run(), 0u);
  ASSERT_NE(w.grown(home), nullptr);
  EXPECT_EQ(w.grown(home)->near, 1);
  EXPECT_TRUE(w.grown(home)->instances->empty());
  EXPECT_TRUE(w.grown(home)->kinds->empty());
  // The sum leaves open which of the two results was taken first.
  EXPECT_EQ(w.grown(home)->serial + w.grown(far)->serial, 3u) << "serials 1 and 2";
  EXPECT_EQ(w.grown(beyond), nullptr);
  EXPECT_TRUE(w.state().jobs.empty());
}

TEST(CoverGrowth, ReachZeroRemovesAllCoverAndGrowsNothing) {
  GrowWorld w;
  const ov_ecs::Entity e = w.chunk(0, 0);
  w.focus(1.0, 1.0);
  w.run();
  w.run_jobs();
  w.run();
  ASSERT_NE(w.grown(e), nullptr);
  // With a reach of zero both bands are empty, and even a chunk with the focus inside it must lose
  // its cover.
  w.world.resource_mut<quality::QualityKnobs>().cover_reach = 0.0f;
  EXPECT_EQ(w.run(), 0u);
  EXPECT_EQ(w.grown(e), nullptr);
  EXPECT_TRUE(w.held.empty());
  EXPECT_EQ(w.state().inner_reach, 0.0);
}

TEST(CoverGrowth, JobsInFlightAreCappedByTheProcessors) {
  // The cap is two jobs per worker, so these pairs stand for 1, 1, 4 and 32 workers: a single
  // processor still gets one worker, and a large machine does not get one per processor.
  for (const auto& [processors, cap] : {std::pair{2u, 2u}, std::pair{1u, 2u}, std::pair{6u, 8u}, std::pair{40u, 64u}}) {
    GrowWorld w(20.0f, processors);
    // A hundred chunks exceed the largest cap of 64, and a reach of 20 puts the near band at 1200
    // m, so distance excludes none of them and the cap alone limits the jobs.
    for (std::int32_t j = -5; j < 5; ++j) {
      for (std::int32_t i = -5; i < 5; ++i) w.chunk(i, j);
    }
    w.focus(0.0, 0.0);
    w.run();
    EXPECT_EQ(w.held.size(), cap) << processors << " processors";
    EXPECT_EQ(w.state().lane.in_flight(), cap);
    w.run();
    EXPECT_EQ(w.held.size(), cap) << "none more while they run";
  }
}

TEST(CoverGrowth, OuterCoverIsRegrownNearWhenTheFocusComesClose) {
  GrowWorld w;
  const ov_ecs::Entity e = w.chunk(2, 0);
  const ov_ecs::Entity f = w.focus(40.0, 32.0);  // 88 m from the square: the outer band
  w.run();
  w.run_jobs();
  w.run();
  ASSERT_NE(w.grown(e), nullptr);
  EXPECT_EQ(w.grown(e)->near, 0);
  w.world.get_mut<ov_world::WorldPos>(f)->x = 100.0;  // 28 m: the near band
  w.run();
  EXPECT_EQ(w.grown(e)->near, 0) << "the old cover stays until the new one comes";
  ASSERT_EQ(w.state().jobs.count(e), 1u);
  // The second value of a job entry is its detail: the chunk has outer cover, but the job in
  // flight is for near detail.
  EXPECT_EQ(w.state().jobs.at(e).second, 1);
  w.run_jobs();
  w.run();
  EXPECT_EQ(w.grown(e)->near, 1);
  // Back at 88 m the chunk is in the outer band again, where outer detail would do, yet near cover
  // must not be replaced by it.
  w.world.get_mut<ov_world::WorldPos>(f)->x = 40.0;
  w.run();
  EXPECT_TRUE(w.held.empty()) << "near cover is kept in the outer band";
}

TEST(CoverGrowth, AnUnusedKindIsReleasedOnRun601) {
  GrowWorld w;
  const ov_ecs::Entity e = w.chunk(0, 0);
  w.run();  // sizes the kinds; no focus, so nothing grows
  const std::uint16_t kind = 17;
  // The kind is marked by hand as wanted and loaded, because the empty chunks of this test never
  // produce a plant that would do it.
  w.state().wanted[kind] = 1;
  w.state().models[cover_kind_path(kind)] = ModelLoad::Ready;
  // The plant list may stay empty: the stamping goes by the `kinds` list, which names the kind
  // under test.
  w.world.insert(e, CoverChunk{std::make_shared<const std::vector<CoverPlant>>(),
                               std::make_shared<const std::vector<std::uint16_t>>(std::vector<std::uint16_t>{kind}),
                               1, 1});
  w.run();
  const std::uint64_t stamped = w.state().frame;
  EXPECT_EQ(w.state().last_seen[kind], stamped);
  // Without the chunk nothing stamps the kind any more, so its last stamp stays at `stamped` while
  // the frame count goes on.
  w.world.despawn(e);
  // After this loop the frame is exactly 600 past the stamp, which is not yet more than 600. The
  // next run makes it 601 and releases the kind.
  for (std::uint64_t f = stamped + 1; f <= stamped + 600; ++f) w.run();
  EXPECT_EQ(w.state().wanted[kind], 1) << "600 runs after the stamp it is still wanted";
  EXPECT_TRUE(w.state().released.empty());
  w.run();
  EXPECT_EQ(w.state().wanted[kind], 0);
  EXPECT_EQ(w.state().released, std::vector<std::uint16_t>{kind});
  EXPECT_FALSE(w.state().models.contains(cover_kind_path(kind)));
}

TEST(CoverGrowth, KindModelsAwaitedByState) {
  CoverState s;
  s.wanted.assign(ov_world::cover::draw_kinds().size(), 0);
  const std::uint16_t kind = 3;
  EXPECT_FALSE(cover_kind_model(s, kind)) << "not wanted";
  s.wanted[kind] = 1;
  EXPECT_TRUE(cover_kind_model(s, kind)) << "no entry yet";
  struct Case {
    ModelLoad load;
    std::uint8_t texture_mode;
    bool awaited;
  };
  // `Parsed` is the state that depends on the mode: with mode 0 there is no renderer to decode a
  // picture for, so the settle counter must not wait on it. `Ready` and `Failed` are final.
  for (const Case c : {Case{ModelLoad::Requested, 0, true}, Case{ModelLoad::DecodingTexture, 1, true},
                       Case{ModelLoad::Parsed, 0, false}, Case{ModelLoad::Parsed, 3, true},
                       Case{ModelLoad::Ready, 1, false}, Case{ModelLoad::Failed, 1, false}}) {
    s.models[cover_kind_path(kind)] = c.load;
    s.texture_mode = c.texture_mode;
    EXPECT_EQ(cover_kind_model(s, kind), c.awaited) << static_cast<int>(c.load) << " " << int{c.texture_mode};
  }
}

TEST(CoverGrowth, CountsOneBeforeTheInputsAreIn) {
  GrowWorld w;
  // Until the region maps are loaded the run returns one outstanding item whatever the chunks are,
  // spawns nothing and leaves `frame` alone, so kinds do not age during loading.
  w.world.resource_mut<ov_world::regions::RegionMapSet>().loaded = false;
  w.chunk(0, 0);
  w.focus(0.0, 0.0);
  EXPECT_EQ(w.run(), 1u);
  EXPECT_TRUE(w.held.empty());
  EXPECT_EQ(w.state().frame, 0u);
}

TEST(CoverGrowResult, RoundTripsAndRefusesBadBytes) {
  std::vector<CoverPlant> plants(3);
  for (std::size_t k = 0; k < plants.size(); ++k) {
    plants[k].draw_kind = static_cast<std::uint16_t>(k * 40);
    plants[k].variant = static_cast<std::uint8_t>(k + 1);
    plants[k].x = 1.5f * static_cast<float>(k);
    plants[k].lean = {0.25f, -0.5f};
    plants[k].wood_shade = 0.75f;
  }
  const std::vector<std::uint8_t> bytes = encode_cover_grow_result(plants);
  // Eight bytes of count and three records of 47 make 149 bytes. A new plant field changes the
  // record size, and the encoder, the decoder and this number have to change together.
  ASSERT_EQ(bytes.size(), 8u + 3u * 47u);
  EXPECT_EQ(decode_cover_grow_result(bytes), plants);
  std::vector<std::uint8_t> longer = bytes;
  longer.push_back(0);
  longer.push_back(0);
  EXPECT_EQ(decode_cover_grow_result(longer).error(), "2 bytes left over");
  // One missing byte ends the third record early, and the decoder refuses the whole list instead
  // of returning the two complete plants.
  const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(decode_cover_grow_result(cut).has_value());
  // Seven bytes cannot even hold the u64 count, while eight zero bytes are a valid list of no
  // plants.
  EXPECT_FALSE(decode_cover_grow_result(std::vector<std::uint8_t>(7, 0)).has_value());
  EXPECT_EQ(decode_cover_grow_result(std::vector<std::uint8_t>(8, 0)), std::vector<CoverPlant>{});
}

TEST(CoverGrowJob, SendsTheContentAndInputsOnce) {
  ov_world::chunk_data::ChunkData data;
  const ChunkContent content = ChunkContent::make(std::move(data));
  const ov_platform::LaneMessage without = encode_cover_grow_job({content.attachment, nullptr, 1});
  // Without inputs the request is a 4-byte content id, the inputs flag at byte 4 and near at byte
  // 5. With inputs a 4-byte id follows the flag, which makes 10 bytes.
  EXPECT_EQ(without.bytes.size(), 6u);
  EXPECT_EQ(without.attachments.size(), 1u);
  EXPECT_EQ(without.bytes[4], 0);
  EXPECT_EQ(without.bytes[5], 1);
  const ov_platform::LaneMessage with = encode_cover_grow_job({content.attachment, content.attachment, 0});
  EXPECT_EQ(with.bytes.size(), 10u);
  EXPECT_EQ(with.attachments.size(), 1u) << "one object of one id travels once";
}

}  // namespace
}  // namespace ov_app::cover

namespace ov_app::cover::cover_models_test {

// A model file of one triangle; with `picture`, its material's colour texture is an embedded picture.
std::vector<std::uint8_t> kind_model_file(bool picture) {
  ov_assets::sample::GlbWriter w;
  // The picture's material is the only one in the file, so the mesh below can name it as material
  // 0. Without a picture the mesh names no material.
  if (picture) {
    const auto texture = w.add_basisu_texture(ov_app::sample::write_ktx2({.levels = {{1, 2, 3, 4}}}), "leaf");
    nlohmann::json material = nlohmann::json::object();
    material["pbrMetallicRoughness"]["baseColorTexture"]["index"] = texture;
    w.add_material(material);
  }
  const auto positions = w.add_floats("VEC3", {0, 0, 0, 1, 0, 0, 0, 1, 0});
  const auto mesh = w.add_mesh({{{{"POSITION", positions}}, std::nullopt,
                                 picture ? std::optional<std::uint64_t>(0) : std::nullopt}});
  w.add_scene({w.add_node({{"mesh", mesh}, {"name", "v0_lod0"}})});
  return w.glb();
}

void put_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // The model paths lie in a subdirectory that does not exist yet in a fresh scratch directory,
  // and opening an output file does not create it.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(CoverModels, ReadParseAndColourPictureCarryEachModelToReadyOrFailed) {
  ov_platform::testing::ScratchDir dir;
  put_file(dir.path() / "baked/leafy.glb", kind_model_file(true));
  put_file(dir.path() / "baked/plain.glb", kind_model_file(false));
  put_file(dir.path() / "baked/broken.glb", {1, 2, 3});
  ov_app::testing::RecordedLog log;
  CoverState s;
  s.reader = ov_platform::assets::Assets::start(dir.path().string());
  // Jobs run inside the call that starts them, so only the file reads are asynchronous, and they
  // are the reason for the polling loop below.
  s.start_job = [](std::move_only_function<void()> job) { job(); };
  std::vector<std::uint8_t> options;
  s.decode_picture = [&](const textures::TextureJob& job) -> textures::TextureReply {
    options.push_back(job.option);
    return textures::TexturePicture{{{9, 9, 9, 255}}, 1, 1, 7, true};
  };
  const std::array<std::string, 4> paths{"baked/leafy.glb", "baked/plain.glb", "baked/broken.glb", "baked/gone.glb"};
  for (const std::string& p : paths) {
    // An answer from the reader carries only its ticket, so the path has to be stored under it
    // before the models are advanced.
    s.pending_reads[s.reader->request(p)] = p;
    s.models[p] = ModelLoad::Requested;
  }
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    advance_cover_models_with(s, 0);
    return std::none_of(paths.begin(), paths.end(), [&](const std::string& p) { return s.models[p] == ModelLoad::Requested; });
  }));
  EXPECT_EQ(s.models[paths[0]], ModelLoad::Parsed) << "no renderer yet: no picture decoded";
  EXPECT_EQ(s.models[paths[1]], ModelLoad::Parsed);
  EXPECT_EQ(s.models[paths[2]], ModelLoad::Failed);
  EXPECT_EQ(s.models[paths[3]], ModelLoad::Failed);
  EXPECT_EQ(log.count_containing("cover model baked/gone.glb: not found"), 1u);
  EXPECT_EQ(log.count_containing("cover model baked/broken.glb: "), 1u);
  ASSERT_TRUE(s.model_data[paths[0]].model);
  EXPECT_EQ(s.model_data[paths[0]].model->meshes.size(), 1u);

  // The decode has already run when this call returns, but its reply is collected only by the next
  // one. The state is therefore `DecodingTexture` here and `Ready` after the second call.
  advance_cover_models_with(s, 3);
  EXPECT_EQ(s.models[paths[0]], ModelLoad::DecodingTexture);
  EXPECT_EQ(s.models[paths[1]], ModelLoad::Ready) << "no colour picture to decode";
  EXPECT_FALSE(s.model_data[paths[1]].picture);
  advance_cover_models_with(s, 3);
  EXPECT_EQ(s.models[paths[0]], ModelLoad::Ready);
  ASSERT_TRUE(s.model_data[paths[0]].picture);
  EXPECT_EQ(s.model_data[paths[0]].picture->width, 1u);
  // The mode byte is the texture format plus one, so mode 3 asks the decoder for format 2. A
  // single entry also shows that the second call did not start another decode.
  EXPECT_EQ(options, std::vector<std::uint8_t>{2}) << "the texture mode less one";
  // One warning for the broken file and one for the absent file; later calls must not repeat them.
  EXPECT_EQ(log.count_containing("cover model"), 2u);
}

}  // namespace ov_app::cover::cover_models_test
