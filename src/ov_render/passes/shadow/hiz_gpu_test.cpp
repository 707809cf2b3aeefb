/*
 * Runs the pyramid and cull passes on a Lavapipe device and compares the texels, flags, arguments
 * and tallies they leave with values worked out on the CPU. Depth comes from two procedural
 * pictures, a hash for the pyramid test and a half wall for the cull tests, and the C++ side
 * recomputes the same pictures as input for the `min_pyramid` twin. A cull test builds
 * `CullFixture`, pushes draws into a set, uploads it against a source buffer and calls `run`
 * before it reads results back. The shader text and its C++ counterparts must therefore change
 * together.
 */
#include "ov_render/passes/shadow/hiz.hpp"

#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/testing/hiz_twin.hpp"
#include "ov_render/testing/model_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace ov_render::hiz::gpu_test {
namespace {

using ov_gpu::testing::Lavapipe;
using ::testing::IsEmpty;

// Depth pictures: `fs_hash` writes a hash of the pixel (exact in 32-bit float), `fs_wall` 0.01 (a wall 10 m
// away for the fixture's camera) on the left half and the far value 0 on the right.
constexpr std::string_view kDepthPicture = R"(
#ifdef OV_VERTEX
void main() {
  vec2 corner = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) out vec4 colour;
void main() {
  uvec2 p = uvec2(gl_FragCoord.xy);
#ifdef OV_ENTRY_fs_wall
  gl_FragDepth = p.x < 32u ? 0.01 : 0.0;
#else
  uint h = p.x * 73856093u ^ p.y * 19349663u;
  h ^= h >> 16; h *= 2246822507u; h ^= h >> 13;
  gl_FragDepth = float((h >> 8) & 0xFFFFu) / 65536.0;
#endif
  colour = vec4(0.0);
}
#endif
)";

// The CPU counterpart of `fs_hash`, step for step in wrapping 32-bit arithmetic. It keeps 16 bits
// of the hash and divides by a power of two, so the result is exact in a float and lies in 0 ..
// 65535/65536. That exactness lets the pyramid test compare texels with plain equality.
float hashed_depth(std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = (x * 73856093u) ^ (y * 19349663u);
  h ^= h >> 16;
  h *= 2246822507u;
  h ^= h >> 13;
  return static_cast<float>((h >> 8) & 0xFFFFu) / 65536.0f;
}

// A depth texture with the view that both the render pass writing it and `build` take.
struct DepthTarget {
  ov_gpu::Texture depth;
  ov_gpu::TextureView view;
};

// Fills a new depth texture with one of the two pictures and submits the work before returning.
// Only `fs_wall` has a branch of its own in the fragment shader; the other branch is the hash. The
// wall's edge is fixed at pixel 32, so it halves the picture only at a width of 64.
DepthTarget draw_depth(Lavapipe& gpu, std::uint32_t width, std::uint32_t height, const std::string& entry) {
  DepthTarget target;
  target.depth = gpu.device.create_texture(
      {.label = "depth", .size = {width, height, 1}, .format = ov_gpu::TextureFormat::Depth32Float,
       .usage = ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::TextureBinding});
  target.view = target.depth.create_view();
  // The fragment shader writes a colour and the pipeline declares one colour target, so the pass
  // needs an attachment of that format although nothing reads it.
  const ov_gpu::Texture colour = gpu.device.create_texture(
      {.label = "colour", .size = {width, height, 1}, .format = ov_gpu::TextureFormat::Rgba8Unorm,
       .usage = ov_gpu::TextureUsage::RenderAttachment});
  // The compare function Always stores each fragment's depth whatever the clear value is; with a
  // strict greater test, a hash of 0 would fail against the cleared 0.
  const ov_gpu::RenderPipeline pipeline = gpu.device.create_render_pipeline(
      {.label = "depth picture",
       .layout = gpu.device.create_pipeline_layout({"depth picture", {}}),
       .module = gpu.device.create_shader_module("depth picture", std::string(kDepthPicture)),
       .entry = entry,
       .depth_stencil = ov_gpu::DepthStencilState{.depth_compare = ov_gpu::CompareFunction::Always},
       .targets = {{.format = ov_gpu::TextureFormat::Rgba8Unorm}}});
  ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("depth picture");
  {
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {"depth picture",
         {{colour.create_view(), ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}},
         ov_gpu::RenderPassDepthStencilAttachment{target.view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, 0.0f}});
    pass.set_pipeline(pipeline);
    // Without a vertex buffer, indices 0, 1 and 2 give the clip positions (-1, -1), (3, -1) and
    // (-1, 3), one triangle that covers the whole target.
    pass.draw(3);
    pass.end();
  }
  gpu.queue.submit({encoder.finish()});
  return target;
}

