/*
 * Drives the GPU layer end to end on a device opened through `testing::Lavapipe` and compares the
 * results with values worked out by hand. The drawing, compute and timestamp tests share one path:
 * create resources, record a pass, submit, then read a buffer back and check its bytes. Passes sit
 * in inner scopes because their destructor ends them, and the encoder drops commands recorded
 * while a pass is open. The remaining tests look at write order, mapping, object lifetime, misuse
 * and device loss, partly through the errors and losses that the `Lavapipe` object collects. Each
 * test opens its own device, so errors and object counts do not carry over from one test to
 * another.
 */
#include "ov_gpu/command.hpp"

#include "ov_gpu/testing/lavapipe.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <span>

namespace ov_gpu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

std::vector<std::byte> read_back(testing::Lavapipe& gpu, const Buffer& source, std::uint64_t size) {
  return testing::read_buffer(gpu, source, size);
}

// `index` counts 32-bit words, so word 1 starts at byte 4. The copy through memcpy avoids reading
// a `uint32_t` through a pointer to bytes. The bounds are the caller's concern: `bytes` must hold
// at least `index * 4 + 4` bytes.
std::uint32_t word(const std::vector<std::byte>& bytes, std::size_t index) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + index * 4, 4);
  return v;
}

// Keeps the host's byte order, which is also what `word` reads back. The length is four bytes per
// word, so three words make 12 bytes; the misuse case that writes past the end counts on that
// size.
std::vector<std::byte> bytes_of(std::initializer_list<std::uint32_t> words) {
  std::vector<std::byte> out(words.size() * 4);
  std::memcpy(out.data(), std::data(words), out.size());
  return out;
}

// The triangle covers the left half of the target, apex at the top: in WebGPU's clip space y points up.
constexpr std::string_view kTriangle = R"(
#ifdef OV_VERTEX
void main() {
  const vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(0.0, -1.0), vec2(-1.0, 1.0));
  gl_Position = vec4(corners[gl_VertexIndex], 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) out vec4 colour;
void main() { colour = vec4(0.5, 1.0, 0.0, 1.0); }
#endif
)";

