#include "ov_audio/sample/sample_banks.hpp"

#include "ov_audio/bank.hpp"
#include "ov_audio/cues.hpp"
#include "ov_audio/sample/bank_writer.hpp"
#include "ov_audio/sample/cue_build.hpp"
#include "ov_base/fatal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <future>
#include <string>

namespace ov_audio::sample {
namespace {

// Per bank row, the cue each take is rendered from: the cue table's bank recipes and the cue recipes that ask
// a row for takes, each take given to a cue whose range holds it (a take no cue names goes to its neighbour's).
constexpr std::array<std::uint8_t, 6> kGrassTakes{18, 18, 18, 18, 18, 18};
constexpr std::array<std::uint8_t, 8> kCrackleTakes{121, 121, 121, 121, 121, 121, 121, 121};
constexpr std::array<std::uint8_t, 3> kSteelTakes{11, 14, 11};
constexpr std::array<std::uint8_t, 2> kSwingTakes{0, 1};
constexpr std::array<std::uint8_t, 5> kCreakTakes{35, 35, 35, 105, 105};
constexpr std::array<std::uint8_t, 3> kHowlTakes{93, 93, 94};
constexpr std::array<std::uint8_t, 6> kStoneTakes{19, 19, 19, 19, 19, 19};
constexpr std::array<std::uint8_t, 6> kGravelTakes{21, 21, 21, 21, 21, 21};
constexpr std::array<std::uint8_t, 6> kFloorTakes{20, 20, 20, 20, 20, 20};
constexpr std::array<std::uint8_t, 2> kSplashTakes{57, 58};
constexpr std::array<std::uint8_t, 6> kWadeTakes{59, 59, 59, 60, 60, 60};
constexpr std::array<std::uint8_t, 6> kHoofTakes{65, 65, 62, 62, 62, 62};
constexpr std::array<std::uint8_t, 6> kHorseTakes{67, 67, 67, 67, 63, 63};
constexpr std::array<std::uint8_t, 3> kBearTakes{100, 99, 99};
constexpr std::array<std::uint8_t, 6> kThunderTakes{127, 127, 128, 128, 128, 128};
constexpr std::array<std::uint8_t, 7> kHitTakes{72, 6, 6, 6, 34, 34, 34};
constexpr std::array<std::uint8_t, 2> kBowTakes{37, 37};
constexpr std::array<std::uint8_t, 10> kThingsTakes{75, 75, 77, 77, 77, 77, 77, 80, 80, 80};
constexpr std::array<std::uint8_t, 13> kFarmTakes{81, 81, 82, 83, 83, 83, 83, 83, 87, 87, 87, 87, 87};
constexpr std::array<std::uint8_t, 18> kBirdsTakes{133, 133, 133, 130, 130, 130, 103, 140, 104,
                                                   104, 104, 70,  70,  70,  118, 118, 118, 118};
constexpr std::array<std::uint8_t, 9> kIceTakes{54, 54, 54, 142, 44, 44, 44, 44, 44};
constexpr std::array<std::uint8_t, 5> kBodyTakes{22, 27, 26, 26, 73};

constexpr std::array<std::span<const std::uint8_t>, bank::kRows> kTakeCues{
    kGrassTakes, kCrackleTakes, kSteelTakes, kSwingTakes, kCreakTakes, kHowlTakes, kStoneTakes,   kGravelTakes,
    kFloorTakes, kSplashTakes,  kWadeTakes,  kHoofTakes,  kHorseTakes, kBearTakes, kThunderTakes, kHitTakes,
    kBowTakes,   kThingsTakes,  kFarmTakes,  kBirdsTakes, kIceTakes,   kBodyTakes};

constexpr float kBankRate = 48000.0f;
// Takes are kept short: the sample world is written for every test run, and a longer sound plays its take
// and ends (a take's length is the sound's length).
constexpr float kShortestTake = 0.05f;
constexpr float kLongestTake = 1.5f;
constexpr float kTakePeak = 0.7f;
constexpr std::size_t kTakeFade = 480;  // 10 ms
constexpr std::size_t kTakeGap = 240;   // silence between takes, so no take starts inside another's tail

// The synthesised form of `cue` with its seed, at full intensity and the usual pitch.
std::vector<float> rendered_take(std::uint8_t cue, std::uint32_t seed) {
  CueBuild build(seed);
  build.ctx.p[0] = 1.0f;
  build.ctx.p[1] = 1.0f;
  const float length = cues::synthesise_cue(cue, build.ctx, 0.0f);
  std::vector<float> take =
      build.render(std::clamp(std::isfinite(length) ? length : kLongestTake, kShortestTake, kLongestTake));
  float peak = 0.0f;
  for (const float v : take) peak = std::max(peak, std::abs(v));
  if (!(peak > 1e-6f)) ov_base::fatal("cue {} renders silence: no take for a sample bank", cue);
  const std::size_t fade = std::min(kTakeFade, take.size());
  for (std::size_t i = 0; i < take.size(); ++i) {
    const std::size_t left = take.size() - i;
    const float edge = left < fade ? static_cast<float>(left) / static_cast<float>(fade) : 1.0f;
    take[i] *= kTakePeak / peak * edge;
  }
  return take;
}

}  // namespace

std::span<const std::uint8_t> sample_bank_cues(std::uint8_t row) {
  if (row >= kTakeCues.size()) ov_base::fatal("no sound bank row {}", row);
  return kTakeCues[row];
}

std::vector<std::uint8_t> sample_bank(std::uint8_t row) {
  const std::span<const std::uint8_t> cues = sample_bank_cues(row);
  BankFile file;
  file.rate = static_cast<std::uint32_t>(kBankRate);
  std::string takes = "OV_TAKES=";
  for (std::size_t i = 0; i < cues.size(); ++i) {
    const std::vector<float> take =
        rendered_take(cues[i], static_cast<std::uint32_t>(row) * 64u + static_cast<std::uint32_t>(i));
    if (i > 0) takes += ',';
    takes += fmt::format("{}:{}", file.samples.size(), take.size());
    file.samples.insert(file.samples.end(), take.begin(), take.end());
    file.samples.insert(file.samples.end(), kTakeGap, 0.0f);
  }
  file.comments = {takes};
  return write_bank(file);
}

void write_sample_banks(const std::filesystem::path& folder) {
  const std::filesystem::path sounds = folder / "sounds";
  std::filesystem::create_directories(sounds);
  // The banks are rendered and encoded side by side: together they are most of the sample world's writing time.
  std::vector<std::future<std::vector<std::uint8_t>>> banks;
  for (std::size_t row = 0; row < bank::kBankNames.size(); ++row) {
    banks.push_back(std::async(std::launch::async, [row] { return sample_bank(static_cast<std::uint8_t>(row)); }));
  }
  for (std::size_t row = 0; row < bank::kBankNames.size(); ++row) {
    const std::vector<std::uint8_t> bytes = banks[row].get();
    const std::filesystem::path path = sounds / std::string(bank::kBankNames[row]);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) ov_base::fatal("cannot write {}", path.string());
  }
}

}  // namespace ov_audio::sample
