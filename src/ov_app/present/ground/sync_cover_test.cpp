/*
 * Runs the cover step together with its prepare on a real renderer, then checks the `CoverState`
 * left in the world, the cover pass's records and the GPU buffers read back. A test sets up loads
 * with `want` and spawns chunks with `chunk`; `step` then plays one frame. The world's state
 * carries over from step to step, which is how the tests tell a rebuild from a re-place or an
 * unchanged frame. The renderer is shared beyond a single fixture object, so the pass is emptied
 * before each test.
 */
#include "ov_app/present/ground/sync_cover.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_app/present/ground/cover_kinds.hpp"
#include "ov_app/present/ground/cover_pack.hpp"
#include "ov_app/testing/sync_suite.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_world/cover/clearing.hpp"
#include "ov_world/cover/draw_kinds.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace ov_app::cover {
namespace {

using cover::CoverPlant;

// A model of two variants, each one upright triangle.
std::shared_ptr<const ov_assets::model::Model> two_triangles() {
  auto m = std::make_shared<ov_assets::model::Model>();
  // Two variants are needed because `plant` picks variant 1, the second one.
  for (int k = 0; k < 2; ++k) {
    ov_assets::model::ModelMesh mesh;
    mesh.positions = {{-0.5f, 0, 0}, {0.5f, 0, 0}, {0, 1, 0}};
    mesh.indices = {0, 1, 2};
    mesh.bounds_min = {-0.5f, 0, 0};
    mesh.bounds_max = {0.5f, 1, 0};
    m->meshes.push_back(mesh);
    m->parts.push_back({static_cast<std::uint64_t>(k)});
  }
  return m;
}

// Plants differ only in kind, x and yaw; the fixed z of 10 is what lets one clearing near x 1 and
// 2 cover them all.
CoverPlant plant(std::uint16_t kind, float x, float yaw) {
  CoverPlant p;
  p.x = x;
  p.y = 3.0f;
  p.z = 10.0f;
  p.yaw = yaw;
  p.width = 0.6f;
  p.height = 0.4f;
  p.shade = 1.0f;
  p.draw_kind = kind;
  p.variant = 1;
  return p;
}

// Both serve as indices into `draw_kinds()`, `wanted` and `kind_states`.
constexpr std::uint16_t kHeather = 1;
constexpr std::uint16_t kBilberry = 2;

class SyncCover : public testing::SyncSuite {
 protected:
  void SetUp() override {
    // Goes first, since the lines below already use the renderer and the world.
    SyncSuite::SetUp();
    // Records left by an earlier test would otherwise be found by the checks for missing chunks
    // and kinds.
    pass().kinds.clear();
    pass().chunks.clear();
    pass().boxes_stale = true;
    world_.insert_resource(game::Clock{12.5});
    cover::CoverState state;
    // Sized to the kind table so that `want` can index it. `kind_states` is left empty, and the
    // step has to grow it.
    state.wanted.assign(ov_world::cover::draw_kinds().size(), 0);
    state.last_seen.assign(state.wanted.size(), 0);
    world_.insert_resource(std::move(state));
  }
  // Fails a test that caused a GPU error even when its own expectations held.
  void TearDown() override { EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u); }
  void want(std::uint16_t kind, cover::ModelLoad load) {
    cover::CoverState& s = state();
    s.wanted[kind] = 1;
    const std::string path = cover::cover_kind_path(kind);
    s.models[path] = load;
    // The picture is null, so these kinds go up with the white one. Other load states get no data,
    // as the step does not look for it then.
    if (load == cover::ModelLoad::Ready) s.model_data[path] = {two_triangles(), nullptr};
  }
  ov_ecs::Entity chunk(std::int32_t i, std::int32_t j, std::vector<CoverPlant> plants, std::uint32_t serial = 1) {
    ov_world::streaming::Chunk c;
    c.coord = {i, j};
    // Taken from the plants before they are moved into the component below.
    auto kinds = std::make_shared<const std::vector<std::uint16_t>>(cover::run_kinds(plants));
    return world_.spawn(std::move(c), cover::CoverChunk{std::make_shared<const std::vector<CoverPlant>>(std::move(plants)),
                                                        std::move(kinds), serial, 1});
  }
  // One step and its prepare, as the frame sync runs them.
  void step() { ov_render::prepare_cover(*renderer_, sync_cover(world_, ov_render::cover_hand_over(*renderer_))); }
  cover::CoverState& state() { return world_.resource_mut<cover::CoverState>(); }
  static ov_render::cover::CoverPass& pass() { return renderer_->world.passes().cover; }
  template <class T>
  static std::vector<T> read_back(const ov_gpu::Buffer& buffer, std::size_t count) {
    const std::vector<std::byte> bytes = ov_render::testing::read_buffer(*renderer_, buffer, count * sizeof(T));
    std::vector<T> out(count);
    // Copies no more than was read, so a short read leaves zeroed elements at the end instead of
    // running past the bytes.
    std::memcpy(out.data(), bytes.data(), std::min(bytes.size(), count * sizeof(T)));
    return out;
  }
};