// Covers three conversions at once: clip space to rows (y up), linear colour to sRGB bytes, and
// texture to buffer layout. With y up the corners land at pixel positions (0, 64), (32, 64) and
// (0, 0); with y down the apex would be at the bottom and the checks on rows 1 and 63 would fail.
TEST(RenderPass, TriangleIntoSrgbTargetIsReadBackPerPixelWithYUp) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  Texture target = gpu.device.create_texture({"target", {64, 64, 1}, 1, 1, TextureFormat::Rgba8UnormSrgb,
                                              TextureUsage::RenderAttachment | TextureUsage::CopySrc});
  PipelineLayout layout = gpu.device.create_pipeline_layout({"empty", {}});
  RenderPipeline pipeline = gpu.device.create_render_pipeline(
      {.label = "triangle",
       .layout = layout,
       .module = gpu.device.create_shader_module("triangle", std::string(kTriangle)),
       .targets = {{TextureFormat::Rgba8UnormSrgb}}});
  // A row of 64 texels at 4 bytes each is exactly 256 bytes, the row pitch given to the copy
  // below, so the rows have no padding between them and 64 rows fill the buffer.
  Buffer pixels = gpu.device.create_buffer({"pixels", 256 * 64, BufferUsage::CopySrc | BufferUsage::CopyDst});
  CommandEncoder encoder = gpu.device.create_command_encoder("draw");
  {
    RenderPass pass = encoder.begin_render_pass(
        {.label = "triangle", .color_attachments = {{target.create_view(), LoadOp::Clear, StoreOp::Store, {0, 0, 1, 1}}}});
    pass.set_pipeline(pipeline);
    pass.draw(3);
  }
  encoder.copy_texture_to_buffer({target}, pixels, {0, 256, 0}, {64, 64, 1});
  gpu.queue.submit({encoder.finish()});
  const std::vector<std::byte> bytes = read_back(gpu, pixels, 256 * 64);
  // Stops the test here if the read came back short, since the lambda below indexes the vector
  // without a bounds check.
  ASSERT_THAT(bytes, SizeIs(256 * 64));
  // sRGB encoding of 0.5 is 188 (±1 across drivers); 1 and 0 stay.
  auto pixel = [&](int x, int y) {
    // Rows are 256 bytes apart and texels 4 bytes: pixel (31, 63) starts at 63 * 256 + 31 * 4 =
    // 16252.
    const std::size_t at = y * 256 + x * 4;
    return std::array<int, 4>{int(bytes[at]), int(bytes[at + 1]), int(bytes[at + 2]), int(bytes[at + 3])};
  };
  auto is_triangle = [](std::array<int, 4> p) { return std::abs(p[0] - 188) <= 1 && p[1] == 255 && p[2] == 0; };
  // Row 0 is the top: near the apex only the left edge is covered; the bottom row up to the middle.
  EXPECT_TRUE(is_triangle(pixel(0, 1)));
  // Pixel centres decide coverage. In row 1 the centre is at y = 1.5 and the hypotenuse at x =
  // 0.75, so pixel 0 (centre 0.5) is inside and pixel 2 (centre 2.5) is outside. In row 63 the
  // hypotenuse is at 63.5 / 2 = 31.75, which puts pixel 31 (31.5) inside and pixel 32 (32.5)
  // outside.
  EXPECT_FALSE(is_triangle(pixel(2, 1)));
  EXPECT_TRUE(is_triangle(pixel(0, 63)));
  EXPECT_TRUE(is_triangle(pixel(31, 63)));
  EXPECT_FALSE(is_triangle(pixel(32, 63)));
  // The untouched corner holds the clear colour. Its channels are only 0 and 1, which sRGB
  // encoding leaves alone, so the comparison can be exact where the triangle's red needs a
  // tolerance.
  EXPECT_THAT(pixel(63, 0), ElementsAre(0, 0, 255, 255));
  // The hypotenuse runs from (0, 0) to (32, 64): pixel centres left of it are covered.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The edge crosses a row's centre line at a quarter or three quarters of a pixel (0.25 for y
      // = 0, 0.75 for y = 1), while pixel centres lie at a half. No centre therefore falls within
      // the 0.01 margin, and every pixel of the target is checked by one of the two branches.
      const double edge = (y + 0.5) / 2.0;  // x of the hypotenuse at this row's centre
      if (x + 0.5 < edge - 0.01) {
        EXPECT_TRUE(is_triangle(pixel(x, y))) << x << ", " << y;
      } else if (x + 0.5 > edge + 0.01) {
        EXPECT_FALSE(is_triangle(pixel(x, y))) << x << ", " << y;
      }
    }
  }
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// The left triangle takes its colour from one uniform; the right one, the mirror image, adds two.
constexpr std::string_view kOneColour = R"(
#ifdef OV_VERTEX
void main() {
  const vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(0.0, -1.0), vec2(-1.0, 1.0));
  gl_Position = vec4(corners[gl_VertexIndex], 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(set = 0, binding = 0) uniform A { vec4 a; };
layout(location = 0) out vec4 colour;
void main() { colour = a; }
#endif
)";
// Binding 1 exists only here, which is what makes this shader's group layout differ from the one
// above. Mirroring x also reverses the winding of the triangle, so both halves appear only if the
// pipelines' default state culls neither face.
constexpr std::string_view kTwoColours = R"(
#ifdef OV_VERTEX
void main() {
  const vec2 corners[3] = vec2[](vec2(1.0, -1.0), vec2(0.0, -1.0), vec2(1.0, 1.0));
  gl_Position = vec4(corners[gl_VertexIndex], 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(set = 0, binding = 0) uniform A { vec4 a; };
layout(set = 0, binding = 1) uniform B { vec4 b; };
layout(location = 0) out vec4 colour;
void main() { colour = a + b; }
#endif
)";

// A group set while another pipeline is current, for the pipeline set next, whose layout of that group is
// not the current one's: it is bound with the layout of the pipeline that draws with it.
TEST(RenderPass, AGroupSetBeforeItsPipelineIsBoundWithThatPipelinesLayout) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  Texture target = gpu.device.create_texture({"target", {64, 64, 1}, 1, 1, TextureFormat::Rgba8Unorm,
                                              TextureUsage::RenderAttachment | TextureUsage::CopySrc});
  // 16 bytes hold the one vec4 of each uniform block. CopyDst is there for `write_buffer`, which
  // refuses a buffer without it.
  const auto uniform = [&](const char* label, std::array<float, 4> value) {
    Buffer b = gpu.device.create_buffer({label, 16, BufferUsage::Uniform | BufferUsage::CopyDst});
    gpu.queue.write_buffer(b, 0, std::as_bytes(std::span(value)));
    return b;
  };
  const auto entry = [](std::uint32_t binding) {
    return BindGroupLayoutEntry{.binding = binding, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer};
  };
  // The two layouts differ in their number of bindings, so pipeline layouts built from them are
  // not compatible for set 0 in Vulkan. With equal layouts the test would pass whichever
  // pipeline's layout was used to bind.
  BindGroupLayout one = gpu.device.create_bind_group_layout({"one", {entry(0)}});
  BindGroupLayout two = gpu.device.create_bind_group_layout({"two", {entry(0), entry(1)}});
  const Buffer red = uniform("red", {1, 0, 0, 1});
  // Alpha is 0 so that the sum in the second shader stays in range: (1, 0, 0, 1) + (0, 0, 1, 0) =
  // (1, 0, 1, 1), which is opaque magenta.
  const Buffer blue = uniform("blue", {0, 0, 1, 0});
  BindGroup red_group = gpu.device.create_bind_group({"red", one, {{.binding = 0, .buffer = red}}});
  BindGroup magenta_group =
      gpu.device.create_bind_group({"magenta", two, {{.binding = 0, .buffer = red}, {.binding = 1, .buffer = blue}}});
  // `group` becomes set 0 of the pipeline's own layout, so it has to match the bindings that
  // `text` declares.
  const auto pipeline = [&](const char* label, BindGroupLayout group, std::string_view text) {
    return gpu.device.create_render_pipeline({.label = label,
                                              .layout = gpu.device.create_pipeline_layout({label, {group}}),
                                              .module = gpu.device.create_shader_module(label, std::string(text)),
                                              .targets = {{TextureFormat::Rgba8Unorm}}});
  };
  RenderPipeline left = pipeline("left", one, kOneColour);
  RenderPipeline right = pipeline("right", two, kTwoColours);
  Buffer pixels = gpu.device.create_buffer({"pixels", 256 * 64, BufferUsage::CopySrc | BufferUsage::CopyDst});
  CommandEncoder encoder = gpu.device.create_command_encoder("draw");
  {
    RenderPass pass = encoder.begin_render_pass(
        {.label = "two", .color_attachments = {{target.create_view(), LoadOp::Clear, StoreOp::Store, {0, 0, 0, 1}}}});
    pass.set_pipeline(left);
    pass.set_bind_group(0, red_group);
    pass.draw(3);
    // The current pipeline is still `left`, whose set 0 has no binding 1. Binding right away with
    // the current layout would be invalid in Vulkan, so the group has to wait until the draw, when
    // `right` is known to be the pipeline that uses it. Swapping this line with the next would
    // remove the case under test.
    pass.set_bind_group(0, magenta_group);
    pass.set_pipeline(right);
    pass.draw(3);
  }
  encoder.copy_texture_to_buffer({target}, pixels, {0, 256, 0}, {64, 64, 1});
  gpu.queue.submit({encoder.finish()});
  const std::vector<std::byte> bytes = read_back(gpu, pixels, 256 * 64);
  ASSERT_THAT(bytes, SizeIs(256 * 64));
  const auto pixel = [&](int x, int y) {
    const std::size_t at = y * 256 + x * 4;
    return std::array<int, 4>{int(bytes[at]), int(bytes[at + 1]), int(bytes[at + 2]), int(bytes[at + 3])};
  };
  // In row 60 the left triangle ends at x = 60.5 / 2 = 30.25 and its mirror image begins at 64 -
  // 30.25 = 33.75, so pixels 2 and 61 lie well inside them. In row 2 the triangles reach only to
  // 1.25 and from 62.75, so pixel 32 keeps the clear colour.
  EXPECT_THAT(pixel(2, 60), ElementsAre(255, 0, 0, 255));
  EXPECT_THAT(pixel(61, 60), ElementsAre(255, 0, 255, 255));
  EXPECT_THAT(pixel(32, 2), ElementsAre(0, 0, 0, 255));
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// Invocations run concurrently, so plain additions could lose counts; the atomics make the totals
// exact. In std430 `count` is at byte 0 and `largest` at byte 4, words 0 and 1 of the buffer read
// back.
constexpr std::string_view kCount = R"(
layout(local_size_x = 64) in;
layout(std430, set = 0, binding = 0) buffer Counter { uint count; uint largest; };
void main() {
  atomicAdd(count, 1u);
  atomicMax(largest, gl_GlobalInvocationID.x);
}
)";