// The texels of level `level` of the pyramid.
std::vector<float> read_level(Lavapipe& gpu, const HiZ& hiz, std::uint32_t level) {
  const auto [w, h] = level_dims(hiz.source_width, hiz.source_height, level);  // the part written
  // Rounds the row up to a multiple of 256 bytes: 19 texels take 76 bytes and occupy a row of 256.
  const std::uint32_t row = (w * 4 + 255) / 256 * 256;
  const ov_gpu::Buffer buffer = gpu.device.create_buffer(
      {"level", std::uint64_t{row} * h, ov_gpu::BufferUsage::CopyDst | ov_gpu::BufferUsage::CopySrc});
  ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("level");
  encoder.copy_texture_to_buffer({hiz.pyramid, level}, buffer, {0, row, h}, {w, h, 1});
  gpu.queue.submit({encoder.finish()});
  const std::vector<std::byte> bytes = ov_gpu::testing::read_buffer(gpu, buffer, std::uint64_t{row} * h);
  std::vector<float> texels(std::size_t{w} * h);
  // Copies row by row to drop the padding, so the result is tightly packed like the twin's texels.
  for (std::uint32_t y = 0; y < h; ++y) std::memcpy(&texels[std::size_t{y} * w], &bytes[std::size_t{y} * row], w * 4);
  return texels;
}

// Submits only after `record_pyramid` returns, because that call puts the level records on the
// queue and the dispatches read them.
void run_pyramid(Lavapipe& gpu, HiZ& hiz, std::uint32_t width, std::uint32_t height) {
  ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("hiz");
  record_pyramid(hiz, gpu.queue, encoder, nullptr, width, height);
  gpu.queue.submit({encoder.finish()});
}

// One `HiZ` is rebuilt for all the cases, so the test also covers replacing a pyramid by one of
// another size.
TEST(HiZPyramid, LevelsEqualTheMinimumReductionOfTheDepth) {
  Lavapipe gpu = Lavapipe::open();
  HiZ hiz = create(gpu.device);
  struct Case {
    std::uint32_t width, height, levels, dispatches;
  };
  // The level count is the bits of half the longer side, rounded up: 37 gives 19, five bits, and
  // 64 gives 32, six bits. The middle case rounds up on the way, 19 × 12, 10 × 6, 5 × 3, 3 × 2, 2
  // × 1, and so ends above a single texel.
  for (const Case& c : {Case{1, 1, 1, 1}, Case{37, 23, 5, 5}, Case{64, 64, 6, 6}}) {
    const DepthTarget target = draw_depth(gpu, c.width, c.height, "fs_hash");
    build(hiz, gpu.device, target.view, c.width, c.height);
    ASSERT_EQ(hiz.levels, c.levels);
    // Discards what was counted up to here, so that the next take holds the pyramid pass alone.
    timing::take_frame_counts();
    run_pyramid(gpu, hiz, c.width, c.height);
    const timing::FrameCounts counts = timing::take_frame_counts();
    EXPECT_EQ(counts.dispatches, c.dispatches) << c.width;  // 1 × 1: "cs_first" only
    // The records of all levels go out in a single write, however many levels there are.
    EXPECT_EQ(counts.queue_writes, 1u);
    EXPECT_EQ(hiz.levels_used, c.levels);

    std::vector<float> depth;
    // Rows outermost, the order in which `read_level` lays out its texels as well.
    for (std::uint32_t y = 0; y < c.height; ++y) {
      for (std::uint32_t x = 0; x < c.width; ++x) depth.push_back(hashed_depth(x, y));
    }
    const std::vector<ov_render::testing::TwinLevel> twin = ov_render::testing::min_pyramid(depth, c.width, c.height);
    // Stops the test on a mismatch, since the loop below indexes the twin by level.
    ASSERT_EQ(twin.size(), c.levels);
    for (std::uint32_t level = 0; level < c.levels; ++level) {
      // Equality without a tolerance holds because a minimum picks one of its inputs and never
      // computes a new value.
      EXPECT_EQ(read_level(gpu, hiz, level), twin[level].texels) << c.width << " x " << c.height << " level " << level;
    }
  }
  // One for each of the three builds.
  EXPECT_EQ(hiz.generation, 3u);
  EXPECT_THAT(gpu.errors(), IsEmpty());
  timing::take_frame_counts();
}

