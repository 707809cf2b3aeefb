/*
 * Computes overlay pixels on the CPU, quad by quad in the order given. `draw_overlay_twin` finds
 * the pixels a quad covers, asks `overlay_fragment` for each one's colour and blends that into the
 * byte target. Shapes come from signed distances in pixels, negative inside, while pictures and
 * text are sampled from `TwinPicture`s. Colours stay unmultiplied inside the switch and are
 * multiplied by alpha once, at the end of `overlay_fragment`.
 */
#include "ov_render/testing/overlay_twin.hpp"

#include "ov_render/testing/glsl.hpp"

#include <algorithm>
#include <cmath>

namespace ov_render::testing {
namespace {

using glsl::clamp;
using glsl::length;
using glsl::smoothstep;
using glsl::vec2;
using Rgba = std::array<float, 4>;

// Red sits in the lowest byte and alpha in the highest: 0x800000FF is red at alpha 128 / 255.
Rgba unpack(std::uint32_t c) {
  return {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
          static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
}

// Clamping takes signed coordinates because the linear filter asks for column or row −1 at the
// edge. Layers lie one after another, each `height` rows long.
const Rgba& texel(const TwinPicture& p, std::int64_t x, std::int64_t y, std::uint32_t layer) {
  x = std::clamp<std::int64_t>(x, 0, p.width - 1);
  y = std::clamp<std::int64_t>(y, 0, p.height - 1);
  return p.texels[(std::size_t{layer} * p.height + static_cast<std::size_t>(y)) * p.width + static_cast<std::size_t>(x)];
}

// Signed distance from p to a box of half size h whose corners are rounded by r. With h = (10, 5)
// and r = 2, the point (10, 0) gives q = (2, −3) and 2 + 0 − 2 = 0, which is on the edge.
float box_distance(vec2 p, vec2 h, float r) {
  const vec2 q = vec2{std::fabs(p.x), std::fabs(p.y)} - h + r;
  return length(vec2{std::max(q.x, 0.0f), std::max(q.y, 0.0f)}) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

Rgba shape(float d, float border, const Rgba& fill, const Rgba& edge) {
  // Coverage falls from 1 to 0 over the one pixel around the edge, with 0.5 at d = 0. `inner` is
  // the same ramp moved inwards by the border: with border 2, d = −1 shows the edge colour and d =
  // −3 the fill.
  const float cover = clamp(0.5f - d, 0.0f, 1.0f);
  const float inner = clamp(0.5f - (d + border), 0.0f, 1.0f);
  Rgba c = fill;
  if (border > 0.0f) {
    for (int k = 0; k < 4; ++k) c[k] = glsl::mix(edge[k], fill[k], inner);
  }
  c[3] *= cover;
  return c;
}

Rgba times(const Rgba& a, const Rgba& b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]}; }

float to_byte_value(float x) { return std::round(clamp(x, 0.0f, 1.0f) * 255.0f); }

}  // namespace

// `rgba8` must hold 4 × width × height × layers bytes; its length is not checked.
TwinPicture twin_picture(std::uint32_t width, std::uint32_t height, std::uint32_t layers,
                         std::span<const std::byte> rgba8) {
  TwinPicture p{width, height, layers, {}};
  p.texels.resize(std::size_t{width} * height * layers);
  for (std::size_t i = 0; i < p.texels.size(); ++i) {
    for (std::size_t k = 0; k < 4; ++k) p.texels[i][k] = static_cast<float>(rgba8[i * 4 + k]) / 255.0f;
  }
  return p;
}

Rgba sample_linear(const TwinPicture& p, float u, float v, std::uint32_t layer) {
  // Texel centres lie at half positions, so u = 0.5 / width lands on texel 0 with no mixing. At u
  // = 0 the left neighbour is column −1, which `texel` clamps to 0.
  const float x = u * static_cast<float>(p.width) - 0.5f + p.nudge[0];
  const float y = v * static_cast<float>(p.height) - 0.5f + p.nudge[1];
  const float x0 = std::floor(x), y0 = std::floor(y);
  const float fx = x - x0, fy = y - y0;
  const auto ix = static_cast<std::int64_t>(x0), iy = static_cast<std::int64_t>(y0);
  Rgba out{};
  for (int k = 0; k < 4; ++k) {
    const float top = glsl::mix(texel(p, ix, iy, layer)[k], texel(p, ix + 1, iy, layer)[k], fx);
    const float bottom = glsl::mix(texel(p, ix, iy + 1, layer)[k], texel(p, ix + 1, iy + 1, layer)[k], fx);
    out[k] = glsl::mix(top, bottom, fy);
  }
  return out;
}

Rgba sample_nearest(const TwinPicture& p, float u, float v, std::uint32_t layer) {
  return texel(p, static_cast<std::int64_t>(std::floor(u * static_cast<float>(p.width))),
               static_cast<std::int64_t>(std::floor(v * static_cast<float>(p.height))), layer);
}

std::optional<Rgba> overlay_fragment(const overlay::OverlayQuad& q, float px, float py, const TwinPicture& atlas,
                                     const TwinPicture& layers) {
  if (px < q.clip[0] || py < q.clip[1] || px >= q.clip[2] || py >= q.clip[3]) return std::nullopt;
  const vec2 c{(px - q.rect[0]) / q.rect[2], (py - q.rect[1]) / q.rect[3]};
  const vec2 local{(c.x - 0.5f) * q.rect[2], (c.y - 0.5f) * q.rect[3]};
  const vec2 half{q.rect[2] * 0.5f, q.rect[3] * 0.5f};
  const vec2 uv{glsl::mix(q.uv[0], q.uv[2], c.x), glsl::mix(q.uv[1], q.uv[3], c.y)};
  const Rgba color = unpack(q.color), color2 = unpack(q.color2);
  Rgba out{};
  switch (q.kind) {
    case 0: out = shape(box_distance(local, half, q.b), q.a, color, color2); break;
    // The radius comes from the quad's width alone.
    case 1: out = shape(length(local) - half.x, q.a, color, color2); break;
    case 2: {
      const float field = sample_linear(atlas, uv.x, uv.y)[3];
      // A field value of 0.5 marks the glyph's edge, and `q.a` scales the field to pixels. `q.b`
      // widens `outer` beyond `fill`, and their difference is the outline's share.
      const float d = (field - 0.5f) * q.a;
      const float fill = clamp(d + 0.5f, 0.0f, 1.0f);
      const float outer = clamp(d + q.b + 0.5f, 0.0f, 1.0f);
      const float alpha = fill * color[3] + (outer - fill) * color2[3];
      for (int k = 0; k < 3; ++k) {
        // The weighted sum is divided by alpha because the return multiplies by it again. The
        // lower bound avoids 0 / 0 where neither glyph nor outline covers the pixel.
        out[k] = (color[k] * fill * color[3] + color2[k] * (outer - fill) * color2[3]) / std::max(alpha, 0.0001f);
      }
      out[3] = alpha;
      break;
    }
    case 3: out = times(sample_nearest(atlas, uv.x, uv.y), color); break;
    case 4: {
      // Turning the point by 45° lets the square's distance serve for a diamond. For this kind
      // `q.uv[0]` is the side length, not a texture coordinate.
      const vec2 r = vec2{local.x + local.y, local.y - local.x} * 0.70710678f;
      const float d = box_distance(r, vec2{q.uv[0] * 0.5f, q.uv[0] * 0.5f}, 0.0f);
      // Negative for d between −q.a and 0, a band just inside the edge: with q.a = 2, d = −1 gives
      // −1 (covered) and d = −3 gives 1 (empty).
      const float ring = std::fabs(d + q.a * 0.5f) - q.a * 0.5f;
      out = {color[0], color[1], color[2], color[3] * clamp(0.5f - ring, 0.0f, 1.0f)};
      break;
    }
    case 6: out = times(sample_linear(layers, uv.x, uv.y, q.layer), color); break;
    default: {
      const vec2 d{uv.x - 0.5f, uv.y - 0.5f};
      // Darkening starts 0.25 from the centre and is full at 0.75, with x stretched by 1.25. For
      // q.a = 1 the alpha factor runs from 0.08 to 0.93.
      const float e = smoothstep(0.25f, 0.75f, length(vec2{d.x * 1.25f, d.y}));
      out = {color[0], color[1], color[2], color[3] * clamp(q.a * (0.08f + 0.85f * e), 0.0f, 1.0f)};
      break;
    }
  }
  return Rgba{out[0] * out[3], out[1] * out[3], out[2] * out[3], out[3]};
}

void draw_overlay_twin(std::vector<std::byte>& target, std::uint32_t width, std::uint32_t height,
                       std::span<const overlay::OverlayQuad> quads, const TwinPicture& atlas,
                       const TwinPicture& layers) {
  for (const overlay::OverlayQuad& q : quads) {
    // Pixels whose centre x + 0.5 lies in [x, x + w): from ceil(x − 0.5) up to ceil(x + w − 0.5).
    const auto first = [](float edge) { return static_cast<std::int64_t>(std::ceil(edge - 0.5f)); };
    // A quad from 10.3 of width 4 covers pixels 10 to 13. Limiting the range to the target keeps
    // the byte index valid, and a quad of zero width covers nothing, so `overlay_fragment` does
    // not divide by it.
    const std::int64_t x0 = std::max<std::int64_t>(first(q.rect[0]), 0);
    const std::int64_t x1 = std::min<std::int64_t>(first(q.rect[0] + q.rect[2]), width);
    const std::int64_t y0 = std::max<std::int64_t>(first(q.rect[1]), 0);
    const std::int64_t y1 = std::min<std::int64_t>(first(q.rect[1] + q.rect[3]), height);
    for (std::int64_t y = y0; y < y1; ++y) {
      for (std::int64_t x = x0; x < x1; ++x) {
        const auto src = overlay_fragment(q, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, atlas, layers);
        if (!src) continue;
        std::byte* d = &target[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
        for (int k = 0; k < 4; ++k) {
          // The destination is read back from its bytes, so rounding from earlier quads carries
          // into later ones, in alpha as in colour.
          const float dst = static_cast<float>(d[k]) / 255.0f;
          d[k] = static_cast<std::byte>(to_byte_value((*src)[k] + dst * (1.0f - (*src)[3])));
        }
      }
    }
  }
}

}  // namespace ov_render::testing
