// Photographs every interface screen with ui_shot on a display of its own and checks each picture: its size
// (from the PNG header), the colours at the screen's known points, how much of each text rectangle its glyphs
// cover, and the words tesseract reads off it. The pictures stay in build/ui_shots/ for a person to look at.
#include "ov_app/testing/ui_shots.hpp"
#include "ov_assets/image/png.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::array<int, 3> at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Width and height from the IHDR chunk, which follows the 8-byte signature and the chunk's length and type.
std::optional<std::array<std::uint32_t, 2>> header_size(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 24) return std::nullopt;
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
  };
  return std::array<std::uint32_t, 2>{be32(16), be32(20)};
}

std::string run_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
  ::pclose(pipe);
  return out;
}

bool has_tesseract() { return std::system("command -v tesseract >/dev/null 2>&1") == 0; }

// Runs ui_shot with `arguments` on a display of its own: the read-back takes the window from the screen, and
// other test programs open windows on the shared display.
int run_ui_shot(const std::string& arguments) {
  const std::string command = std::string("env -u OV_DISPLAY_STARTED ") + OV_WITH_DISPLAY + " " + OV_UI_SHOT + " " + arguments;
  return std::system(command.c_str());
}

// Holds the picture `png` against what the screen `screen` draws: its size, its fills, its texts' glyph
// coverage and the words a reader finds.
void check_picture(const std::string& screen, const std::filesystem::path& png) {
  const std::vector<std::uint8_t> bytes = file_bytes(png);
  const auto size = header_size(bytes);
  ASSERT_TRUE(size.has_value());
  const auto [width, height] = ov_app::testing::ui_shot_size(screen);
  EXPECT_EQ((*size)[0], width);
  EXPECT_EQ((*size)[1], height);
  const auto decoded = ov_assets::image::decode_png(bytes);
  ASSERT_TRUE(decoded.has_value());
  Picture picture{decoded->width, decoded->height, {}};
  const auto px = decoded->pixels.bytes();
  picture.rgba.assign(px.begin(), px.end());

  const ov_app::testing::UiShot shot = ov_app::testing::ui_shot(screen, width, height);
  ASSERT_FALSE(shot.fills.empty());
  for (const auto& fill : shot.fills) {
    const auto got = picture.at(fill.x, fill.y);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(got[k], fill.rgb[k], 2) << screen << ": " << fill.name << " at " << fill.x << ", " << fill.y
                                          << " channel " << k;
    }
  }
  for (const auto& text : shot.texts) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const auto x0 = static_cast<std::uint32_t>(std::clamp(text.rect[0], 0.0f, w - 1));
    const auto y0 = static_cast<std::uint32_t>(std::clamp(text.rect[1], 0.0f, h - 1));
    const auto x1 = static_cast<std::uint32_t>(std::clamp(text.rect[0] + text.rect[2], 1.0f, w));
    const auto y1 = static_cast<std::uint32_t>(std::clamp(text.rect[1] + text.rect[3], 1.0f, h));
    std::size_t near = 0, all = 0;
    for (std::uint32_t y = y0; y < y1; ++y) {
      for (std::uint32_t x = x0; x < x1; ++x) {
        const auto got = picture.at(x, y);
        int d = 0;
        for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(got[k] - text.rgb[k]));
        near += d <= 24 ? 1 : 0;
        ++all;
      }
    }
    ASSERT_GT(all, 0u) << text.text;
    const double share = static_cast<double>(near) / static_cast<double>(all);
    EXPECT_GE(share, 0.02) << screen << ": " << text.text;
    EXPECT_LE(share, 0.60) << screen << ": " << text.text;
  }
  if (!has_tesseract()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  // One thread: its OpenMP workers spin while they wait, which on a machine busy with other tests cost many
  // times the reading itself.
  const std::string read = run_output("OMP_THREAD_LIMIT=1 tesseract " + png.string() + " stdout 2>/dev/null");
  for (const std::string& word : shot.words) {
    EXPECT_NE(read.find(word), std::string::npos) << screen << ": \"" << word << "\" not read in:\n" << read;
  }
}

std::filesystem::path shot_folder() {
  const std::filesystem::path folder = OV_UI_SHOTS;
  std::filesystem::create_directories(folder);
  return folder;
}

class UiShotTest : public ::testing::TestWithParam<std::string> {};

TEST_P(UiShotTest, ThePictureShowsTheScreen) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (scripts/test starts one)";
  const std::string screen = GetParam();
  const std::filesystem::path png = shot_folder() / (screen + ".png");
  std::filesystem::remove(png);
  ASSERT_EQ(run_ui_shot(screen + " " + png.string()), 0) << screen;
  check_picture(screen, png);
}

// The screens CI photographs: of the settings pages only three, each shot costing half a minute there.
const std::vector<std::string> kCheckedInCi = {"kit",  "fade",  "banner", "hud",  "hud-touch", "hud-small",
                                               "wheel", "message", "fallen", "law", "cell", "frame", "map",
                                               "map-edge", "settings-display", "settings-input",
                                               "settings-short", "barber", "items", "chat-open"};

// The account pages share one ui_shot run, one display and one renderer: it is the start of those that costs.
const std::vector<std::string> kAccountScreens = {"account-signin", "account-yours", "account-play", "account-boards"};

// Every other screen ui_shot knows, checked the same way on demand (--gtest_also_run_disabled_tests).
std::vector<std::string> other_screens() {
  std::vector<std::string> out;
  for (const std::string_view name : ov_app::testing::ui_shot_names()) {
    const bool checked = std::find(kCheckedInCi.begin(), kCheckedInCi.end(), name) != kCheckedInCi.end() ||
                         std::find(kAccountScreens.begin(), kAccountScreens.end(), name) != kAccountScreens.end();
    if (!checked) out.emplace_back(name);
  }
  return out;
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Screens, UiShotTest, ::testing::ValuesIn(kCheckedInCi), test_name);
INSTANTIATE_TEST_SUITE_P(DISABLED_OtherScreens, UiShotTest, ::testing::ValuesIn(other_screens()), test_name);

class AccountShotTest : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") == nullptr) return;
    std::string arguments = "--into " + shot_folder().string();
    for (const std::string& screen : kAccountScreens) {
      std::filesystem::remove(shot_folder() / (screen + ".png"));
      arguments += " " + screen;
    }
    status_ = run_ui_shot(arguments);
  }
  static inline int status_ = -1;
};

TEST_P(AccountShotTest, ThePictureShowsThePage) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (scripts/test starts one)";
  ASSERT_EQ(status_, 0) << "ui_shot --into failed";
  check_picture(GetParam(), shot_folder() / (GetParam() + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Pages, AccountShotTest, ::testing::ValuesIn(kAccountScreens), test_name);

}  // namespace