// A model instance row block translated to `at` (the rows' w), the last two vectors zero.
std::array<Vec4, 5> model_rows(Vec3 at) {
  return {Vec4{1, 0, 0, at[0]}, Vec4{0, 1, 0, at[1]}, Vec4{0, 0, 1, at[2]}, Vec4{}, Vec4{}};
}

// Reads `count` records from the start of the buffer by copying bytes, so `T` must be trivially
// copyable and have the layout the shader writes.
template <class T>
std::vector<T> read_records(Lavapipe& gpu, const ov_gpu::Buffer& buffer, std::size_t count) {
  const std::vector<std::byte> bytes = ov_gpu::testing::read_buffer(gpu, buffer, count * sizeof(T));
  std::vector<T> records(count);
  std::memcpy(records.data(), bytes.data(), bytes.size());
  return records;
}

// The shared scene of the cull tests: the wall picture, its camera and two empty cull sets.
// Members are initialised in declaration order and the later ones use `gpu`, so it must stay ahead
// of them.
struct CullFixture {
  // The counted commands are per thread: what a test recorded must not reach the next test's frame.
  ~CullFixture() { timing::take_frame_counts(); }
  Lavapipe gpu = Lavapipe::open();
  HiZ hiz = create(gpu.device);
  DepthTarget target = draw_depth(gpu, 64, 64, "fs_wall");
  Mat4 view_proj = ov_render::testing::camera({0, 0, 0}).view_proj;
  CullSet models = CullSet::create(gpu.device, kModelVectors);
  CullSet cards = CullSet::create(gpu.device, kCardVectors);

  // The pyramid has to exist before a test calls `upload`, because a set gets no bind group
  // without one.
  CullFixture() { build(hiz, gpu.device, target.view, 64, 64); }

  // Makes the instance buffer a cull set reads. The size is at least 16 bytes, while only the
  // `bytes` given are written.
  ov_gpu::Buffer source(const void* data, std::size_t bytes) {
    const ov_gpu::Buffer buffer = gpu.device.create_buffer(
        {"source", std::max<std::size_t>(bytes, 16),
         ov_gpu::BufferUsage::Storage | ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst});
    gpu.queue.write_buffer(buffer, 0, std::span(static_cast<const std::byte*>(data), bytes));
    return buffer;
  }

  // Runs one frame's GPU work on sets already uploaded. The pyramid comes first because it sets
  // the region and levels that `write_cull` passes on, and the cull shaders test against its
  // texels.
  void run() {
    ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("cull");
    record_pyramid(hiz, gpu.queue, encoder, nullptr, 64, 64);
    write_cull(hiz, gpu.queue, view_proj, models, cards);
    record_cull(hiz, encoder, nullptr, models, cards);
    gpu.queue.submit({encoder.finish()});
    // The tally's mapping completes in a device poll; waiting here means a copied readback has
    // reached state 2 when `run` returns.
    gpu.device.poll(ov_gpu::PollType::Wait);
  }

