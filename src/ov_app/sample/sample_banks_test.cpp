#include "ov_app/sample/sample_banks.hpp"

#include "ov_app/sound_files/banks.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_audio/cue_table.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace ov_app::testing {
namespace {

// The written folder loads through the game's bank loader: every row filled, no warning.
TEST(SampleBanks, FillEveryRowOfTheLoaderWithoutAWarning) {
  ov_platform::testing::ScratchDir dir;
  sample::write_sample_banks(dir.path());
  RecordedLog log;
  sound_files::BankLoader loader = sound_files::request_banks(ov_platform::assets::Assets::start(dir.path().string()));
  ov_audio::bank::BankTable table;
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    if (loader.assets.has_value()) sound_files::load_banks(loader, table);
    return !loader.assets.has_value();
  }));
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  for (std::uint8_t row = 0; row < ov_audio::bank::kBankNames.size(); ++row) {
    const ov_audio::bank::SoundBank* bank = table.get(row);
    ASSERT_NE(bank, nullptr) << ov_audio::bank::kBankNames[row];
    ASSERT_EQ(bank->takes.size(), sample::sample_bank_cues(row).size()) << ov_audio::bank::kBankNames[row];
    // Each take sounds: its loudest sample is well above Vorbis' noise floor.
    for (std::size_t t = 0; t < bank->takes.size(); ++t) {
      float peak = 0.0f;
      for (std::uint32_t i = 0; i < bank->takes[t].len; ++i) {
        peak = std::max(peak, std::abs(bank->samples[bank->takes[t].start + i]));
      }
      EXPECT_GT(peak, 0.3f) << ov_audio::bank::kBankNames[row] << " take " << t;
    }
  }
}

// A bank recipe's range of takes lies inside its bank (a range past the end is refused, and the cue would fall
// back to its synthesised form with the bank loaded).
TEST(SampleBanks, HoldEveryTakeTheCueTableAsksFor) {
  for (std::uint32_t cue = 0; cue < ov_audio::cue_table::kCues; ++cue) {
    const auto recipe = ov_audio::cue_table::bank_recipe(static_cast<std::uint8_t>(cue));
    if (!recipe) continue;
    const std::size_t takes = sample::sample_bank_cues(recipe->row).size();
    const std::size_t last =
        recipe->count == ov_audio::cue_table::kAll ? recipe->first : recipe->first + recipe->count - 1u;
    EXPECT_LT(last, takes) << "cue " << cue << " on " << ov_audio::bank::kBankNames[recipe->row];
    if (recipe->second_layer > 0.0f) {
      EXPECT_GE(takes, 2u) << "cue " << cue;
    }
  }
}

}  // namespace
}  // namespace ov_app::testing