TEST(ComputePass, AtomicsFrom16384InvocationsAllLand) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  // Nothing writes this buffer before the first dispatch, so the exact totals below also require a
  // new buffer to read as zeros.
  Buffer counter = gpu.device.create_buffer({"counter", 256, BufferUsage::Storage | BufferUsage::CopySrc});
  BindGroupLayout group_layout = gpu.device.create_bind_group_layout(
      {"counter", {{.binding = 0, .visibility = ShaderStage::Compute, .type = BindingType::StorageBuffer}}});
  BindGroup group = gpu.device.create_bind_group({"counter", group_layout, {{.binding = 0, .buffer = counter}}});
  ComputePipeline pipeline = gpu.device.create_compute_pipeline(
      {"count", gpu.device.create_pipeline_layout({"count", {group_layout}}),
       gpu.device.create_shader_module("count", std::string(kCount))});
  CommandEncoder encoder = gpu.device.create_command_encoder("count");
  {
    ComputePass pass = encoder.begin_compute_pass({"count"});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    // The arguments count workgroups, not invocations: 128 groups of 64 make 8192 invocations, all
    // along x because y and z default to 1.
    pass.dispatch_workgroups(128);
    pass.dispatch_workgroups(128);  // a second dispatch after a barrier between the two
  }
  gpu.queue.submit({encoder.finish()});
  const std::vector<std::byte> bytes = read_back(gpu, counter, 8);
  ASSERT_THAT(bytes, SizeIs(8));
  // Two dispatches of 8192 invocations add up to 16384. Global ids start again at 0 in each
  // dispatch, so the largest id is 8191 and not 16383.
  EXPECT_EQ(word(bytes, 0), 16384u);
  EXPECT_EQ(word(bytes, 1), 8191u);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(QuerySet, TimestampsRiseAndUnwrittenQueriesReadZero) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  // A failed check ends the test before any query is recorded: without these features the calls
  // below would be errors, not measurements.
  ASSERT_TRUE(has(gpu.device.features(), Features::TimestampQuery | Features::TimestampQueryInsidePasses));
  QuerySet queries = gpu.device.create_query_set({"timer", QueryType::Timestamp, 8});
  Texture target = gpu.device.create_texture(
      {"target", {16, 16, 1}, 1, 1, TextureFormat::Rgba8Unorm, TextureUsage::RenderAttachment});
  Buffer resolved = gpu.device.create_buffer({"resolved", 256, BufferUsage::QueryResolve | BufferUsage::CopySrc});
  // The second round writes the same queries again. Vulkan requires a query to be reset before it
  // is written anew, so this round fails if the reset happens only for a fresh query set.
  for (int frame = 0; frame < 2; ++frame) {
    CommandEncoder encoder = gpu.device.create_command_encoder("timed");
    {
      // Indices 0 and 2 are the pass's start and end; the write inside the pass takes index 1.
      // Index order is thus time order, which the comparisons below rely on.
      RenderPass pass = encoder.begin_render_pass({.label = "timed",
                                                   .color_attachments = {{target.create_view()}},
                                                   .timestamp_writes = PassTimestampWrites{queries, 0, 2}});
      pass.write_timestamp(queries, 1);
    }
    // All eight queries are resolved, though only three are written. Each takes 8 bytes, hence the
    // 64 bytes read back.
    encoder.resolve_query_set(queries, 0, 8, resolved, 0);
    gpu.queue.submit({encoder.finish()});
    const std::vector<std::byte> bytes = read_back(gpu, resolved, 64);
    ASSERT_THAT(bytes, SizeIs(64));
    std::array<std::uint64_t, 8> ticks{};
    std::memcpy(ticks.data(), bytes.data(), 64);
    EXPECT_GT(ticks[0], 0u);
    // Equality is allowed because two timestamps can fall within the same tick. The check against
    // 0 above is strict, since 0 is also what an unwritten query gives.
    EXPECT_LE(ticks[0], ticks[1]);
    EXPECT_LE(ticks[1], ticks[2]);
    for (int i = 3; i < 8; ++i) EXPECT_EQ(ticks[i], 0u) << i;
  }
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(Queue, WritesLandInSubmissionOrder) {
  // `first_copy` and `final_value` are kept apart because they can differ: in the first case the
  // copy holds 1 while the buffer ends with 2.
  struct Case {
    const char* name;
    // Runs writes and submissions; the buffer's first word is then read.
    std::function<void(testing::Lavapipe&, const Buffer&, const Buffer&)> run;
    std::uint32_t first_copy;   // the word the copy of the first submission saw
    std::uint32_t final_value;  // the buffer's word at the end
  };
  const std::vector<Case> cases = {
      {"write, submit, write: the submission sees the first write",
       [](testing::Lavapipe& gpu, const Buffer& b, const Buffer& copy) {
         gpu.queue.write_buffer(b, 0, bytes_of({1}));
         CommandEncoder e = gpu.device.create_command_encoder("copy");
         e.copy_buffer_to_buffer(b, 0, copy, 0, 4);
         gpu.queue.submit({e.finish()});
         // This write comes after the submission in call order and must not overtake it. If both
         // writes were carried out ahead of the copy, `copy` would hold 2 instead of 1.
         gpu.queue.write_buffer(b, 0, bytes_of({2}));
         gpu.queue.submit({});
       },
       1, 2},
      {"two writes, one submit: the later one wins",
       [](testing::Lavapipe& gpu, const Buffer& b, const Buffer& copy) {
         gpu.queue.write_buffer(b, 0, bytes_of({3}));
         // Both writes go to the same word before any submission, so their order alone decides the
         // result. Were they swapped or left unordered, the copy could see 3.
         gpu.queue.write_buffer(b, 0, bytes_of({4}));
         CommandEncoder e = gpu.device.create_command_encoder("copy");
         e.copy_buffer_to_buffer(b, 0, copy, 0, 4);
         gpu.queue.submit({e.finish()});
       },
       4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new device for each case, so that writes still pending or errors from one case cannot show
    // up in the next.
    testing::Lavapipe gpu = testing::Lavapipe::open();
    Buffer b = gpu.device.create_buffer({"b", 256, BufferUsage::CopyDst | BufferUsage::CopySrc});
    Buffer copy = gpu.device.create_buffer({"copy", 256, BufferUsage::CopyDst | BufferUsage::CopySrc});
    c.run(gpu, b, copy);
    EXPECT_EQ(word(read_back(gpu, copy, 4), 0), c.first_copy);
    EXPECT_EQ(word(read_back(gpu, b, 4), 0), c.final_value);
    EXPECT_THAT(gpu.errors(), IsEmpty());
  }
}

TEST(Buffer, MapWaitsForTheSubmissionThatWritesIt) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  Buffer source = gpu.device.create_buffer({"source", 256, BufferUsage::CopyDst | BufferUsage::CopySrc});
  Buffer readback = gpu.device.create_buffer({"readback", 256, BufferUsage::MapRead | BufferUsage::CopyDst});
  gpu.queue.write_buffer(source, 0, bytes_of({7}));
  CommandEncoder e = gpu.device.create_command_encoder("copy");
  e.copy_buffer_to_buffer(source, 0, readback, 0, 4);
  gpu.queue.submit({e.finish()});
  // The callback captures this by reference, so the variable has to outlive the callback; it does,
  // because the waiting poll below runs the callback inside this scope.
  bool called = false;
  readback.map_async(MapMode::Read, 0, 256, [&](MapStatus) { called = true; });
  EXPECT_FALSE(called);  // never inside the call
  EXPECT_THAT(readback.mapped_range(0, 4), IsEmpty());  // not mapped before the callback
  // The early `mapped_range` call is the one misuse in this test: it returns an empty span and
  // also reports an error. The pending map request itself is unaffected and still completes below.
  EXPECT_THAT(gpu.errors(), SizeIs(1));
  gpu.device.poll(PollType::Wait);
  // Has to hold before the memcpy: without a completed mapping the span is empty and its data must
  // not be read. The value 7 then shows that the write, the copy and the mapping took effect in
  // that order.
  ASSERT_TRUE(called);
  std::uint32_t v = 0;
  std::memcpy(&v, readback.mapped_range(0, 4).data(), 4);
  EXPECT_EQ(v, 7u);
}