  // The wall picture reduced on the CPU; its values and the split at column 32 must match
  // `fs_wall`.
  std::vector<ov_render::testing::TwinLevel> twin() {
    std::vector<float> depth;
    for (std::uint32_t y = 0; y < 64; ++y) {
      for (std::uint32_t x = 0; x < 64; ++x) depth.push_back(x < 32 ? 0.01f : 0.0f);
    }
    return ov_render::testing::min_pyramid(depth, 64, 64);
  }
};

TEST(HiZCull, ModelInstancesAreKeptAsTheTwinSaysAndPackedFromTheDrawsFirstInstance) {
  CullFixture f;
  // Draw 1: 65 instances alternating behind the wall (left, 30 m) and in front of it (5 m). Draw 2: behind
  // the wall, behind the open right half, across the near plane, off screen. Draw 0 has none.
  std::vector<std::array<Vec4, 5>> instances;
  // Even indices lie behind the wall and odd ones before it, which makes 33 hidden and 32 kept.
  // Positions repeat every ten instances, so the later comparison has to cope with duplicates.
  for (int i = 0; i < 65; ++i) {
    const float x = -4.0f - 0.1f * static_cast<float>(i % 10);
    instances.push_back(model_rows(i % 2 == 0 ? Vec3{3.0f * x, 0, -30} : Vec3{x, 0, -5}));
  }
  for (const Vec3 at : {Vec3{-12, 1, -30}, Vec3{12, 1, -30}, Vec3{0, 0, 0.5f}, Vec3{200, 0, -30}}) {
    instances.push_back(model_rows(at));
  }
  const ov_gpu::Buffer source = f.source(instances.data(), instances.size() * 80);
  // A draw without instances adds no chunk, yet it keeps its argument record, so the next draw
  // still has index 1.
  f.models.push_draw(0, 0, {0, 0, 0, 1}, {36, 0, 0, 0, 0});
  // 65 instances make two chunks, 64 and 1, so two workgroups count into the same argument record.
  f.models.push_draw(0, 65, {0, 0, 0, 1}, {36, 0, 0, 0, 0});
  f.models.push_draw(65, 4, {0, 0, 0, 1}, {36, 0, 0, 0, 0});
  f.models.upload(f.gpu.device, f.gpu.queue, f.hiz, source, instances.size());
  ASSERT_TRUE(f.models.has_group);
  // 69 instances round up to the next power of two.
  EXPECT_EQ(f.models.instance_capacity, 128u);
  f.run();

  const hiz::CullRecord record = ov_render::testing::cull_record(f.view_proj, 64, 64, f.hiz.levels);
  const auto pyramid = f.twin();
  std::vector<std::uint32_t> expected_flags;
  for (const auto& rows : instances) {
    // The translation sits in the w of the first three rows. The twin gets the sphere's radius of
    // 1 widened to 1.05.
    const bool hidden = ov_render::testing::occluded(record, pyramid, {rows[0][3], rows[1][3], rows[2][3]}, 1.05f);
    expected_flags.push_back(hidden ? 0u : 1u);
  }
  // The four of draw 2: hidden, open side kept, near plane kept, off screen kept.
  EXPECT_EQ(std::vector<std::uint32_t>(expected_flags.begin() + 65, expected_flags.end()),
            (std::vector<std::uint32_t>{0, 1, 1, 1}));
  // Flags stand in source order, 1 for kept and 0 for hidden.
  EXPECT_EQ(read_records<std::uint32_t>(f.gpu, f.models.flags, instances.size()), expected_flags);

  const auto args = read_records<DrawArgs>(f.gpu, f.models.args_buffer, 3);
  EXPECT_EQ(args[0][1], 0u);
  const auto kept_in = [&](std::size_t first, std::size_t count) {
    return static_cast<std::uint32_t>(
        std::count(expected_flags.begin() + static_cast<std::ptrdiff_t>(first),
                   expected_flags.begin() + static_cast<std::ptrdiff_t>(first + count), 1u));
  };
  EXPECT_EQ(kept_in(0, 65), 32u);  // the odd ones, in front of the wall
  EXPECT_EQ(args[1][1], 32u);
  EXPECT_EQ(args[2][1], 3u);

  // The kept instances of each draw lie packed from its first instance, in any order.
  const auto packed = read_records<std::array<Vec4, 5>>(f.gpu, f.models.packed, instances.size());
  // Sorts the translations so that two ranges compare as multisets, whatever order the shader
  // packed them in.
  const auto translations = [](auto begin, auto end) {
    std::vector<std::array<float, 3>> found;
    for (auto it = begin; it != end; ++it) found.push_back({(*it)[0][3], (*it)[1][3], (*it)[2][3]});
    std::sort(found.begin(), found.end());
    return found;
  };
  std::vector<std::array<Vec4, 5>> kept;
  for (std::size_t i = 0; i < 65; ++i) {
    if (expected_flags[i] == 1u) kept.push_back(instances[i]);
  }
  // Only the first 32 of the draw's 65 slots are compared; the rest of its range holds no kept
  // instance.
  EXPECT_EQ(translations(packed.begin(), packed.begin() + 32), translations(kept.begin(), kept.end()));
  // Instance 65 is the hidden one of draw 2, so the kept ones are 66 to 68. They move down one
  // slot and start at the draw's first instance, 65.
  kept.assign(instances.begin() + 66, instances.end());
  EXPECT_EQ(translations(packed.begin() + 65, packed.begin() + 68), translations(kept.begin(), kept.end()));

  // Tally: 69 tested, 35 kept, 12 triangles each.
  const auto tally = read_records<std::uint32_t>(f.gpu, f.hiz.tally, 4);
  EXPECT_EQ(tally, (std::vector<std::uint32_t>{35 * 12, 69 * 12, 0, 0}));
  EXPECT_THAT(f.gpu.errors(), IsEmpty());
}

