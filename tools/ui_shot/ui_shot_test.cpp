// Photographs every interface screen with ui_shot on a display of its own and checks each picture: its size
// (from the PNG header), the colours at the screen's known points, how much of each text rectangle its glyphs
// cover, and the words tesseract reads off it (or off a copy made for reading), and not the near words it
// does not show. The pictures stay in build/ui_shots/ for a person to look at.
#include "ov_app/testing/ui_shots.hpp"
#include "ov_assets/image/png.hpp"
#include "ov_base/testing/source_tree.hpp"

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

// What tesseract reads off a picture file with page segmentation mode `psm`. One thread: its OpenMP workers
// spin while they wait, which on a machine busy with other tests cost many times the reading itself.
std::string tesseract(const std::filesystem::path& picture, int psm) {
  return run_output("OMP_THREAD_LIMIT=1 tesseract " + picture.string() + " stdout --psm " + std::to_string(psm) +
                    " 2>/dev/null");
}

// The screens draw light words on dark panels and inside light-rimmed buttons, which tesseract reads badly
// (nothing at all on some panels: its threshold falls between the black window and the panel's fill). The
// copy a second reading takes is dark words on white, twice the size: each pixel's brightest channel,
// stretched so that the panel and button fills (at most about 75) go black and the words (from about 150)
// white, with the rims and bars (bright runs longer than any glyph's stroke at these sizes) taken out, then
// swapped light for dark. Written as a PGM picture, which tesseract reads.
void write_reading_copy(const Picture& p, const std::filesystem::path& pgm) {
  constexpr int kLow = 50, kHigh = 180, kBright = 128;
  constexpr std::uint32_t kLongAcross = 40, kLongDown = 24, kScale = 2;
  const std::uint32_t w = p.width, h = p.height;
  std::vector<std::uint8_t> grey(std::size_t{w} * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const auto c = p.at(x, y);
      const int v = std::max({c[0], c[1], c[2]});
      grey[std::size_t{y} * w + x] = static_cast<std::uint8_t>(std::clamp((v - kLow) * 255 / (kHigh - kLow), 0, 255));
    }
  }
  std::vector<bool> rim(grey.size(), false);
  const auto mark_runs = [&](std::uint32_t lines, std::uint32_t length, std::uint32_t longest, auto index) {
    for (std::uint32_t line = 0; line < lines; ++line) {
      std::uint32_t start = 0;
      for (std::uint32_t at = 0; at <= length; ++at) {
        const bool bright = at < length && grey[index(line, at)] >= kBright;
        if (bright) continue;
        if (at - start >= longest) {
          for (std::uint32_t k = start; k < at; ++k) rim[index(line, k)] = true;
        }
        start = at + 1;
      }
    }
  };
  mark_runs(h, w, kLongAcross, [&](std::uint32_t y, std::uint32_t x) { return std::size_t{y} * w + x; });
  mark_runs(w, h, kLongDown, [&](std::uint32_t x, std::uint32_t y) { return std::size_t{y} * w + x; });
  std::string out = "P5\n" + std::to_string(w * kScale) + " " + std::to_string(h * kScale) + "\n255\n";
  std::string row;
  for (std::uint32_t y = 0; y < h; ++y) {
    row.clear();
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t i = std::size_t{y} * w + x;
      const char v = static_cast<char>(255 - (rim[i] ? 0 : grey[i]));
      row.append(kScale, v);
    }
    for (std::uint32_t k = 0; k < kScale; ++k) out += row;
  }
  std::ofstream(pgm, std::ios::binary) << out;
}

// Words a screen does not show, though they are near ones it does: every reading of the picture must miss
// them, so that the extra readings cannot pass a word that is not there.
struct NotShown {
  std::string_view screen, word;
};
constexpr NotShown kNotShown[] = {
    {"items", "Drop none"}, {"talk", "Farewells"}, {"pause", "Back to town"}, {"waves", "Close game"},
};

// Everything read off the picture: tesseract over the picture itself and, when that misses one of `words`
// (or `more` asks for them anyway), over the reading copy, as one page and as scattered text.
std::string read_picture(const Picture& picture, const std::filesystem::path& png,
                         const std::vector<std::string>& words, bool more) {
  std::string read = tesseract(png, 3);
  const bool all = std::all_of(words.begin(), words.end(),
                               [&](const std::string& word) { return read.find(word) != std::string::npos; });
  if (all && !more) return read;
  std::filesystem::path copy = png;
  copy.replace_extension(".reading.pgm");
  write_reading_copy(picture, copy);
  read += "\n-- the reading copy:\n" + tesseract(copy, 3);
  read += "\n-- the reading copy as scattered text:\n" + tesseract(copy, 11);
  std::filesystem::remove(copy);
  return read;
}

// Runs ui_shot with `arguments` on a display of its own: the read-back takes the window from the screen, and
// other test programs open windows on the shared display.
int run_ui_shot(const std::string& arguments) {
  const std::string command = "env -u OV_DISPLAY_STARTED " + ov_base::testing::with_display() + " " +
                              ov_base::testing::built_program(OV_UI_SHOT) + " " + arguments;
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
    EXPECT_GE(share, text.least_share) << screen << ": " << text.text;
    EXPECT_LE(share, 0.60) << screen << ": " << text.text;
  }
  if (!has_tesseract()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  const bool decoys = std::any_of(std::begin(kNotShown), std::end(kNotShown),
                                  [&](const NotShown& n) { return n.screen == screen; });
  const std::string read = read_picture(picture, png, shot.words, decoys);
  for (const std::string& word : shot.words) {
    EXPECT_NE(read.find(word), std::string::npos) << screen << ": \"" << word << "\" not read in:\n" << read;
  }
  for (const NotShown& n : kNotShown) {
    if (n.screen != screen) continue;
    EXPECT_EQ(read.find(n.word), std::string::npos) << screen << ": \"" << n.word << "\", not shown, read in:\n"
                                                    << read;
  }
}

std::filesystem::path shot_folder() {
  const std::filesystem::path folder = ov_base::testing::build_tree() / "ui_shots";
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

// The screens CI photographs: of the settings pages only three, each shot costing half a minute there; of the
// panels and the front end those whose words the picture itself gives, without the reading copy.
const std::vector<std::string> kCheckedInCi = {"kit",  "fade",  "banner", "hud",  "hud-touch", "hud-small",
                                               "wheel", "message", "fallen", "law", "cell", "frame", "map",
                                               "map-edge", "settings-display", "settings-input",
                                               "settings-short", "barber", "items", "sheet", "chat-open",
                                               "trader", "items-small", "chat-feed", "join"};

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
