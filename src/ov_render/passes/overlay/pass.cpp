/*
 * Owns the overlay's GPU objects and draws a frame's quads over an existing target in one
 * instanced draw. new_overlay makes everything at its smallest, write_pictures empties the upload
 * queue into the atlas and the layers, and draw_quads sends the list and records the pass. The
 * layers and the quad buffer are replaced by larger ones when first needed. The bind group refers
 * to the layers, so replacing them means binding again, while the quad buffer is set on each pass
 * and can be swapped freely.
 */
#include "ov_render/passes/overlay/pass.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace ov_render::overlay {
namespace {

// One quad is one instance of six vertices; pixel positions run downwards, so y is flipped for
// clip space. Shapes work on a signed distance d in pixels, negative inside, and cover is 0.5 - d
// clamped, which gives a one-pixel soft edge. With a border of 2.5, d = -1 is pure edge colour and
// d = -3 pure fill. For kind 2, a turns the stored field into pixels and b is the outline width:
// with a = 6, a field of 0.75 lies 1.5 pixels inside. Kinds not named in the chain fall through to
// the vignette. Colour leaves premultiplied by alpha.
constexpr std::string_view kShader = R"(
#ifdef OV_VERTEX
layout(set = 0, binding = 0) uniform Screen { vec2 size; vec2 pad; } screen;
layout(location = 0) in vec4 rect;
layout(location = 1) in vec4 uv_rect;
layout(location = 2) in vec4 color_in;
layout(location = 3) in vec4 color2_in;
layout(location = 4) in uint kind_in;
layout(location = 5) in float a_in;
layout(location = 6) in float b_in;
layout(location = 7) in uint layer_in;
layout(location = 8) in vec4 clip_in;
layout(location = 0) out vec2 v_local;
layout(location = 1) out vec2 v_uv;
layout(location = 2) flat out vec4 v_color;
layout(location = 3) flat out vec4 v_color2;
layout(location = 4) flat out uint v_kind;
layout(location = 5) flat out vec2 v_ab;
layout(location = 6) flat out vec2 v_half;
layout(location = 7) flat out float v_size;
layout(location = 8) flat out uint v_layer;
layout(location = 9) flat out vec4 v_clip;
void main() {
  const vec2 corners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0), vec2(0.0, 1.0), vec2(1.0, 0.0),
                                  vec2(1.0, 1.0));
  vec2 c = corners[gl_VertexIndex];
  vec2 p = rect.xy + c * rect.zw;
  gl_Position = vec4(p / screen.size * vec2(2.0, -2.0) + vec2(-1.0, 1.0), 0.0, 1.0);
  v_local = (c - 0.5) * rect.zw;
  v_uv = mix(uv_rect.xy, uv_rect.zw, c);
  v_color = color_in;
  v_color2 = color2_in;
  v_kind = kind_in;
  v_ab = vec2(a_in, b_in);
  v_half = rect.zw * 0.5;
  v_size = uv_rect.x;
  v_layer = layer_in;
  v_clip = clip_in;
}
#endif

#ifdef OV_FRAGMENT
layout(set = 0, binding = 1) uniform texture2D atlas;
layout(set = 0, binding = 2) uniform sampler smooth_s;
layout(set = 0, binding = 3) uniform sampler sharp_s;
layout(set = 0, binding = 4) uniform texture2DArray layers;
layout(location = 0) in vec2 v_local;
layout(location = 1) in vec2 v_uv;
layout(location = 2) flat in vec4 v_color;
layout(location = 3) flat in vec4 v_color2;
layout(location = 4) flat in uint v_kind;
layout(location = 5) flat in vec2 v_ab;
layout(location = 6) flat in vec2 v_half;
layout(location = 7) flat in float v_size;
layout(location = 8) flat in uint v_layer;
layout(location = 9) flat in vec4 v_clip;
layout(location = 0) out vec4 out_color;

float box_distance(vec2 p, vec2 h, float r) {
  vec2 q = abs(p) - h + r;
  return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}

vec4 shape(float d, float border, vec4 fill, vec4 edge) {
  float cover = clamp(0.5 - d, 0.0, 1.0);
  float inner = clamp(0.5 - (d + border), 0.0, 1.0);
  vec4 c = border > 0.0 ? mix(edge, fill, inner) : fill;
  return vec4(c.rgb, c.a * cover);
}