TEST(HiZCull, CardsUseTheirHeightRangeAndEmptyRecordsDrawNothing) {
  CullFixture f;
  // Three four-float vectors, 48 bytes, which must agree with `kCardVectors`.
  struct Card {
    Vec4 at, size, tint;
  };
  const std::vector<Card> records = {
      {{-12, -1, -30, 0.3f}, {1, 1, 0.5f, 1}, {1, 1, 1, 0}},  // behind the wall
      {{12, -1, -30, 0.3f}, {1, 1, 0.5f, 1}, {1, 1, 1, 0}},   // behind the open half
      {{-2, -1, -5, 0.0f}, {1, 1, 0.5f, 1}, {1, 1, 1, 0}},    // before the wall
  };
  const ov_gpu::Buffer source = f.source(records.data(), records.size() * sizeof(Card));
  f.cards.push_draw(0, 0, {}, {6, 0, 0, 0, 0});  // a record whose impostor is not baked
  // Radius 1, bottom 0 and top 2, so the middle of the height range is 1 above the card's
  // position.
  f.cards.push_draw(0, 3, {1, 0, 2, 0}, {6, 0, 0, 0, 0});
  f.cards.upload(f.gpu.device, f.gpu.queue, f.hiz, source, 3);
  f.run();

  const hiz::CullRecord record = ov_render::testing::cull_record(f.view_proj, 64, 64, f.hiz.levels);
  const auto pyramid = f.twin();
  std::vector<std::uint32_t> expected;
  for (const Card& card : records) {
    const Vec3 centre{card.at[0], card.at[1] + 1.0f * card.size[1], card.at[2]};
    // The sphere around a card spans its radius and half its height, both 1, with 0.1 added: about
    // 1.51.
    const float radius = std::sqrt(1.0f + 1.0f) + 0.1f;
    expected.push_back(ov_render::testing::occluded(record, pyramid, centre, radius) ? 0u : 1u);
  }
  EXPECT_EQ(expected, (std::vector<std::uint32_t>{0, 1, 1}));
  EXPECT_EQ(read_records<std::uint32_t>(f.gpu, f.cards.flags, 3), expected);
  const auto args = read_records<DrawArgs>(f.gpu, f.cards.args_buffer, 2);
  EXPECT_EQ(args[0], (DrawArgs{6, 0, 0, 0, 0}));
  // Two of the three cards are kept. The empty draw before it shares first instance 0 and must not
  // disturb this count.
  EXPECT_EQ(args[1], (DrawArgs{6, 2, 0, 0, 0}));
  EXPECT_THAT(f.gpu.errors(), IsEmpty());
}

