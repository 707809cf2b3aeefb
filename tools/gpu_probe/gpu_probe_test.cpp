#include <gtest/gtest.h>
#include <zlib.h>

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

std::uint32_t be32(const std::string& bytes, std::size_t at) {
  return std::uint32_t{static_cast<std::uint8_t>(bytes[at])} << 24 |
         std::uint32_t{static_cast<std::uint8_t>(bytes[at + 1])} << 16 |
         std::uint32_t{static_cast<std::uint8_t>(bytes[at + 2])} << 8 | static_cast<std::uint8_t>(bytes[at + 3]);
}

// Reads the 8-bit RGB, unfiltered, uninterlaced PNG the probe writes; none for anything else.
std::optional<Picture> read_png(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < 8 || bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return std::nullopt;
  Picture picture;
  std::string packed;
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint64_t length = be32(bytes, at);
    if (length > bytes.size() - at - 12) return std::nullopt;
    const std::string type = bytes.substr(at + 4, 4);
    const std::string data = bytes.substr(at + 8, length);
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), static_cast<uInt>(length + 4)));
    if (crc != be32(bytes, at + 8 + length)) return std::nullopt;
    if (type == "IHDR") {
      if (data.size() != 13 || data.compare(8, 5, std::string("\x08\x02\x00\x00\x00", 5)) != 0) return std::nullopt;
      picture.width = be32(data, 0);
      picture.height = be32(data, 4);
    } else if (type == "IDAT") {
      packed += data;
    }
    at += 12 + length;
  }
  if (picture.width == 0 || picture.height == 0 || picture.width > 4096 || picture.height > 4096) return std::nullopt;
  const std::size_t row = std::size_t{picture.width} * 3 + 1;
  std::vector<std::uint8_t> raw(row * picture.height);
  uLongf raw_size = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      raw_size != raw.size()) {
    return std::nullopt;
  }
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    if (raw[y * row] != 0) return std::nullopt;
    picture.rgb.insert(picture.rgb.end(), raw.begin() + std::ptrdiff_t(y * row + 1),
                       raw.begin() + std::ptrdiff_t((y + 1) * row));
  }
  return picture;
}

TEST(GpuProbe, WritesTheWindowWithItsFourQuadrants) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (scripts/test starts one)";
  const std::filesystem::path png =
      std::filesystem::temp_directory_path() / ("gpu_probe_" + std::to_string(::getpid()) + ".png");
  // The probe reads its window back from the screen, and a region another window covers reads back
  // undefined. Test programs running beside this one open windows at the same origin on the shared display,
  // so the probe gets a private display of its own.
  const std::string command =
      std::string("env -u OV_DISPLAY_STARTED ") + OV_WITH_DISPLAY + " " + OV_GPU_PROBE + " " + png.string();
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
                              std::string(OV_GPU_PROBE) + " " + png.string() + " 2>" + err.string();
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