TEST_F(SyncCover, UploadsReadyKindsAndPacksTheChunksPlantsWithoutItsStones) {
  want(kHeather, cover::ModelLoad::Ready);
  const std::uint16_t stone = cover::stone_kind_ids()[0];
  // The stone is made ready too. Left unloaded, it would hold the whole chunk back, and its
  // absence from the runs would say nothing about packing.
  want(stone, cover::ModelLoad::Ready);
  const std::vector<CoverPlant> plants{plant(kHeather, 1.0f, 0.5f), plant(kHeather, 2.0f, 7.0f),
                                       plant(stone, 3.0f, 0.0f), plant(kHeather, 4.0f, -1.0f)};
  const ov_ecs::Entity e = chunk(1, -2, plants);
  // Chunk (1, -2) then lies at x = 1 * 64 - 64 = 0 and z = -2 * 64 + 64 = -64. Set before the
  // first step, so the chunk is built with it and `moves` need not change.
  world_.resource_mut<ov_world::origin::RenderOrigin>().origin = {64.0, 0.0, -64.0};
  step();
  EXPECT_EQ(state().kind_states[kHeather], cover::kKindUploaded);
  ASSERT_GT(pass().kinds.size(), kHeather);
  EXPECT_TRUE(pass().kinds[kHeather].loaded);
  EXPECT_EQ(pass().kinds[kHeather].vertices_per_variant,
            cover::build_kind_geometry(ov_world::cover::draw_kinds()[kHeather], *two_triangles()).vertices_per_variant);
  const auto record = pass().chunks.find(e.to_bits());
  ASSERT_NE(record, pass().chunks.end());
  EXPECT_EQ(record->second.offset, (ov_render::Vec3{0.0f, 0.0f, -64.0f}));
  ASSERT_EQ(record->second.runs.size(), 1u) << "the stone is drawn as a model, so heather makes one run";
  // Three of the four plants remain, and the stone between them does not split the run.
  EXPECT_EQ(record->second.runs[0].end, 3u);
  const auto inst = read_back<ov_render::cover::Inst>(record->second.instances, 3);
  EXPECT_EQ(inst, (std::vector<ov_render::cover::Inst>{cover::pack_inst(plants[0]), cover::pack_inst(plants[1]),
                                                       cover::pack_inst(plants[3])}));
  const auto place = read_back<float>(record->second.place, 4);
  EXPECT_EQ(place, (std::vector<float>{0.0f, 0.0f, -64.0f, 0.0f}));

  // The first frame's wind before is this frame's.
  const auto now = read_back<ov_render::cover::Wind>(pass().wind, 1);
  const auto before = read_back<ov_render::cover::Wind>(pass().wind_before, 1);
  EXPECT_EQ(now, before);
  // The clock's 12.5 s is under an hour and passes unchanged; the last two are the origin's x and
  // z.
  EXPECT_EQ(now[0].misc, (ov_render::Vec4{12.0f, 12.5f, 64.0f, -64.0f}));
  EXPECT_TRUE(world_.contains_resource<ov_world::cover::clearing::CoverClears>());
}

TEST_F(SyncCover, AChunkWaitsForItsKindsAndIsRebuiltOnlyForNewPlantsOrClearings) {
  want(kHeather, cover::ModelLoad::Ready);
  want(kBilberry, cover::ModelLoad::Requested);
  // One ready kind and one still loading: the chunk has to wait as a whole, not appear with its
  // heather alone.
  const ov_ecs::Entity e = chunk(0, 0, {plant(kHeather, 1.0f, 0.0f), plant(kBilberry, 2.0f, 0.0f)});
  step();
  EXPECT_FALSE(pass().chunks.contains(e.to_bits())) << "bilberry is still loading";
  EXPECT_FALSE(state().chunk_marks.contains(e));
  // Failure settles the kind, so the chunk is built at the next step.
  state().models[cover::cover_kind_path(kBilberry)] = cover::ModelLoad::Failed;
  step();
  EXPECT_EQ(state().kind_states[kBilberry], cover::kKindFailed);
  ASSERT_TRUE(pass().chunks.contains(e.to_bits()));
  EXPECT_EQ(pass().chunks.at(e.to_bits()).runs.size(), 1u) << "a failed kind's plants are dropped";

  // An unchanged frame writes only the two wind blocks; an origin move adds the one place write.
  EXPECT_EQ(counted([&] { step(); }).queue_write_bytes, 480u);
  auto& origin = world_.resource_mut<ov_world::origin::RenderOrigin>();
  origin.origin = {64.0, 0.0, 0.0};
  // Without a new count the step would take the chunk for already placed.
  origin.moves += 1;
  EXPECT_EQ(counted([&] { step(); }).queue_write_bytes, 480u + 16u);
  EXPECT_EQ(pass().chunks.at(e.to_bits()).offset, (ov_render::Vec3{-64.0f, 0.0f, 0.0f}));
  EXPECT_EQ(read_back<float>(pass().chunks.at(e.to_bits()).place, 4), (std::vector<float>{-64.0f, 0.0f, 0.0f, 0.0f}));

  // A clearing over every plant raises the chunk's clearing version: rebuilt with nothing, so no record.
  auto& clears = world_.resource_mut<ov_world::cover::clearing::CoverClears>();
  clears.update({ov_world::cover::clearing::ClearSpot{1.0, 10.0, 0.0, 255}});
  ASSERT_GT(clears.chunk_versions.at({0, 0}), 0);
  // The mark was made at clearing version 0, so the raised version alone causes this rebuild; the
  // plants' serial is unchanged.
  step();
  EXPECT_FALSE(pass().chunks.contains(e.to_bits()));
  EXPECT_TRUE(state().chunk_marks.contains(e)) << "marked, so not rebuilt every frame";

  world_.despawn(e);
  // No chunk is counted while one mark is left, so the step sweeps the marks.
  step();
  EXPECT_TRUE(state().chunk_marks.empty());
}