TEST(HiZCull, AMeasuredTallyTurnsCullingOnAndBusyReadbacksCopyNothing) {
  CullFixture f;
  // One instance behind the wall whose mesh claims a million triangles.
  const auto rows = model_rows({-12, 0, -30});
  const ov_gpu::Buffer source = f.source(rows.data(), 80);
  // 3000000 indices are 1000000 triangles. The instance is hidden, so none are kept and the
  // occluded count passes the 500000 that turns culling on.
  f.models.push_draw(0, 1, {0, 0, 0, 1}, {3000000, 0, 0, 0, 0});
  f.models.upload(f.gpu.device, f.gpu.queue, f.hiz, source, 1);
  f.run();
  EXPECT_EQ(f.hiz.readbacks[0].state->load(), 2u);  // mapped once the frame finished
  EXPECT_EQ(f.hiz.readbacks[1].state->load(), 0u);
  EXPECT_EQ(decide_cull(f.hiz, true), (CullDecision{.run = true, .use_culled = true}));
  EXPECT_EQ(f.hiz.gate.occluded, 1000000u);
  EXPECT_EQ(f.hiz.readbacks[0].state->load(), 0u);

  // Marks every slot as waiting without a real mapping, so no poll will move the states and
  // `record_cull` finds none free.
  for (TallyReadback& readback : f.hiz.readbacks) readback.state->store(1);
  f.run();
  for (const TallyReadback& readback : f.hiz.readbacks) EXPECT_EQ(readback.state->load(), 1u);
  EXPECT_TRUE(f.hiz.gate.worthwhile);  // nothing read: the gate keeps its value
  // Only state 2 is read, so the waiting slots leave the gate as the earlier tally set it.
  EXPECT_EQ(decide_cull(f.hiz, true), (CullDecision{.run = true, .use_culled = true}));
  EXPECT_THAT(f.gpu.errors(), IsEmpty());
}

// Compares the address of the group's implementation object to tell a kept group from a new one.
TEST(HiZCull, TheBindGroupIsRebuiltOnlyWhenSourcePyramidOrBuffersChange) {
  CullFixture f;
  const auto rows = model_rows({0, 0, -5});
  const ov_gpu::Buffer source = f.source(rows.data(), 80);
  f.models.push_draw(0, 1, {0, 0, 0, 1}, {36, 0, 0, 0, 0});
  f.models.upload(f.gpu.device, f.gpu.queue, f.hiz, source, 1);
  const void* first = f.models.group.impl().get();
  // Same source, generation and capacities: the group must survive.
  f.models.upload(f.gpu.device, f.gpu.queue, f.hiz, source, 1);
  EXPECT_EQ(f.models.group.impl().get(), first);
  // The depth view and size are unchanged, but each build raises the generation, and that alone
  // must replace the group.
  build(f.hiz, f.gpu.device, f.target.view, 64, 64);
  f.models.upload(f.gpu.device, f.gpu.queue, f.hiz, source, 1);
  const void* second = f.models.group.impl().get();
  EXPECT_NE(second, first);
  f.models.upload(f.gpu.device, f.gpu.queue, f.hiz, source, 3);  // "cull packed" grows
  EXPECT_NE(f.models.group.impl().get(), second);
  // Three instances grow the capacity from 1 to 4, each of 5 vectors of 16 bytes: 320 bytes.
  EXPECT_EQ(f.models.packed.size(), 4u * 5 * 16);
  EXPECT_THAT(f.gpu.errors(), IsEmpty());
}

}  // namespace
}  // namespace ov_render::hiz::gpu_test
