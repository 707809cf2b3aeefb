/*
 * Keeps a 48 m square of snow trails around a moving point in one wrapped picture, where a ground
 * position always lands on the same texel, so moving the window copies nothing. `follow` starts
 * the frame: it empties the quad list, then queues strips that blank newly covered ground and a
 * fade. Stamps are appended after it, and stamping before it would lose them. `record_trails` has
 * `plan_trail_pass` cut the list into runs by index and draws each with its own blending, so the
 * order strips, fade, stamps must hold.
 */
#include "ov_render/passes/weather/trails.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace ov_render {

alignas(16) const std::array<double, 2> kTrailOnePair{1.0, 1.0};
alignas(16) const std::array<double, 2> kTrailMinusOnePair{-1.0, -1.0};

namespace {

// A shape whose first component is 0 tells the fragment shader to write `value` over the whole
// rectangle and skip the ellipse, so `middle` stays unused.
TrailQuad flat_quad(double x0, double y0, double x1, double y1, float value) {
  TrailQuad q;
  q.rect = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1)};
  q.shape = {0.0f, value, 0.0f, 0.0f};
  return q;
}

// Marks a threshold as unknown: any ordered comparison with NaN is false.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Walks down from t, which `reaches`, to the least coordinate that still does: the values just below a
// bound that rounds exactly may round up to it too. `none` should the walk not end within 64 steps.
template <typename Reaches>
double least_that(double t, Reaches reaches, double none) {
  // Checks the next lower double before stepping onto it, so t still reaches whenever it is
  // returned. The limit matters near 0, where the doubles lie so close that a walk could go on
  // almost endlessly.
  for (int step = 0; step < 64; ++step) {
    const double below = std::nextafter(t, -std::numeric_limits<double>::infinity());
    if (!reaches(below)) return t;
    t = below;
  }
  return none;
}

// The least coordinate whose quotient by 48 rounds to the whole number n or above (|n| < 2^46): n × 48 is
// exact, and a few values below it still round up to n (some two dozen around n = 0, where the quotients
// of the smallest negative coordinates round to −0); NaN should the search not end.
double least_reaching(double n) {
  // For n = 1 the walk starts at 48; the double just below it already divides to less than 1, so
  // 48 is the answer.
  return least_that(
      n * kTrailSpan, [n](double t) { return t / kTrailSpan >= n; }, kNaN);
}

// The least coordinate whose difference from the origin o (a multiple of 4 m) rounds to 48 m or more: o + 48
// itself where that is exact and nothing below it rounds up. For an origin too far out to search, +∞: every
// coordinate from o on then goes on to the step-by-step form, whose floor is NaN there.
double least_past(double o) {
  constexpr double kFar = std::numeric_limits<double>::infinity();
  // Written as a negated comparison so that a NaN origin takes this exit as well.
  if (!(std::abs(o) < 0x1p50)) return kFar;
  // For o = 0 this gives 48 at once. For o = −48 it starts at 0, where the tiniest negative values
  // still differ from o by a rounded 48, so the steps run out and the result is +∞.
  return least_that(
      o + kTrailSpan, [o](double t) { return t - o >= kTrailSpan; }, kFar);
}

}  // namespace