TEST(Device, ObjectsDroppedInFlightAreFreedAfterTheirSubmission) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  // The count is taken after opening the device, so that whatever opening it created cancels out
  // in the comparisons.
  const std::int64_t before = gpu.device.live_objects();
  {
    Buffer a = gpu.device.create_buffer({"a", 1 << 20, BufferUsage::CopySrc});
    Buffer b = gpu.device.create_buffer({"b", 1 << 20, BufferUsage::CopyDst});
    CommandEncoder e = gpu.device.create_command_encoder("copy");
    e.copy_buffer_to_buffer(a, 0, b, 0, 1 << 20);
    gpu.queue.submit({e.finish()});
  }
  // The submission holds both buffers until a poll sees it finished.
  EXPECT_EQ(gpu.device.live_objects(), before + 2);
  EXPECT_TRUE(gpu.device.poll(PollType::Wait));
  EXPECT_EQ(gpu.device.live_objects(), before);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// In each case exactly one object or pass carries the text "the label", the one the error must
// name; the others have different labels. A new case should break a single rule, as a second error
// fails the size check even when the first is right.
TEST(Device, EachMisuseIsOneErrorNamingTheLabelAndIsDropped) {
  struct Case {
    const char* name;
    std::function<void(testing::Lavapipe&)> misuse;
  };
  const std::vector<Case> cases = {
      {"write past the end",
       [](testing::Lavapipe& g) {
         Buffer b = g.device.create_buffer({"the label", 16, BufferUsage::CopyDst});
         // Three words are 12 bytes, so the write would end at 8 + 12 = 20 in a buffer of 16.
         g.queue.write_buffer(b, 8, bytes_of({1, 2, 3}));
       }},
      {"write without copy-destination usage",
       [](testing::Lavapipe& g) {
         Buffer b = g.device.create_buffer({"the label", 16, BufferUsage::Uniform});
         g.queue.write_buffer(b, 0, bytes_of({1}));
       }},
      {"copy without copy-source usage",
       [](testing::Lavapipe& g) {
         Buffer a = g.device.create_buffer({"the label", 16, BufferUsage::CopyDst});
         Buffer b = g.device.create_buffer({"other", 16, BufferUsage::CopyDst});
         CommandEncoder e = g.device.create_command_encoder("enc");
         // Only the source breaks a rule; the destination's usage and the sizes are valid. The
         // encoder is still finished and submitted afterwards, to show that a dropped command does
         // not cause a second error there.
         e.copy_buffer_to_buffer(a, 0, b, 0, 16);
         g.queue.submit({e.finish()});
       }},
      {"bind group over a buffer without storage usage",
       [](testing::Lavapipe& g) {
         Buffer b = g.device.create_buffer({"the label", 256, BufferUsage::Uniform});
         BindGroupLayout l = g.device.create_bind_group_layout(
             {"l", {{.binding = 0, .visibility = ShaderStage::Compute, .type = BindingType::StorageBuffer}}});
         g.device.create_bind_group({"group", l, {{.binding = 0, .buffer = b}}});
       }},
      {"texture view past the mips",
       [](testing::Lavapipe& g) {
         Texture t = g.device.create_texture(
             {"the label", {8, 8, 1}, 1, 1, TextureFormat::Rgba8Unorm, TextureUsage::TextureBinding});
         // The texture has a single mip level, level 0, so a view that starts at level 1 has
         // nothing to show.
         t.create_view({.base_mip_level = 1, .mip_level_count = 1});
       }},
      {"texture write past the edge",
       [](testing::Lavapipe& g) {
         Texture t = g.device.create_texture(
             {"the label", {4, 4, 1}, 1, 1, TextureFormat::Rgba8Unorm, TextureUsage::CopyDst});
         // Large enough on purpose: four rows at a pitch of 256 need 3 * 256 + 16 = 784 bytes and
         // this holds 2048. What is refused is the position, since 4 texels starting at 2 reach 6
         // on an edge of 4.
         std::vector<std::byte> data(256 * 8);
         g.queue.write_texture({t, 0, 2, 0}, data, {0, 256, 0}, {4, 4, 1});
       }},
      {"sampled view of a render-only texture",
       [](testing::Lavapipe& g) {
         Texture t = g.device.create_texture(
             {"the label", {4, 4, 1}, 1, 1, TextureFormat::Rgba8Unorm, TextureUsage::RenderAttachment});
         BindGroupLayout l = g.device.create_bind_group_layout(
             {"l", {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture}}});
         // The view can be created; the missing TextureBinding usage matters only when the group
         // uses it as a sampled texture. The error is expected to name the texture, not the group
         // or the layout.
         g.device.create_bind_group({"group", l, {{.binding = 0, .view = t.create_view()}}});
       }},
      {"draw without a pipeline",
       [](testing::Lavapipe& g) {
         Texture t = g.device.create_texture(
             {"target", {4, 4, 1}, 1, 1, TextureFormat::Rgba8Unorm, TextureUsage::RenderAttachment});
         CommandEncoder e = g.device.create_command_encoder("enc");
         {
           RenderPass p = e.begin_render_pass({.label = "the label", .color_attachments = {{t.create_view()}}});
           // No resource is at fault here, so the pass carries the expected label and the target
           // has another one.
           p.draw(3);
         }
         g.queue.submit({e.finish()});
       }},
      {"a texture sampled while it is the pass's target",
       [](testing::Lavapipe& g) {
         Texture t = g.device.create_texture({"the label", {4, 4, 1}, 1, 1, TextureFormat::Rgba8Unorm,
                                              TextureUsage::RenderAttachment | TextureUsage::TextureBinding});
         BindGroupLayout l = g.device.create_bind_group_layout(
             {"l", {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture}}});
         BindGroup group = g.device.create_bind_group({"group", l, {{.binding = 0, .view = t.create_view()}}});
         CommandEncoder e = g.device.create_command_encoder("enc");
         {
           RenderPass p = e.begin_render_pass({.label = "pass", .color_attachments = {{t.create_view()}}});
           // There is no draw: setting the group is enough to make the texture both target and
           // sampled in one pass. With `depth_read_only` a depth attachment may be shared this
           // way, but a colour target may not.
           p.set_bind_group(0, group);
         }
         g.queue.submit({e.finish()});
       }},
      {"resolve past the query set",
       [](testing::Lavapipe& g) {
         QuerySet q = g.device.create_query_set({"the label", QueryType::Timestamp, 4});
         Buffer b = g.device.create_buffer({"resolve", 256, BufferUsage::QueryResolve});
         CommandEncoder e = g.device.create_command_encoder("enc");
         // Queries 2 to 5 are asked for and the set ends at 3. The destination is not the problem,
         // as four results take 32 of its 256 bytes.
         e.resolve_query_set(q, 2, 4, b, 0);
         g.queue.submit({e.finish()});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::Lavapipe gpu = testing::Lavapipe::open();
    c.misuse(gpu);
    // Waits for whatever the case submitted, so that an error reported only on completion is
    // counted too.
    gpu.device.poll(PollType::Wait);
    const std::vector<std::string> errors = gpu.errors();
    // An exact count catches both a misuse that passes silently and one that is reported twice,
    // and it guards the index on the next line.
    ASSERT_THAT(errors, SizeIs(1));
    EXPECT_THAT(errors[0], HasSubstr("the label"));
    // A misuse must stay an error on the device and not end it.
    EXPECT_THAT(gpu.losses(), IsEmpty());
  }
}

