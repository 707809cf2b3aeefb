// "sync cliffs" over the renderer's cliff pass: a chunk's mesh uploaded once and then only re-placed when the
// origin moves, a new version made again under the same key, and chunks gone in one frame dropped with one
// rise of the pass's change counter; the middle-distance meshes under their own keys, placed at their chunk,
// made again on a new serial, dropped when they leave the presenter, and none for an empty mesh.
#include "ov_app/present/ground/cliffs_hand_over.hpp"

#include "ov_app/present/ground/cliffs_near.hpp"
#include "ov_app/present/ground/middle_cliffs.hpp"
#include "ov_app/testing/sync_suite.hpp"
#include "ov_app/textures/transcode.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_render/frame/details/world/passes.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ov_app::cliffs {
namespace {

// A mesh of one triangle standing `h` metres high.
std::shared_ptr<const cliffs::CliffMesh> face(float h) {
  cliffs::CliffMesh mesh;
  for (const auto& p : {std::array{0.0f, 0.0f, 0.0f}, std::array{4.0f, 0.0f, 0.0f}, std::array{0.0f, h, 0.0f}}) {
    cliffs::CliffVertex v{};
    for (int c = 0; c < 3; ++c) {
      v.pos[c] = p[c];
      mesh.min[c] = std::min(mesh.min[c], p[c]);
      mesh.max[c] = std::max(mesh.max[c], p[c]);
    }
    v.normal[2] = 127;
    v.look = cliffs::kPlainRock;
    mesh.vertices.push_back(v);
  }
  mesh.shadow = 1;
  return std::make_shared<const cliffs::CliffMesh>(std::move(mesh));
}

class SyncCliffs : public testing::SyncSuite {
 protected:
  void SetUp() override {
    SyncSuite::SetUp();
    pass().chunks.clear();
    pass().boxes.clear();
    pass().changes = 0;
  }
  ov_render::cliffs::CliffsPass& pass() { return renderer_->world.passes().cliff_faces; }
  ov_ecs::Entity chunk(std::int32_t i, std::int32_t j, std::uint32_t version = 1, float h = 10) {
    return world_.spawn(ov_world::streaming::Chunk{.file = {}, .coord = {i, j}},
                        cliffs::CliffMeshes{face(h), std::make_shared<const std::vector<cliffs::LedgeBush>>(), version,
                                            cliffs::kNearLevel});
  }
  // One step and its prepare, as the frame sync runs them; the queue writes they made.
  ov_render::timing::FrameCounts step() {
    return counted([&] { ov_render::prepare_cliffs(*renderer_, hand_over_cliff_chunks(world_)); });
  }
  // The pictures' part alone, prepared.
  void pictures_step(cliffs::CliffTextures& pictures) {
    ov_render::cliffs::HandOver hand;
    hand_over_cliff_pictures(pictures, hand);
    ov_render::prepare_cliffs(*renderer_, hand);
  }
};

TEST_F(SyncCliffs, UploadsOnceThenOnlyReplacesWhenTheOriginMoves) {
  const ov_ecs::Entity a = chunk(2, -3);
  chunk(0, 0);
  step();
  ASSERT_EQ(pass().chunks.size(), 2u);
  EXPECT_EQ(pass().chunks.at(a.to_bits()).at, (ov_render::Vec3{128.0f, 0.0f, -192.0f}));
  EXPECT_EQ(pass().chunks.at(a.to_bits()).version, 1u);
  ASSERT_EQ(pass().boxes.size(), 2u);
  EXPECT_EQ(pass().changes, 2u);
  EXPECT_EQ(step().queue_writes, 0u) << "nothing changed";

  world_.resource_mut<ov_world::origin::RenderOrigin>().origin = {64.0, 0.0, -64.0};
  const ov_render::timing::FrameCounts moved = step();
  EXPECT_EQ(moved.queue_writes, 2u);
  EXPECT_EQ(moved.queue_write_bytes, 2u * 16u) << "only the places";
  EXPECT_EQ(pass().changes, 2u);
  EXPECT_EQ(pass().chunks.at(a.to_bits()).at, (ov_render::Vec3{64.0f, 0.0f, -128.0f}));
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

TEST_F(SyncCliffs, ANewVersionIsMadeAgainAndChunksGoneRaiseTheCounterOnce) {
  const ov_ecs::Entity a = chunk(0, 0);
  std::vector<ov_ecs::Entity> gone{chunk(1, 0), chunk(2, 0), chunk(3, 0)};
  step();
  world_.insert(a, cliffs::CliffMeshes{face(25), std::make_shared<const std::vector<cliffs::LedgeBush>>(), 2,
                                       cliffs::kNearLevel});
  step();
  EXPECT_EQ(pass().chunks.at(a.to_bits()).version, 2u);
  EXPECT_EQ(pass().chunks.at(a.to_bits()).box_max[1], 25.0f);
  EXPECT_EQ(pass().changes, 5u);
  for (const ov_ecs::Entity e : gone) world_.despawn(e);
  step();
  EXPECT_EQ(pass().chunks.size(), 1u);
  EXPECT_EQ(pass().boxes.size(), 1u);
  EXPECT_EQ(pass().changes, 6u) << "one rise for the three";
}

// The renderer's tile keys pack a coordinate pair as two 16-bit halves, z over x, their sign bits flipped.
TEST(MiddleCliffKey, PacksTheTileAsTwoSixteenBitHalvesWithTheirSignBitsFlippedUnderTheTopByte) {
  struct Case {
    std::int32_t x, z;
    std::uint64_t key;
  };
  for (const Case& c : {Case{0, 0, 0xFA00000080008000ull}, Case{-1, -1, 0xFA0000007FFF7FFFull},
                        Case{3, -2, 0xFA0000007FFE8003ull}, Case{-32768, 32767, 0xFA000000FFFF0000ull},
                        Case{-40, 12, 0xFA000000800C7FD8ull}}) {
    EXPECT_EQ(middle_cliff_key(c.x, c.z), c.key) << c.x << ", " << c.z;
  }
}

TEST_F(SyncCliffs, MiddleMeshesGoInUnderTheirChunksKeysBesideTheNearOnes) {
  const ov_ecs::Entity near = chunk(0, 0);
  middle_cliffs::MiddleCliffState state;
  state.built[{-40, 12}] = {face(30), 1, middle_cliffs::kBlock | 4};
  state.built[{9, 0}] = {face(12), 2, 2};
  state.built[{10, 0}] = {std::make_shared<const cliffs::CliffMesh>(), 3, 2};  // nothing to draw
  world_.insert_resource(std::move(state));
  step();
  ASSERT_EQ(pass().chunks.size(), 3u);
  const std::uint64_t block = middle_cliff_key(-40, 12);
  EXPECT_EQ(block >> 56, 0xFAu);
  EXPECT_NE(block, middle_cliff_key(-40, 13));
  EXPECT_NE(block, middle_cliff_key(-39, 12));
  ASSERT_TRUE(pass().chunks.contains(block));
  EXPECT_EQ(pass().chunks.at(block).at, (ov_render::Vec3{-2560.0f, 0.0f, 768.0f}));
  EXPECT_EQ(pass().chunks.at(block).version, 1u);
  EXPECT_FALSE(pass().chunks.contains(middle_cliff_key(10, 0)));
  EXPECT_TRUE(pass().chunks.contains(near.to_bits()));
  EXPECT_EQ(step().queue_writes, 0u) << "nothing changed";

  auto& built = world_.resource_mut<middle_cliffs::MiddleCliffState>().built;
  built[{9, 0}] = {face(20), 4, 2};
  built.erase({-40, 12});
  step();
  EXPECT_EQ(pass().chunks.size(), 2u);
  EXPECT_EQ(pass().chunks.at(middle_cliff_key(9, 0)).version, 4u);
  EXPECT_EQ(pass().chunks.at(middle_cliff_key(9, 0)).box_max[1], 20.0f);
  EXPECT_FALSE(pass().chunks.contains(block));
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

// The meshes the pass holds are checked against the frame's only when some did not come back: the first two
// changes leave as many meshes as they bring, the last brings an empty one.
TEST_F(SyncCliffs, AMeshThatLeftGoesEvenWhenAsManyCameInItsFrame) {
  const ov_ecs::Entity a = chunk(0, 0);
  middle_cliffs::MiddleCliffState state;
  state.built[{9, 0}] = {face(12), 1, 2};
  world_.insert_resource(std::move(state));
  step();
  ASSERT_EQ(pass().chunks.size(), 2u);

  world_.despawn(a);
  const ov_ecs::Entity b = chunk(1, 0);
  step();
  EXPECT_FALSE(pass().chunks.contains(a.to_bits())) << "a chunk left as another came";
  EXPECT_TRUE(pass().chunks.contains(b.to_bits()));
  EXPECT_EQ(pass().boxes.size(), 2u);

  auto& built = world_.resource_mut<middle_cliffs::MiddleCliffState>().built;
  built.erase({9, 0});
  built[{11, 0}] = {face(12), 2, 2};
  step();
  EXPECT_FALSE(pass().chunks.contains(middle_cliff_key(9, 0))) << "a middle mesh left as another came";
  EXPECT_TRUE(pass().chunks.contains(middle_cliff_key(11, 0)));

  // A middle mesh that emptied is not drawn and stands in for none that left.
  world_.resource_mut<middle_cliffs::MiddleCliffState>().built[{11, 0}] = {std::make_shared<const cliffs::CliffMesh>(),
                                                                           3, 2};
  step();
  EXPECT_FALSE(pass().chunks.contains(middle_cliff_key(11, 0)));
  EXPECT_EQ(pass().chunks.size(), 1u);
  EXPECT_EQ(pass().boxes.size(), 1u);
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::cliffs

namespace ov_app::cliffs {
namespace {

// A ready 2 × 2 picture of one texel value, with its second level.
textures::Ready flat_picture(std::array<std::uint8_t, 4> texel) {
  textures::Ready ready;
  ready.picture.width = ready.picture.height = 2;
  ready.picture.format = textures::kFormatRgba8;
  for (const std::size_t texels : {4u, 1u}) {
    std::vector<std::uint8_t> level;
    for (std::size_t t = 0; t < texels; ++t) level.insert(level.end(), texel.begin(), texel.end());
    ready.picture.levels.push_back(std::move(level));
  }
  return ready;
}

// The pictures go over once both have finished loading; the values are the renderer's own one-texel ones, so
// the suite's other tests see the same rock.
TEST_F(SyncCliffs, ThePicturesGoOverOnceBothFinishAndAFailedOneKeepsTheRenderersOwn) {
  const struct {
    bool paint_ready;  // else failed
    bool stones_ready;
  } cases[] = {{true, true}, {false, true}, {true, false}};
  for (const auto& c : cases) {
    cliffs::CliffTextures pictures{textures::texture_loader("", {}), false};
    pictures.loader.slots = {flat_picture({128, 0, 0, 128}), textures::Reading{}};
    ov_render::world::WorldPasses& w = renderer_->world.passes();
    const auto* paint = w.cliffs.group.impl().get();
    const auto* stones = renderer_->stones.group.impl().get();
    pictures_step(pictures);
    EXPECT_FALSE(pictures.uploaded) << "the stone maps still load";
    EXPECT_EQ(w.cliffs.group.impl().get(), paint);

    pictures.loader.slots[0] = c.paint_ready ? textures::TextureSlot{flat_picture({128, 0, 0, 128})} : textures::Failed{};
    pictures.loader.slots[1] = c.stones_ready ? textures::TextureSlot{flat_picture({128, 128, 128, 255})} : textures::Failed{};
    pictures_step(pictures);
    EXPECT_TRUE(pictures.uploaded);
    EXPECT_TRUE(pictures.loader.slots.empty()) << "the decoded pictures are let go";
    EXPECT_EQ(w.cliffs.group.impl().get() != paint, c.paint_ready);
    EXPECT_EQ(w.cliff_faces.paint_group.impl().get(), w.cliffs.group.impl().get()) << "the faces read the same paint";
    EXPECT_EQ(renderer_->stones.group.impl().get() != stones, c.stones_ready);
    ASSERT_TRUE(w.cliff_faces.stone_group.has_value());
    EXPECT_EQ(w.cliff_faces.stone_group->impl().get(), renderer_->stones.group.impl().get());
    ASSERT_TRUE(w.terrain.stone_group.impl());
    EXPECT_EQ(w.terrain.stone_group.impl().get(), renderer_->stones.group.impl().get());

    // Once over, the pictures are never looked at again.
    const auto* now = w.cliffs.group.impl().get();
    pictures.loader.slots = {flat_picture({10, 0, 0, 10}), flat_picture({10, 10, 10, 10})};
    pictures_step(pictures);
    EXPECT_EQ(w.cliffs.group.impl().get(), now);
  }
}

}  // namespace
}  // namespace ov_app::cliffs