// Moves the window to (x, z) for this frame and queues what the move and the fade require. Turning
// it off asks for one full clear if anything was stamped and forgets the owed fade, but leaves the
// origin as it was.
void TrailWindow::follow(double x, double z, float fade, bool on) {
  quads.clear();
  strips = 0;
  faded = 0;
  active = on;
  if (!on) {
    if (marked) {
      marked = false;
      reset = true;
    }
    fade_store = 0.0f;
    return;
  }
  std::array<double, 2> next = origin;
  // A position that isn't finite leaves the window where it is.
  if (std::isfinite(x) && std::isfinite(z)) {
    // Snaps the corner to 4 m, so small movements queue no strips: x = 27 gives 0 and x = 28 gives
    // 4. The followed point stays 24 to 28 m from the low edge.
    next = {std::floor((x - 24.0) / 4.0) * 4.0, std::floor((z - 24.0) / 4.0) * 4.0};
  }
  // Strips are needed only over old marks; an unmarked picture, or one about to be cleared, has
  // nothing to blank.
  if (placed && marked && !reset && next != origin) {
    const double dx = next[0] - origin[0];
    const double dz = next[1] - origin[1];
    // A move of a whole span on either axis leaves no ground in common with the old window, so one
    // clear replaces the strips.
    if (std::abs(dx) >= kTrailSpan || std::abs(dz) >= kTrailSpan) {
      reset = true;
    } else {
      // The strip is the ground that has just come into view. Moving from 0 to 8 uncovers 48 to
      // 56, which wraps onto the texels that held 0 to 8; moving back from 8 to 0 uncovers 0 to 8.
      if (dx != 0.0) clear_strip(dx > 0.0 ? origin[0] + kTrailSpan : next[0], std::abs(dx), TrailAxis::X);
      if (dz != 0.0) clear_strip(dz > 0.0 ? origin[1] + kTrailSpan : next[1], std::abs(dz), TrailAxis::Z);
    }
  }
  placed = true;
  origin = next;
  // Works out, per axis, the coordinates at which the wrapped quotient's floor goes up, so they
  // must be renewed whenever the origin changes. An origin of 20 has floor 0 and steps at 48 and
  // 96.
  for (std::size_t axis = 0; axis < 2; ++axis) {
    const double o = origin[axis];
    steps_[kLow][axis] = o;
    steps_[kHigh][axis] = least_past(o);
    const double f = std::floor(o / kTrailSpan);
    const bool counted = std::abs(f) < 0x1p46;
    steps_[kFloor][axis] = counted ? f : kNaN;
    steps_[kStep1][axis] = counted ? least_reaching(f + 1.0) : kNaN;
    steps_[kStep2][axis] = counted ? least_reaching(f + 2.0) : kNaN;
  }
  if (marked && !reset) {
    // NaN and negative amounts owe nothing.
    fade_store += fade > 0.0f ? fade : 0.0f;
    // The picture stores 255 levels, so a smaller fade would be lost to rounding; amounts add up
    // until whole levels are due. At 0.001 a frame, the fourth frame owes 1.02 levels: one is
    // subtracted and about 0.00008 is kept.
    const float steps = std::floor(fade_store * 255.0f) / 255.0f;
    // The debt is paid only if the quad was added; otherwise it carries over to the next frame.
    if (steps > 0.0f && append(flat_quad(0.0, 0.0, 1.0, 1.0, steps))) {
      fade_store -= steps;
      faded = 1;
    }
  }
}

// Gives the scene the render origin's place within one span, the scale from metres to picture, and
// 1 in the last component while the trails are active. Reducing in double before narrowing keeps
// precision far from the world's origin.
Vec4 view_trail(const TrailWindow& window, const std::array<double, 3>& render_origin) {
  constexpr float kScale = static_cast<float>(1.0 / kTrailSpan);
  if (!window.placed || !window.active) return {0.0f, 0.0f, kScale, 0.0f};
  // The remainder of a finite origin; fmod keeps the sign of its first operand.
  const auto rest = [](double v) {
    if (!std::isfinite(v)) return 0.0f;
    const double r = std::fmod(v, kTrailSpan);
    // −4 leaves a remainder of −4 and becomes 44. A tiny negative remainder plus 48 can round to
    // 48 itself, which the next line turns into 0.
    const double up = r < 0.0 ? r + kTrailSpan : r;
    return static_cast<float>(up >= kTrailSpan ? 0.0 : up);
  };
  return {rest(render_origin[0]), rest(render_origin[2]), kScale, 1.0f};
}

