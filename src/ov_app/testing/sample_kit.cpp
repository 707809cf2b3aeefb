/*
 * Writes a small synthetic kit under a folder: a text table of surfaces, a PNG atlas, 4 × 4 KTX2
 * textures and a text list of houses and lights. One constant table feeds both the surface text
 * and the atlas, so the nth surface line and the nth band of the picture are the same surface. The
 * text builders touch no disk and can be called by themselves; write_sample_kit puts their results
 * through the byte writer.
 */
#include "ov_app/testing/sample_kit.hpp"

#include "ov_app/testing/ktx2_writer.hpp"
#include "ov_app/textures/loader.hpp"
#include "ov_app/walls/kit.hpp"
#include "ov_assets/testing/png_writer.hpp"

#include <fmt/format.h>

#include <array>
#include <fstream>
#include <span>
#include <vector>

namespace ov_app::testing {
namespace {

void write_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  // An ofstream makes no folders, so the parent must exist before the file is opened. The stream
  // is a temporary: the file is closed when the statement ends.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A small RGBA8 picture of one colour with a faint checker, its two smaller levels too.
std::vector<std::uint8_t> flat_texture(std::array<std::uint8_t, 4> colour) {
  Ktx2File file{.vk_format = 37, .width = 4, .height = 4};
  // Runs for sides 4, 2 and 1; the next halving gives 0 and ends it. The levels go in largest
  // first, 64, 16 and 4 bytes.
  for (std::uint32_t side = 4; side >= 1; side /= 2) {
    std::vector<std::uint8_t> level;
    for (std::uint32_t y = 0; y < side; ++y) {
      for (std::uint32_t x = 0; x < side; ++x) {
        const std::uint8_t shade = (x + y) % 2 == 0 ? 0 : 12;
        // Stops at 0: a channel of 8 less 12 would wrap to 252 as a byte. Alpha takes no shade, so
        // a value carried there is the same in each pixel.
        for (int c = 0; c < 3; ++c) level.push_back(static_cast<std::uint8_t>(colour[c] > shade ? colour[c] - shade : 0));
        level.push_back(colour[3]);
      }
    }
    file.levels.push_back(std::move(level));
  }
  return write_ktx2(file);
}

struct SampleSurface {
  const char* name;
  const char* layer;
  std::array<std::uint8_t, 3> colour;  // the atlas band's colour
};

constexpr std::array<SampleSurface, 22> kSurfaces{{
    {"plaster", "-", {214, 200, 172}}, {"stone", "stone", {150, 146, 138}}, {"timber", "-", {96, 66, 42}},
    {"brick", "-", {150, 78, 58}},     {"tile", "roof", {140, 64, 48}},     {"shingle", "roof", {104, 84, 70}},
    {"iron", "-", {60, 60, 64}},       {"glass", "-", {40, 50, 60}},        {"sheet", "-", {120, 120, 126}},
    {"slate", "roof", {70, 74, 82}},   {"thatch", "-", {170, 140, 80}},     {"daub", "-", {190, 170, 130}},
    {"board", "-", {120, 90, 60}},     {"inner", "-", {158, 128, 102}},     {"cobble", "stone", {130, 126, 118}},
    {"ash", "-", {90, 86, 80}},        {"wattle", "-", {140, 110, 70}},     {"beam", "-", {80, 56, 36}},
    {"lath", "-", {150, 120, 90}},     {"moss", "-", {80, 110, 60}},        {"hearth", "-", {60, 40, 30}},
    {"banner", "-", {160, 40, 40}},
}};

}  // namespace

std::string sample_surfaces() {
  std::string text = "# name layer turned span depth r g b\n";
  for (const SampleSurface& s : kSurfaces) {
    const bool roof = std::string_view(s.layer) == "roof";
    // A tile line reads "tile roof 1 1.5 0.02 1 1 1". The table's colour is not written here; it
    // goes to the atlas alone.
    text += fmt::format("{} {} {} {} {} 1 1 1\n", s.name, s.layer, roof ? 1 : 0, roof ? 1.5 : 2.0, roof ? 0.02 : 0.0);
  }
  return text;
}

std::string sample_lights(std::int32_t rings) {
  // The sample chunks' four houses stand at (8 or 24, 8 or 24) + 4 and 3 m within the chunk: 8 by 6 m.
  std::string text = "# b x z cos sin width depth wake bed gloom; l x y z flame; s x y z style meal\n";
  // Covers (2 × rings + 1)² chunks about chunk 0, 0: rings 0 gives one, 1 gives nine with 36
  // houses, and a negative count leaves the heading alone.
  for (std::int32_t j = -rings; j <= rings; ++j) {
    for (std::int32_t i = -rings; i <= rings; ++i) {
      for (int h = 0; h < 4; ++h) {
        const double x = 64.0 * i + 8.0 + 16.0 * (h % 2) + 4.0;
        const double z = 64.0 * j + 8.0 + 16.0 * (h / 2) + 3.0;
        // Wake and bed grow with h: 5.5 and 21.5 for the first house, 7 and 24.5 for the last, not
        // wrapped at 24.
        text += fmt::format("b {} {} 1 0 8 6 {} {} {}\n", x, z, 5.5 + 0.5 * h, 21.5 + h, h == 3 ? -1.0 : 0.4);
        text += fmt::format("s {} 27 {} {} {}\n", x + 2.0, z, 1 + h % 2, h);
      }
      text += fmt::format("l {} 21 {} 0\n", 64.0 * i + 20.0, 64.0 * j + 16.0);
      // Works for negative chunks too, as a remainder of 0 has no sign: i = -1, j = -2 gets this
      // light.
      if ((i + j) % 3 == 0) text += fmt::format("l {} 20.5 {} 1\n", 64.0 * i + 30.0, 64.0 * j + 40.0);
    }
  }
  return text;
}

void write_sample_kit(const std::filesystem::path& folder, std::int32_t rings) {
  const std::string surfaces = sample_surfaces();
  write_bytes(folder / walls::kSurfacesPath,
              std::span(reinterpret_cast<const std::uint8_t*>(surfaces.data()), surfaces.size()));
  // The atlas: one 8 × 4 band per surface, opaque but for the glass's lower half.
  constexpr std::uint32_t kBand = 4;
  ov_assets::testing::PngWriter png{8, kBand * static_cast<std::uint32_t>(kSurfaces.size()), 8,
                                    ov_assets::testing::kRgba};
  for (std::size_t s = 0; s < kSurfaces.size(); ++s) {
    for (std::uint32_t y = 0; y < kBand; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) {
        for (const std::uint8_t c : kSurfaces[s].colour) png.samples.push_back(c);
        // The glass is surface 7, so its band is picture rows 28 to 31, and rows 30 and 31 get
        // alpha 96.
        png.samples.push_back(std::string_view(kSurfaces[s].name) == "glass" && y >= kBand / 2 ? 96 : 255);
      }
    }
  }
  write_bytes(folder / walls::kAtlasPath, png.bytes());
  write_bytes(folder / "textures/kit-stone.ktx2", flat_texture({150, 146, 138, 255}));
  write_bytes(folder / "textures/kit-stone-n.ktx2", flat_texture({128, 128, 255, 255}));
  write_bytes(folder / "textures/kit-roof.ktx2", flat_texture({140, 64, 48, 255}));
  write_bytes(folder / "textures/kit-roof-n.ktx2", flat_texture({128, 128, 255, 255}));
  const auto ground = textures::ground_texture_files();
  for (std::size_t k = 0; k < ground.size(); ++k) {
    // A level for each file: 60, 69, 78 and so on, within a byte up to k = 21 (249). Kind 0
    // carries it in the colour, the others in alpha.
    const auto v = static_cast<std::uint8_t>(60 + 9 * k);
    write_bytes(folder / ground[k].path,
                flat_texture(ground[k].kind == 0 ? std::array<std::uint8_t, 4>{v, v, v, 255}
                                                 : std::array<std::uint8_t, 4>{128, 128, 255, v}));
  }
  const std::string lights = sample_lights(rings);
  write_bytes(folder / "chunks/lights.txt", std::span(reinterpret_cast<const std::uint8_t*>(lights.data()), lights.size()));
}

}  // namespace ov_app::testing
