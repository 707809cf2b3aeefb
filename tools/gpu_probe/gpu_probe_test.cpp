#include "ov_assets/image/png.hpp"
#include "ov_base/testing/source_tree.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;  // rows top to bottom

  std::array<int, 3> at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// The probe's PNG read back through the game's own decoder; none when it does not decode.
std::optional<Picture> read_png(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto decoded = ov_assets::image::decode_png(bytes);
  if (!decoded) return std::nullopt;
  Picture picture{decoded->width, decoded->height, {}};
  const auto rgba = decoded->pixels.bytes();
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) picture.rgb.insert(picture.rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  return picture;
}

TEST(GpuProbe, WritesTheWindowWithItsFourQuadrants) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (scripts/test starts one)";
  const std::filesystem::path png =
      std::filesystem::temp_directory_path() / ("gpu_probe_" + std::to_string(::getpid()) + ".png");
  // The probe reads its window back from the screen, and a region another window covers reads back
  // undefined. Test programs running beside this one open windows at the same origin on the shared display,
  // so the probe gets a private display of its own.
  const std::string command = "env -u OV_DISPLAY_STARTED " + ov_base::testing::with_display() + " " +
                              ov_base::testing::built_program(OV_GPU_PROBE) + " " + png.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::optional<Picture> picture = read_png(png);
  std::filesystem::remove(png);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 320u);
  EXPECT_EQ(picture->height, 240u);
  struct Case {
    const char* name;
    std::uint32_t x, y;  // the quadrant's first and last pixel on each side are both checked
    std::array<int, 3> rgb;
  };
  const Case cases[] = {
      {"top left red", 0, 0, {255, 0, 0}},
      {"top right green", 160, 0, {0, 255, 0}},
      {"bottom left blue", 0, 120, {0, 0, 255}},
      {"bottom right white", 160, 120, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    for (const auto& [dx, dy] : {std::pair{0u, 0u}, {159u, 0u}, {0u, 119u}, {159u, 119u}, {80u, 60u}}) {
      const std::array<int, 3> got = picture->at(c.x + dx, c.y + dy);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k], c.rgb[k], 1) << c.name << " at " << c.x + dx << ", " << c.y + dy << " channel " << k;
      }
    }
  }
}

TEST(GpuProbe, WithoutAVulkanDriverExitsWithTheConstructionsText) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (scripts/test starts one)";
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::filesystem::path png = dir / ("gpu_probe_none_" + std::to_string(::getpid()) + ".png");
  const std::filesystem::path err = dir / ("gpu_probe_none_" + std::to_string(::getpid()) + ".txt");
  const std::string command = "VK_DRIVER_FILES=/nonexistent.json VK_ICD_FILENAMES=/nonexistent.json " +
                              ov_base::testing::built_program(OV_GPU_PROBE) + " " + png.string() + " 2>" + err.string();
  const int status = std::system(command.c_str());
  std::ifstream file(err);
  std::string text;
  std::getline(file, text);
  std::filesystem::remove(err);
  ASSERT_TRUE(WIFEXITED(status)) << command;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(text, "surface: the instance has no Vulkan back end");
  EXPECT_FALSE(std::filesystem::exists(png));
}

}  // namespace