// The loader's lookup, except that the device's vkQueueSubmit reports a lost device.
VkResult VKAPI_CALL lost_submit(VkQueue, std::uint32_t, const VkSubmitInfo*, VkFence) { return VK_ERROR_DEVICE_LOST; }
// Filled in by `losing_lookup` and null until then. It is a global because Vulkan's lookup
// functions take no user pointer through which the real function could be passed.
PFN_vkGetDeviceProcAddr real_device_lookup = nullptr;
// Forwards every other name, so the device works normally up to its first submission. It calls
// through `real_device_lookup`, which `losing_lookup` sets before it hands out this function.
PFN_vkVoidFunction VKAPI_CALL device_lookup(VkDevice device, const char* name) {
  if (std::strcmp(name, "vkQueueSubmit") == 0) return reinterpret_cast<PFN_vkVoidFunction>(&lost_submit);
  return real_device_lookup(device, name);
}
// Hooks in at the instance level: the only name it answers differently is `vkGetDeviceProcAddr`,
// for which it returns `device_lookup`. A `vkQueueSubmit` looked up directly through the instance
// would be the real one, so the loss appears only to code that resolves device functions through
// the device.
PFN_vkVoidFunction VKAPI_CALL losing_lookup(VkInstance instance, const char* name) {
  if (std::strcmp(name, "vkGetDeviceProcAddr") == 0) {
    real_device_lookup =
        reinterpret_cast<PFN_vkGetDeviceProcAddr>(testing::loader_lookup()(instance, "vkGetDeviceProcAddr"));
    return reinterpret_cast<PFN_vkVoidFunction>(&device_lookup);
  }
  return testing::loader_lookup()(instance, name);
}