// Queues one footprint, plus a copy for each picture edge it crosses, so that it looks whole when
// sampled with wrapping. Does nothing before the first active `follow` has placed the window.
void TrailWindow::stamp_wrapped(double sx, double sz, float along, float across, float dx, float dz, float depth) {
  if (!placed) return;
  const TrailStamp s{sx, sz, along, across, {dx, dz}, depth};
  const double rx = s.x - origin[0];
  const double rz = s.z - origin[1];
  // The negated form also rejects NaN coordinates.
  if (!(rx >= 0.0 && rx < kTrailSpan && rz >= 0.0 && rz < kTrailSpan)) return;
  const double cx = trail_wrap(s.x / kTrailSpan);
  const double cz = trail_wrap(s.z / kTrailSpan);
  // The larger half-length on both axes gives a square that holds the ellipse whichever way it
  // points.
  const double r = std::max(s.along, s.across) / kTrailSpan;
  // Where the copy goes: +1 when the footprint crosses the low edge, −1 for the high edge, 0 for
  // neither. A centre at 0.1 m with a 0.6 m half-length has c ≈ 0.002 and r = 0.0125, hence +1.
  const auto side = [r](double c) { return r > c ? 1 : c + r > 1.0 ? -1 : 0; };
  const int ox = side(cx);
  const int oz = side(cz);
  // Here dx and dz are shifts by whole pictures and hide the direction parameters, which `s`
  // already holds.
  const auto add = [&](int dx, int dz) {
    const double x = cx + dx;
    const double z = cz + dz;
    TrailQuad q;
    q.rect = {static_cast<float>(x - r), static_cast<float>(z - r), static_cast<float>(x + r),
              static_cast<float>(z + r)};
    q.middle = {static_cast<float>(x), static_cast<float>(z), static_cast<float>(s.along / kTrailSpan),
                static_cast<float>(s.across / kTrailSpan)};
    q.shape = {1.0f, s.depth, s.direction[0], s.direction[1]};
    append(q);
  };
  add(0, 0);
  if (ox != 0) add(ox, 0);
  if (oz != 0) add(0, oz);
  // A footprint over a corner also needs the diagonal copy, four in all.
  if (ox != 0 && oz != 0) add(ox, oz);
  marked = true;
}

// Blanks a band across the full picture, in two parts when it runs over the edge. Start 44 and
// width 8 give 0.917 to 1.083; the second quad, one picture lower, covers −0.083 to 0.083, and
// what lies outside the picture is clipped.
void TrailWindow::clear_strip(double start, double width, TrailAxis axis) {
  const double u0 = trail_wrap(start / kTrailSpan);
  const double u1 = u0 + width / kTrailSpan;
  const auto band = [&](double a, double b) {
    const bool added = axis == TrailAxis::X ? append(flat_quad(a, 0.0, b, 1.0, 0.0f)) : append(flat_quad(0.0, a, 1.0, b, 0.0f));
    if (added) ++strips;
  };
  if (u1 > 0.0 && u0 < 0.9999999701976776) band(u0, u1);
  if (u1 - 1.0 > 0.0) band(u0 - 1.0, u1 - 1.0);
}

// Takes the reset request with it, so a second call for the same frame would plan no clear. With
// 10 quads, 2 strips and 1 fade, the runs are 0 to 2, 2 to 3 and 3 to 10.
TrailPassPlan plan_trail_pass(TrailWindow& window) {
  TrailPassPlan plan;
  plan.clear = window.reset;
  window.reset = false;
  plan.count = static_cast<std::uint32_t>(window.quads.size());
  plan.strip_end = std::min(window.strips, plan.count);
  plan.fill_end = std::min(plan.strip_end + window.faded, plan.count);
  plan.pass = plan.clear || plan.count > 0;
  return plan;
}

}  // namespace ov_render

namespace ov_render {
namespace {

// Each instance is one quad of two triangles, placed by its rectangle with v = 0 at the top. For a
// stamp, the fragment's offset is turned into the footprint's own axes and divided by its
// half-lengths, so length 1 is the rim: full depth up to 0.45, then a smooth fall to 0. The `max`
// keeps a zero half-length from dividing by 0.
constexpr std::string_view kTrailsText = R"(
struct Quad { vec4 rect; vec4 middle; vec4 shape; };
layout(std430, set = 0, binding = 0) readonly buffer Quads { Quad quads[]; };
#ifdef OV_VERTEX
layout(location = 0) out vec2 uv;
layout(location = 1) flat out uint instance;
void main() {
  const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(0, 1), vec2(1, 0), vec2(1, 1));
  Quad q = quads[gl_InstanceIndex];
  uv = mix(q.rect.xy, q.rect.zw, corners[gl_VertexIndex]);
  instance = uint(gl_InstanceIndex);
  gl_Position = vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) in vec2 uv;
layout(location = 1) flat in uint instance;
layout(location = 0) out vec4 value;
void main() {
  Quad q = quads[instance];
  if (q.shape.x < 0.5) {
    value = vec4(q.shape.y, 0.0, 0.0, 0.0);
    return;
  }
  vec2 d = uv - q.middle.xy;
  vec2 dir = q.shape.zw;
  vec2 p = vec2(dot(d, dir), dot(d, vec2(-dir.y, dir.x))) / max(q.middle.zw, vec2(0.000001));
  value = vec4(q.shape.y * (1.0 - smoothstep(0.45, 1.0, length(p))), 0.0, 0.0, 0.0);
}
#endif
)";

