#include "ov_app/sample/sample_kit.hpp"

#include "ov_app/sample/ktx2_writer.hpp"
#include "ov_assets/sample/png_writer.hpp"
#include "ov_world/ground_files.hpp"
#include "ov_world/kit_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <span>
#include <vector>

namespace ov_app::sample {
namespace {

void write_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A small RGBA8 picture of one colour with a faint checker of `checker` (0 for none), its two smaller levels
// too.
std::vector<std::uint8_t> flat_texture(std::array<std::uint8_t, 4> colour, std::uint8_t checker = 12) {
  Ktx2File file{.vk_format = 37, .width = 4, .height = 4};
  for (std::uint32_t side = 4; side >= 1; side /= 2) {
    std::vector<std::uint8_t> level;
    for (std::uint32_t y = 0; y < side; ++y) {
      for (std::uint32_t x = 0; x < side; ++x) {
        const std::uint8_t shade = (x + y) % 2 == 0 ? 0 : checker;
        for (int c = 0; c < 3; ++c)
          level.push_back(static_cast<std::uint8_t>(colour[c] > shade ? colour[c] - shade : 0));
        level.push_back(colour[3]);
      }
    }
    file.levels.push_back(std::move(level));
  }
  return write_ktx2(file);
}

// The kit layers' pictures are kPaintSide texels a side, with every smaller level down to one texel.
constexpr std::uint32_t kPaintSide = 64;

// A layer's pattern at a texel: the paint's brightness (the walls multiply the surface's tint by four times
// its square, so 1 keeps the tint) and the relief's height (0 the face, 1 the deepest groove).
struct Patterned {
  float shade = 1.0f;
  float height = 0.0f;
};

float texel_hash(std::uint32_t a, std::uint32_t b) {
  std::uint32_t h = a * 73856093u ^ b * 19349663u ^ 0x9e3779b9u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffffu) / 65535.0f;
}

// Ashlar: courses of a quarter of the side, blocks of half the side laid half a block over, mortar joints
// two texels wide sunk into the face, each block a little lighter or darker.
Patterned ashlar(std::uint32_t x, std::uint32_t y) {
  constexpr std::uint32_t course = kPaintSide / 4;
  constexpr std::uint32_t block = kPaintSide / 2;
  const std::uint32_t row = y / course;
  const std::uint32_t along = (x + (row % 2) * (block / 2)) % kPaintSide;
  const bool joint = y % course < 2 || along % block < 2;
  if (joint) return {1.2f, 0.8f};
  const float tone = texel_hash(row, along / block);
  const float grain = texel_hash(x, y);
  return {0.86f + 0.22f * tone + 0.06f * grain, 0.1f * grain};
}

// Roof tiles: rows of an eighth of the side, tiles of an eighth laid half a tile over; each row's lower edge
// in the shadow of the row above, the gaps between tiles dark.
Patterned tiles(std::uint32_t x, std::uint32_t y) {
  constexpr std::uint32_t row_side = kPaintSide / 8;
  const std::uint32_t row = y / row_side;
  const std::uint32_t along = (x + (row % 2) * (row_side / 2)) % kPaintSide;
  const float down = static_cast<float>(y % row_side) / static_cast<float>(row_side);
  if (along % row_side == 0) return {0.45f, 0.9f};
  const float tone = texel_hash(row, along / row_side);
  return {(0.8f + 0.3f * tone) * (1.05f - 0.4f * down * down), 0.7f * down};
}

std::uint8_t byte_of(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// sRGB encoding of a linear value.
float srgb(float linear) {
  return linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

// The level below by 2 × 2 averages.
std::vector<std::uint8_t> half_level(const std::vector<std::uint8_t>& level, std::uint32_t side) {
  const std::uint32_t half = side / 2;
  std::vector<std::uint8_t> out(4ull * half * half);
  for (std::uint32_t y = 0; y < half; ++y) {
    for (std::uint32_t x = 0; x < half; ++x) {
      for (std::uint32_t c = 0; c < 4; ++c) {
        std::uint32_t sum = 0;
        for (std::uint32_t k = 0; k < 4; ++k) sum += level[4 * ((2 * y + k / 2) * side + 2 * x + k % 2) + c];
        out[4 * (y * half + x) + c] = static_cast<std::uint8_t>((sum + 2) / 4);
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> with_levels(std::vector<std::uint8_t> top, std::uint32_t vk_format = 37) {
  Ktx2File file{.vk_format = vk_format, .width = kPaintSide, .height = kPaintSide};
  file.levels.push_back(std::move(top));
  for (std::uint32_t side = kPaintSide; side > 1; side /= 2)
    file.levels.push_back(half_level(file.levels.back(), side));
  return write_ktx2(file);
}

// A layer's paint: the pattern's brightness b as the sRGB grey whose linear value p gives 4 p² = b.
std::vector<std::uint8_t> paint_texture(Patterned (*pattern)(std::uint32_t, std::uint32_t)) {
  std::vector<std::uint8_t> level;
  for (std::uint32_t y = 0; y < kPaintSide; ++y) {
    for (std::uint32_t x = 0; x < kPaintSide; ++x) {
      const std::uint8_t grey = byte_of(srgb(0.5f * std::sqrt(pattern(x, y).shade)));
      level.insert(level.end(), {grey, grey, grey, 255});
    }
  }
  return with_levels(std::move(level));
}

// A layer's relief: the normal's x and y from the height's slope in red and green, and one less the
// height in blue.
std::vector<std::uint8_t> relief_texture(Patterned (*pattern)(std::uint32_t, std::uint32_t)) {
  const auto height = [&](std::uint32_t x, std::uint32_t y) { return pattern(x % kPaintSide, y % kPaintSide).height; };
  std::vector<std::uint8_t> level;
  for (std::uint32_t y = 0; y < kPaintSide; ++y) {
    for (std::uint32_t x = 0; x < kPaintSide; ++x) {
      const float sx = height(x + 1, y) - height(x + kPaintSide - 1, y);
      const float sy = height(x, y + 1) - height(x, y + kPaintSide - 1);
      const float nx = std::clamp(sx * 0.5f, -0.7f, 0.7f);
      const float ny = std::clamp(-sy * 0.5f, -0.7f, 0.7f);
      level.insert(level.end(),
                   {byte_of(0.5f + 0.5f * nx), byte_of(0.5f + 0.5f * ny), byte_of(1.0f - height(x, y)), 255});
    }
  }
  return with_levels(std::move(level));
}

// The linear value of an sRGB byte.
float linear(std::uint8_t c) {
  const float v = static_cast<float>(c) / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// The ground's pictures. The cobble relief and the snow keep the renderer's own one-texel values; the
// cobbles are stones of a sixteenth of the side in the renderer's cobble colour, each lighter or darker, in
// darker joints; the fourteen layers are the renderer's layer colours (their means stay those colours, which
// the far ground takes) blotched at two scales, with the height in alpha following the blotches. The layers
// are linear pictures (only the cobble colour is read as sRGB), so their colours are written in linear light.
constexpr std::array<std::uint8_t, 4> kCobbleRelief{128, 153, 150, 255};
constexpr std::array<std::uint8_t, 4> kSnow{196, 237, 255, 128};
constexpr const auto& kGroundLayers = ov_world::ground_files::kLayerPlaceholders;

// Value noise over the picture, wrapping: `cells` cells a side, smoothly joined, 0 to 1.
float wrapped_noise(std::uint32_t x, std::uint32_t y, std::uint32_t cells, std::uint32_t salt) {
  const float step = static_cast<float>(kPaintSide) / static_cast<float>(cells);
  const float fx = static_cast<float>(x) / step, fy = static_cast<float>(y) / step;
  const auto cx = static_cast<std::uint32_t>(fx), cy = static_cast<std::uint32_t>(fy);
  const float tx = fx - static_cast<float>(cx), ty = fy - static_cast<float>(cy);
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const auto corner = [&](std::uint32_t i, std::uint32_t j) { return texel_hash(salt + i % cells, j % cells); };
  const float top = corner(cx, cy) + (corner(cx + 1, cy) - corner(cx, cy)) * sx;
  const float bottom = corner(cx, cy + 1) + (corner(cx + 1, cy + 1) - corner(cx, cy + 1)) * sx;
  return top + (bottom - top) * sy;
}

std::vector<std::uint8_t> ground_layer_texture(std::size_t layer) {
  const std::array<std::uint8_t, 4>& c = kGroundLayers[layer];
  const auto salt = static_cast<std::uint32_t>(1000 * (layer + 1));
  std::vector<std::uint8_t> level;
  for (std::uint32_t y = 0; y < kPaintSide; ++y) {
    for (std::uint32_t x = 0; x < kPaintSide; ++x) {
      const float blotch = 0.65f * wrapped_noise(x, y, 4, salt) + 0.35f * wrapped_noise(x, y, 16, salt + 500);
      const float grain = texel_hash(x + salt, y);
      const float shade = 0.7f + 0.45f * blotch + 0.2f * grain;
      for (int k = 0; k < 3; ++k) level.push_back(byte_of(linear(c[k]) * shade));
      level.push_back(byte_of(static_cast<float>(c[3]) / 255.0f + 0.3f * (blotch - 0.5f) + 0.1f * (grain - 0.5f)));
    }
  }
  return with_levels(std::move(level), 37);
}

std::vector<std::uint8_t> cobble_texture() {
  constexpr std::uint32_t stone = kPaintSide / 16;
  constexpr std::array<std::uint8_t, 3> colour{128, 126, 107};
  std::vector<std::uint8_t> level;
  for (std::uint32_t y = 0; y < kPaintSide; ++y) {
    for (std::uint32_t x = 0; x < kPaintSide; ++x) {
      const std::uint32_t row = y / stone;
      const std::uint32_t along = (x + (row % 2) * (stone / 2)) % kPaintSide;
      const bool joint = y % stone == 0 || along % stone == 0;
      const float shade = joint ? 0.55f : 0.8f + 0.35f * texel_hash(row, along / stone) + 0.1f * texel_hash(x, y);
      for (int k = 0; k < 3; ++k) level.push_back(byte_of(srgb(linear(colour[k]) * shade)));
      level.push_back(255);
    }
  }
  return with_levels(std::move(level), 43);
}

struct SampleSurface {
  const char* name;
  const char* layer;
  std::array<std::uint8_t, 3> colour;  // the atlas band's colour
};

constexpr std::array<SampleSurface, 22> kSurfaces{{
    {"plaster", "stone", {214, 200, 172}}, {"stone", "stone", {150, 146, 138}},
    {"timber", "-", {96, 66, 42}},         {"brick", "-", {150, 78, 58}},
    {"tile", "roof", {140, 64, 48}},       {"shingle", "roof", {104, 84, 70}},
    {"iron", "-", {60, 60, 64}},           {"glass", "-", {40, 50, 60}},
    {"sheet", "-", {120, 120, 126}},       {"slate", "roof", {70, 74, 82}},
    {"thatch", "-", {170, 140, 80}},       {"daub", "-", {190, 170, 130}},
    {"board", "-", {120, 90, 60}},         {"inner", "-", {158, 128, 102}},
    {"cobble", "stone", {130, 126, 118}},  {"ash", "-", {90, 86, 80}},
    {"wattle", "-", {140, 110, 70}},       {"beam", "-", {80, 56, 36}},
    {"lath", "-", {150, 120, 90}},         {"moss", "-", {80, 110, 60}},
    {"hearth", "-", {60, 40, 30}},         {"banner", "-", {160, 40, 40}},
}};

}  // namespace

std::string sample_surfaces() {
  // A surface with a layer is tinted with its atlas colour: the layer's paint only patterns it.
  std::string text = "# name layer turned span depth r g b\n";
  for (const SampleSurface& s : kSurfaces) {
    const bool roof = std::string_view(s.layer) == "roof";
    const bool layered = std::string_view(s.layer) != "-";
    const auto tint = [&](int c) { return layered ? linear(s.colour[c]) : 1.0f; };
    text += fmt::format("{} {} {} {} {} {:.4f} {:.4f} {:.4f}\n", s.name, s.layer, roof ? 1 : 0, roof ? 1.5 : 2.0,
                        roof ? 0.02 : 0.0, tint(0), tint(1), tint(2));
  }
  return text;
}

std::string sample_lights(std::int32_t rings) {
  // The sample chunks' four houses stand at (8 or 24, 8 or 24) + 4 and 3 m within the chunk: 8 by 6 m.
  std::string text = "# b x z cos sin width depth wake bed gloom; l x y z flame; s x y z style meal\n";
  for (std::int32_t j = -rings; j <= rings; ++j) {
    for (std::int32_t i = -rings; i <= rings; ++i) {
      for (int h = 0; h < 4; ++h) {
        const double x = 64.0 * i + 8.0 + 16.0 * (h % 2) + 4.0;
        const double z = 64.0 * j + 8.0 + 16.0 * (h / 2) + 3.0;
        text += fmt::format("b {} {} 1 0 8 6 {} {} {}\n", x, z, 5.5 + 0.5 * h, 21.5 + h, h == 3 ? -1.0 : 0.4);
        text += fmt::format("s {} 27 {} {} {}\n", x + 2.0, z, 1 + h % 2, h);
      }
      // A street lamp 3 m over the levelled ground between the front houses, and in every third chunk a fire
      // on the ground behind the back row.
      text += fmt::format("l {} 23.3 {} 0\n", 64.0 * i + 20.0, 64.0 * j + 16.0);
      if ((i + j) % 3 == 0) text += fmt::format("l {} 20.8 {} 1\n", 64.0 * i + 20.0, 64.0 * j + 34.0);
    }
  }
  return text;
}

void write_sample_kit(const std::filesystem::path& folder, std::int32_t rings) {
  const std::string surfaces = sample_surfaces();
  write_bytes(folder / ov_world::kit_files::kSurfacesPath,
              std::span(reinterpret_cast<const std::uint8_t*>(surfaces.data()), surfaces.size()));
  // The atlas: one 8 × 4 band per surface, opaque but for the glass's lower half.
  constexpr std::uint32_t kBand = 4;
  ov_assets::sample::PngWriter png{8, kBand * static_cast<std::uint32_t>(kSurfaces.size()), 8,
                                   ov_assets::sample::kRgba};
  for (std::size_t s = 0; s < kSurfaces.size(); ++s) {
    for (std::uint32_t y = 0; y < kBand; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) {
        for (const std::uint8_t c : kSurfaces[s].colour) png.samples.push_back(c);
        png.samples.push_back(std::string_view(kSurfaces[s].name) == "glass" && y >= kBand / 2 ? 96 : 255);
      }
    }
  }
  write_bytes(folder / ov_world::kit_files::kAtlasPath, png.bytes());
  write_bytes(folder / "textures/kit-stone.ktx2", paint_texture(&ashlar));
  write_bytes(folder / "textures/kit-stone-n.ktx2", relief_texture(&ashlar));
  write_bytes(folder / "textures/kit-roof.ktx2", paint_texture(&tiles));
  write_bytes(folder / "textures/kit-roof-n.ktx2", relief_texture(&tiles));
  // The cliff pictures at the renderer's own one-texel values: the paint's factor 1, the stone maps' 128 grey.
  write_bytes(folder / ov_world::ground_files::kCliffPaintPath, flat_texture({128, 0, 0, 128}, 0));
  write_bytes(folder / ov_world::ground_files::kStoneMapsPath, flat_texture({128, 128, 128, 255}, 0));
  const auto& ground = ov_world::ground_files::kGroundPaths;
  write_bytes(folder / ground[0], cobble_texture());
  write_bytes(folder / ground[1], flat_texture(kCobbleRelief, 0));
  write_bytes(folder / ground[2], flat_texture(kSnow, 0));
  for (std::size_t l = 0; l < kGroundLayers.size(); ++l)
    write_bytes(folder / ground[ov_world::ground_files::kFirstLayerTexture + l], ground_layer_texture(l));
  const std::string lights = sample_lights(rings);
  write_bytes(folder / "chunks/lights.txt",
              std::span(reinterpret_cast<const std::uint8_t*>(lights.data()), lights.size()));
}

}  // namespace ov_app::sample
