// The cliffs pass on lavapipe: chunk entries made, replaced, moved and removed, and the culled key lists.
#include "ov_render/cliffs.hpp"
#include "ov_render/shots.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/timing.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_render::cliffs {
namespace {

// A rock face of one triangle, 20-byte vertices.
std::vector<std::byte> face_bytes() { return std::vector<std::byte>(3 * kVertexBytes, std::byte{7}); }

CliffMesh face(const std::vector<std::byte>& bytes, Vec3 lo = {0, 0, 0}, Vec3 hi = {10, 10, 10}) {
  return CliffMesh{bytes, 3, lo, hi, 1, 0};
}

TEST(CliffChunks, SetMoveAndRemove) {
  auto r = testing::offscreen_renderer(16, 16);
  CliffsPass pass = build(r->device, ov_gpu::BindGroup{});
  const std::vector<std::byte> bytes = face_bytes();
  timing::take_frame_counts();
  set_chunk(pass, r->device, r->queue, 5, face(bytes), {1, 2, 3});
  ASSERT_EQ(pass.chunks.count(5), 1u);
  EXPECT_EQ(pass.chunks.at(5).vertex_count, 3u);
  EXPECT_EQ(pass.changes, 1u);
  EXPECT_EQ(timing::take_frame_counts().queue_writes, 2u);  // vertices and place
  move_chunk(pass, r->queue, 5, {1, 2, 3});                 // the same place writes nothing
  move_chunk(pass, r->queue, 9, {0, 0, 0});                 // nor an absent key
  EXPECT_EQ(timing::take_frame_counts().queue_writes, 0u);
  move_chunk(pass, r->queue, 5, {1, 2, 4});
  const timing::FrameCounts moved = timing::take_frame_counts();
  EXPECT_EQ(moved.queue_writes, 1u);
  EXPECT_EQ(moved.queue_write_bytes, 16u);
  EXPECT_EQ(pass.chunks.at(5).at, (Vec3{1, 2, 4}));
  // The cull list follows: the moved world box, in key order, gone with the entry.
  set_chunk(pass, r->device, r->queue, 2, face(bytes, {-1, -1, -1}, {1, 1, 1}), {0, 0, 0});
  ASSERT_EQ(pass.boxes.size(), 2u);
  EXPECT_EQ(pass.boxes[0].key, 2u);
  EXPECT_EQ(pass.boxes[1].key, 5u);
  EXPECT_EQ(pass.boxes[1].lo, (Vec3{1, 2, 4}));
  EXPECT_EQ(pass.boxes[1].hi, (Vec3{11, 12, 14}));
  set_chunk(pass, r->device, r->queue, 2, CliffMesh{}, {0, 0, 0});
  set_chunk(pass, r->device, r->queue, 5, CliffMesh{}, {0, 0, 0});  // an empty mesh removes
  EXPECT_TRUE(pass.chunks.empty());
  EXPECT_TRUE(pass.boxes.empty());
  set_chunk(pass, r->device, r->queue, 6, CliffMesh{}, {0, 0, 0});  // an absent key is no error
  EXPECT_EQ(pass.changes, 5u);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

TEST(CliffChunks, CullByPlanesThenHorizon) {
  const Mat4 view = shots::look_at_perspective({0, 5, 0}, {0, 5, -100}, 1.2f, 1.0f);
  std::vector<CullBox> chunks;
  std::vector<std::uint64_t> keys{77};
  cull(chunks, view, keys);
  EXPECT_TRUE(keys.empty());
  const auto chunk_at = [&chunks](std::uint64_t key, Vec3 at, Vec3 hi) {
    CliffChunk c;
    c.at = at;
    c.box_max = hi;
    set_box(chunks, key, &c);
  };
  // Stored out of key order: the list keeps key order.
  chunk_at(4, {-5, 0, -400}, {10, 800, 10});  // ahead, tall
  chunk_at(1, {-5, 0, -400}, {10, 20, 10});   // ahead, low
  chunk_at(3, {-5, 0, -5}, {10, 20, 10});     // around the eye: straddles the near plane
  chunk_at(2, {-5, 0, 40}, {10, 20, 10});     // behind
  cull(chunks, view, keys);
  EXPECT_EQ(keys, (std::vector<std::uint64_t>{1, 3, 4}));
  horizon::Horizon h;
  h.ready = true;
  h.eye = {0, 5, 0};
  for (horizon::Row& row : h.rows) row.slopes.fill(0.2f);
  cull(chunks, view, keys, &h);
  EXPECT_EQ(keys, (std::vector<std::uint64_t>{3, 4}));
}

}  // namespace
}  // namespace ov_render::cliffs