void main() {
  vec2 px = gl_FragCoord.xy;
  if (px.x < v_clip.x || px.y < v_clip.y || px.x >= v_clip.z || px.y >= v_clip.w) discard;
  float a = v_ab.x;
  float b = v_ab.y;
  vec4 c;
  if (v_kind == 0u) {
    c = shape(box_distance(v_local, v_half, b), a, v_color, v_color2);
  } else if (v_kind == 1u) {
    c = shape(length(v_local) - v_half.x, a, v_color, v_color2);
  } else if (v_kind == 2u) {
    float field = texture(sampler2D(atlas, smooth_s), v_uv).a;
    float d = (field - 0.5) * a;
    float fill = clamp(d + 0.5, 0.0, 1.0);
    float outer = clamp(d + b + 0.5, 0.0, 1.0);
    float alpha = fill * v_color.a + (outer - fill) * v_color2.a;
    vec3 rgb = (v_color.rgb * fill * v_color.a + v_color2.rgb * (outer - fill) * v_color2.a) / max(alpha, 0.0001);
    c = vec4(rgb, alpha);
  } else if (v_kind == 3u) {
    c = texture(sampler2D(atlas, sharp_s), v_uv) * v_color;
  } else if (v_kind == 4u) {
    vec2 r = vec2(v_local.x + v_local.y, v_local.y - v_local.x) * 0.70710678;
    float d = box_distance(r, vec2(v_size * 0.5), 0.0);
    float ring = abs(d + a * 0.5) - a * 0.5;
    c = vec4(v_color.rgb, v_color.a * clamp(0.5 - ring, 0.0, 1.0));
  } else if (v_kind == 6u) {
    c = texture(sampler2DArray(layers, smooth_s), vec3(v_uv, float(v_layer))) * v_color;
  } else {
    vec2 d = v_uv - 0.5;
    float e = smoothstep(0.25, 0.75, length(d * vec2(1.25, 1.0)));
    c = vec4(v_color.rgb, v_color.a * clamp(a * (0.08 + 0.85 * e), 0.0, 1.0));
  }
  out_color = vec4(c.rgb * c.a, c.a);
}
#endif
)";

// Memory grows with the square of the side, four bytes a texel for every layer, which is why
// new_overlay asks for a side of 1 and ensure_layers for the full one.
ov_gpu::Texture make_layers(const ov_gpu::Device& device, std::uint32_t side) {
  return device.create_texture({"overlay layers",
                                {side, side, kLayerCount},
                                1,
                                1,
                                ov_gpu::TextureFormat::Rgba8Unorm,
                                ov_gpu::TextureUsage::CopySrc | ov_gpu::TextureUsage::CopyDst |
                                    ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::RenderAttachment,
                                ov_gpu::TextureFormat::Rgba8UnormSrgb});
}

// Needs the layout, screen buffer, atlas view, samplers and layers to exist already. Call it again
// whenever state.layers is replaced, or the group goes on sampling the old texture. The view must
// be an array view to match binding 4 and the shader's texture2DArray.
void bind(OverlayState& s, const ov_gpu::Device& device) {
  s.layers_view = s.layers.create_view({.label = "overlay layers", .dimension = ov_gpu::TextureViewDimension::D2Array});
  s.group = device.create_bind_group({"overlay",
                                      s.layout,
                                      {{.binding = 0, .buffer = s.screen},
                                       {.binding = 1, .view = s.atlas_view},
                                       {.binding = 2, .sampler = s.smooth},
                                       {.binding = 3, .sampler = s.sharp},
                                       {.binding = 4, .view = s.layers_view}}});
}

// Capacity counts quads, not bytes. A new buffer starts without the old contents, which is fine
// because draw_quads rewrites the whole list on each draw.
ov_gpu::Buffer make_quad_buffer(const ov_gpu::Device& device, std::uint32_t capacity) {
  return device.create_buffer({"overlay quads", std::uint64_t{capacity} * sizeof(OverlayQuad),
                               ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst});
}

}  // namespace

// The view points at a constant with static storage, so it stays valid for the whole run.
std::string_view overlay_shader_text() { return kShader; }