TEST(Device, ALostDeviceCallsTheHandlerOnceWithUnknown) {
  testing::Lavapipe gpu = testing::Lavapipe::open(&losing_lookup);
  Buffer b = gpu.device.create_buffer({"b", 256, BufferUsage::CopyDst});
  gpu.queue.write_buffer(b, 0, bytes_of({1}));
  gpu.queue.submit({});
  // This write and the submission after it run against a device that is already lost. They check
  // that the loss is not reported a second time.
  gpu.queue.write_buffer(b, 0, bytes_of({2}));  // dropped: the device has ended
  gpu.queue.submit({});
  gpu.device.poll(PollType::Wait);
  const auto losses = gpu.losses();
  ASSERT_THAT(losses, SizeIs(1));
  EXPECT_EQ(reason_name(losses[0].first), "Unknown");
  EXPECT_THAT(losses[0].second, HasSubstr("VK_ERROR_DEVICE_LOST"));
  // Work dropped because the device is gone does not count as misuse, so the error list stays
  // empty and the loss arrives only through the handler.
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(Device, DestroyCallsTheHandlerWithDestroyedOnce) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  gpu.device.destroy();
  // The repeated call must do nothing: the handler has run for the first one, and a second entry
  // would fail the size check below. There is no poll in between, so the handler has to run
  // without one.
  gpu.device.destroy();
  const auto losses = gpu.losses();
  ASSERT_THAT(losses, SizeIs(1));
  EXPECT_EQ(reason_name(losses[0].first), "Destroyed");
}

}  // namespace
}  // namespace ov_gpu