ov_gpu::RenderPipeline trails_pipeline(const ov_gpu::Device& device, const ov_gpu::PipelineLayout& layout,
                                       const ov_gpu::ShaderModule& module, std::string label,
                                       std::optional<ov_gpu::BlendState> blend) {
  ov_gpu::RenderPipelineDescriptor d;
  d.label = std::move(label);
  d.layout = layout;
  d.module = module;
  d.targets = {{ov_gpu::TextureFormat::R8Unorm, false, blend, ov_gpu::ColorWrites::Red}};
  return device.create_render_pipeline(d);
}

}  // namespace

std::string_view trails_text() { return kTrailsText; }

TrailsPass trails_pass(const ov_gpu::Device& device) {
  TrailsPass p;
  p.texture = device.create_texture({"snow trails",
                                     {kTrailPictureSize, kTrailPictureSize, 1},
                                     1,
                                     1,
                                     ov_gpu::TextureFormat::R8Unorm,
                                     ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::TextureBinding |
                                         ov_gpu::TextureUsage::CopySrc});
  p.view = p.texture.create_view();
  p.quads = device.create_buffer({"snow trails", kTrailQuads * sizeof(TrailQuad),
                                  ov_gpu::BufferUsage::Storage | ov_gpu::BufferUsage::CopyDst});
  // Visible to both stages: the vertex stage places the quad and the fragment stage reads its
  // shape.
  p.layout = device.create_bind_group_layout(
      {"snow trails",
       {{.binding = 0,
         .visibility = ov_gpu::ShaderStage::Vertex | ov_gpu::ShaderStage::Fragment,
         .type = ov_gpu::BindingType::ReadOnlyStorageBuffer}}});
  p.group = device.create_bind_group({"snow trails", p.layout, {{.binding = 0, .buffer = p.quads}}});
  const ov_gpu::PipelineLayout layout = device.create_pipeline_layout({"snow trails", {p.layout}});
  const ov_gpu::ShaderModule module = device.create_shader_module("trails.wgsl", std::string(kTrailsText));
  // Reverse subtract gives stored value minus source, and the unorm format stops the result at 0.
  const ov_gpu::BlendComponent lower{ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::One,
                                     ov_gpu::BlendOperation::ReverseSubtract};
  // With the maximum, overlapping footprints and wrapped copies don't add up.
  const ov_gpu::BlendComponent deeper{ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::One, ov_gpu::BlendOperation::Max};
  p.clear = trails_pipeline(device, layout, module, "snow trails clear", std::nullopt);
  p.fill = trails_pipeline(device, layout, module, "snow trails fill", ov_gpu::BlendState{lower, lower});
  p.stamp = trails_pipeline(device, layout, module, "snow trails stamp", ov_gpu::BlendState{deeper, deeper});
  return p;
}

void record_trails(TrailsPass& pass, TrailWindow& window, const ov_gpu::Queue& queue, ov_gpu::CommandEncoder& encoder,
                   timing::GpuTimer* timer) {
  // Called before anything else because it decides between clearing and loading, and uses up the
  // reset even when there are no quads.
  const TrailPassPlan plan = plan_trail_pass(window);
  if (!plan.pass) return;
  if (plan.count > 0) {
    timing::write_buffer(queue, pass.quads, 0, std::as_bytes(std::span(window.quads.data(), plan.count)));
  }
  ov_gpu::RenderPass rp = encoder.begin_render_pass(
      {"snow trails",
       {{pass.view, plan.clear ? ov_gpu::LoadOp::Clear : ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}},
       std::nullopt,
       timing::scope_begin(timer, "trails")});
  timing::set_bind_group(rp, 0, pass.group);
  // Draws six vertices per quad, with the instance range picking the records from the shared
  // buffer; an empty run costs neither a pipeline change nor a draw.
  const auto run = [&](const ov_gpu::RenderPipeline& pipeline, std::uint32_t first, std::uint32_t end) {
    if (first >= end) return;
    timing::set_pipeline(rp, pipeline);
    timing::draw(rp, 0, 6, first, end);
  };
  // Strips come first so that old marks go before new ones land, and the fade comes before the
  // stamps so that it doesn't weaken this frame's footprints.
  run(pass.clear, 0, plan.strip_end);
  run(pass.fill, plan.strip_end, plan.fill_end);
  run(pass.stamp, plan.fill_end, plan.count);
  rp.end();
}

}  // namespace ov_render