OverlayState new_overlay(const ov_gpu::Device& device, ov_gpu::TextureFormat target_format,
                         std::uint32_t atlas_width, std::uint32_t atlas_height) {
  using ov_gpu::BindingType;
  using ov_gpu::ShaderStage;
  OverlayState s;
  // A texture may not have a zero side, so empty atlas tables still get a 1 × 1 texture and the
  // bind group can be made.
  s.atlas = device.create_texture({"overlay atlas",
                                   {std::max(atlas_width, 1u), std::max(atlas_height, 1u), 1},
                                   1,
                                   1,
                                   ov_gpu::TextureFormat::Rgba8Unorm,
                                   ov_gpu::TextureUsage::CopyDst | ov_gpu::TextureUsage::TextureBinding});
  s.atlas_view = s.atlas.create_view();
  // A new texture holds whatever its memory held before (Vulkan clears nothing), and letters are drawn from
  // the atlas before its picture arrives, or with none at all: cleared, they are drawn as nothing rather than
  // as a picture left behind by another texture.
  const ov_gpu::Extent3d atlas_size = s.atlas.size();
  // Sized from the texture rather than from the arguments, which may be zero. The vector's bytes
  // start as zero, so alpha is 0 everywhere and the field reads as far outside any outline.
  const std::vector<std::byte> cleared(std::size_t{atlas_size.width} * atlas_size.height * 4);
  timing::write_texture(device.queue(), {s.atlas}, cleared, {0, atlas_size.width * 4, atlas_size.height},
                        {atlas_size.width, atlas_size.height, 1});
  // Linear filtering blends neighbouring distances, which keeps a glyph's outline smooth when it
  // is drawn at another size; the layers are sampled with it too.
  s.smooth = device.create_sampler({.label = "overlay",
                                    .mag_filter = ov_gpu::FilterMode::Linear,
                                    .min_filter = ov_gpu::FilterMode::Linear});
  s.sharp = device.create_sampler({.label = "overlay"});
  // 16 bytes match the shader's Screen block: the size as two floats, then two of padding.
  s.screen = device.create_buffer({"overlay screen", 16, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  // The layout demands a texture at binding 4 even if no layer is ever drawn, so a one-texel array
  // stands there until ensure_layers replaces it.
  s.layers = make_layers(device, 1);
  s.layout = device.create_bind_group_layout(
      {"overlay",
       {{.binding = 0, .visibility = ShaderStage::Vertex, .type = BindingType::UniformBuffer},
        {.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture},
        {.binding = 2, .visibility = ShaderStage::Fragment, .type = BindingType::Sampler},
        {.binding = 3, .visibility = ShaderStage::Fragment, .type = BindingType::Sampler},
        {.binding = 4,
         .visibility = ShaderStage::Fragment,
         .type = BindingType::SampledTexture,
         .view_dimension = ov_gpu::TextureViewDimension::D2Array}}});
  bind(s, device);
  using ov_gpu::VertexFormat;
  // Offsets follow OverlayQuad's fields and the last number is the shader's location, so the
  // struct, this table and the shader inputs must change together. The last field starts at 56 and
  // ends at 72. Colours are four bytes with red first: on a little-endian machine 0xFF3090E0 reads
  // as red E0, green 90, blue 30, alpha FF.
  const ov_gpu::VertexBufferLayout instances{sizeof(OverlayQuad),
                                             ov_gpu::VertexStepMode::Instance,
                                             {{VertexFormat::Float32x4, 0, 0},
                                              {VertexFormat::Float32x4, 16, 1},
                                              {VertexFormat::Unorm8x4, 32, 2},
                                              {VertexFormat::Unorm8x4, 36, 3},
                                              {VertexFormat::Uint32, 40, 4},
                                              {VertexFormat::Float32, 44, 5},
                                              {VertexFormat::Float32, 48, 6},
                                              {VertexFormat::Uint32, 52, 7},
                                              {VertexFormat::Float32x4, 56, 8}}};
  // The shader has already multiplied colour by alpha, so the source factor is One; using source
  // alpha here would darken soft edges twice. White at alpha 0.5 over a grey of 0.2 gives 0.5 +
  // 0.2 × 0.5 = 0.6.
  const ov_gpu::BlendComponent premultiplied{ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::OneMinusSrcAlpha,
                                             ov_gpu::BlendOperation::Add};
  // The view given to draw_quads must have the format that linear_form returns for target_format,
  // since a pipeline only fits attachments of its own format.
  s.pipeline = device.create_render_pipeline(
      {.label = "overlay",
       .layout = device.create_pipeline_layout({"overlay", {s.layout}}),
       .module = device.create_shader_module("overlay.wgsl", std::string(kShader)),
       .buffers = {instances},
       .targets = {{.format = ov_gpu::linear_form(target_format),
                    .blend = ov_gpu::BlendState{premultiplied, premultiplied}}}});
  s.quad_capacity = kFirstQuadCapacity;
  s.quad_buffer = make_quad_buffer(device, s.quad_capacity);
  return s;
}

// Does its work once: afterwards the width equals kLayerSide and later calls return at once, which
// also keeps the pictures already written.
void ensure_layers(OverlayState& state, const ov_gpu::Device& device) {
  if (state.layers.size().width == kLayerSide) return;
  state.layers = make_layers(device, kLayerSide);
  bind(state, device);
}

namespace {

// RGBA8 `pixels` (rows of w × 4 bytes) at (x, y) of layer `layer`, clipped to the layer; the queue checked the
// layer and the length.
void write_layer(OverlayState& state, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                 std::uint32_t layer, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                 std::span<const std::byte> pixels) {
  ensure_layers(state, device);
  // The comparison comes first because kLayerSide - x is unsigned and would wrap to a huge width.
  // A picture 32 wide placed 10 texels from the right border is cut to cw = 10.
  const std::uint32_t cw = x >= kLayerSide ? 0 : std::min(kLayerSide - x, w);
  const std::uint32_t ch = y >= kLayerSide ? 0 : std::min(kLayerSide - y, h);
  if (cw == 0 || ch == 0) return;
  // The row stride stays that of the uncut picture. In the example above 40 bytes of each row are
  // copied, yet the next row still begins 128 bytes on.
  timing::write_texture(queue, {state.layers, 0, x, y, layer}, pixels, {0, w * 4, ch}, {cw, ch, 1});
}

}  // namespace

// Call it before draw_quads in a frame: the first layer write replaces state.group, and a pass
// recorded earlier would hold the former one.
void write_pictures(OverlayState& state, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                    PictureUploads& uploads) {
  for (const PictureWrite& w : uploads.writes) {
    if (w.atlas) {
      // Atlas pictures are written whole at the origin with no clipping; queue_atlas_picture has
      // already matched their size to the tables.
      timing::write_texture(queue, {state.atlas}, w.pixels, {0, w.width * 4, w.height}, {w.width, w.height, 1});
    } else {
      write_layer(state, device, queue, w.layer, w.x, w.y, w.width, w.height, w.pixels);
    }
    // This flag says the picture was handed to the GPU queue, whereas the one in uploads is set as
    // soon as it is queued. Indexes beyond the array mark nothing.
    if (w.picture < state.loaded.size()) state.loaded[w.picture] = true;
  }
  // Drops the copied pixels so that the next call does not upload them again; uploads.loaded is
  // kept.
  uploads.writes.clear();
}

// Records one pass into the encoder and leaves submitting it to the caller. The list is read but
// not emptied; only its drawn count changes.
void draw_quads(OverlayState& state, QuadList& list, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                ov_gpu::CommandEncoder& encoder, const ov_gpu::TextureView& target, float width, float height,
                timing::GpuTimer* timer) {
  const std::size_t count = list.quads.size();
  list.drawn = count;
  // An empty list records no pass and opens no timer scope, but drawn has already been set to 0.
  if (count == 0) return;
  if (state.quad_capacity < count) {
    // Rounding up to a power of two keeps a slowly growing list from making a new buffer every
    // frame: 5000 quads get room for 8192. The capacity never shrinks.
    state.quad_capacity = static_cast<std::uint32_t>(std::bit_ceil(count));
    state.quad_buffer = make_quad_buffer(device, state.quad_capacity);
  }
  // The size is sent only when it differs from the last one written, so screen_written must change
  // together with the buffer.
  if (state.screen_written[0] != width || state.screen_written[1] != height) {
    const std::array<float, 4> screen = {width, height, 0.0f, 0.0f};
    timing::write_buffer(queue, state.screen, 0, std::as_bytes(std::span(screen)));
    state.screen_written = {width, height};
  }
  timing::write_buffer(queue, state.quad_buffer, 0, std::as_bytes(std::span(list.quads)));
  // Load keeps what the target already shows, and the quads are blended over it.
  ov_gpu::RenderPass pass = encoder.begin_render_pass(
      {.label = "overlay",
       .color_attachments = {{target, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store}},
       .timestamp_writes = timing::scope_begin(timer, "overlay")});
  timing::set_pipeline(pass, state.pipeline);
  timing::set_bind_group(pass, 0, state.group);
  pass.set_vertex_buffer(0, state.quad_buffer);
  // Six vertices for each of count instances. There is no depth test, so list order decides what
  // lies on top: later quads cover earlier ones.
  timing::draw(pass, 0, 6, 0, static_cast<std::uint32_t>(count));
}

}  // namespace ov_render::overlay