// A chunk gone loses its mark and its record whatever else the frame brings (one coming, one waiting for its
// kinds), and whether it had plants drawn or a mark alone.
TEST_F(SyncCover, AChunkGoneLosesItsMarkAndRecordWhateverElseTheFrameDoes) {
  enum class Also { Nothing, OneComes, OneWaits };
  want(kHeather, cover::ModelLoad::Ready);
  // Stays requested for the whole test, so a chunk with bilberry keeps waiting.
  want(kBilberry, cover::ModelLoad::Requested);
  for (const bool gone_drawn : {true, false}) {
    for (const Also also : {Also::Nothing, Also::OneComes, Also::OneWaits}) {
      SCOPED_TRACE(::testing::Message() << gone_drawn << " " << static_cast<int>(also));
      const ov_ecs::Entity stays = chunk(0, 0, {plant(kHeather, 1.0f, 0.0f)});
      const ov_ecs::Entity gone =
          chunk(1, 0, gone_drawn ? std::vector<CoverPlant>{plant(kHeather, 1.0f, 0.0f)} : std::vector<CoverPlant>{});
      step();
      // The second step is an unchanged frame, so the chunk goes from a state where both marks
      // were merely held.
      step();
      ASSERT_TRUE(state().chunk_marks.contains(gone));
      ASSERT_EQ(pass().chunks.contains(gone.to_bits()), gone_drawn);

      world_.despawn(gone);
      std::optional<ov_ecs::Entity> other;
      // One gone and one come leave the count at the former 2. The loss shows only against the
      // marks after the new one is added: 2 of 3.
      if (also == Also::OneComes) other = chunk(2, 0, {plant(kHeather, 1.0f, 0.0f)});
      // A waiting chunk has no mark and must not be counted. Otherwise it would make up for the
      // one gone, 2 of 2, and the sweep would be skipped.
      if (also == Also::OneWaits) other = chunk(2, 0, {plant(kBilberry, 1.0f, 0.0f)});
      step();
      EXPECT_FALSE(state().chunk_marks.contains(gone));
      EXPECT_FALSE(pass().chunks.contains(gone.to_bits()));
      EXPECT_TRUE(state().chunk_marks.contains(stays));
      EXPECT_TRUE(pass().chunks.contains(stays.to_bits()));
      if (other) {
        EXPECT_EQ(state().chunk_marks.contains(*other), also == Also::OneComes);
        EXPECT_EQ(pass().chunks.contains(other->to_bits()), also == Also::OneComes);
      }
      // The chunk that stays, plus the newcomer if it could be built.
      EXPECT_EQ(state().chunk_marks.size(), other && also == Also::OneComes ? 2u : 1u);
      // Empties the world so that the next of the six rounds starts without marks or records;
      // heather stays uploaded.
      world_.despawn(stays);
      if (other) world_.despawn(*other);
      step();
      ASSERT_TRUE(state().chunk_marks.empty());
      ASSERT_TRUE(pass().chunks.empty());
    }
  }
}

TEST_F(SyncCover, AReleasedKindFreesItsSlotAndIsUploadedAgainWhenWanted) {
  want(kHeather, cover::ModelLoad::Ready);
  step();
  ASSERT_TRUE(pass().kinds[kHeather].loaded);
  // Has to go with the release: still wanted and ready, the kind would be uploaded again in the
  // same step.
  state().wanted[kHeather] = 0;
  state().released = {kHeather, 9999};  // one beyond the slots is ignored
  step();
  EXPECT_FALSE(pass().kinds[kHeather].loaded);
  EXPECT_TRUE(state().released.empty());
  // The model is still held as ready, so the next step can upload it at once, the release having
  // set its state back to 0.
  state().wanted[kHeather] = 1;
  step();
  EXPECT_TRUE(pass().kinds[kHeather].loaded);
}

}  // namespace
}  // namespace ov_app::cover
