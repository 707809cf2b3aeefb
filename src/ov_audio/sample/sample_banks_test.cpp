#include "ov_audio/sample/sample_banks.hpp"

#include "ov_audio/bank.hpp"
#include "ov_audio/cue_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ov_audio::sample {
namespace {

// A bank recipe's range of takes lies inside its bank (a range past the end is refused, and the cue would fall
// back to its synthesised form with the bank loaded).
TEST(SampleBanks, HoldEveryTakeTheCueTableAsksFor) {
  for (std::uint32_t cue = 0; cue < cue_table::kCues; ++cue) {
    const auto recipe = cue_table::bank_recipe(static_cast<std::uint8_t>(cue));
    if (!recipe) continue;
    const std::size_t takes = sample_bank_cues(recipe->row).size();
    const std::size_t last = recipe->count == cue_table::kAll ? recipe->first : recipe->first + recipe->count - 1u;
    EXPECT_LT(last, takes) << "cue " << cue << " on " << bank::kBankNames[recipe->row];
    if (recipe->second_layer > 0.0f) {
      EXPECT_GE(takes, 2u) << "cue " << cue;
    }
  }
}

}  // namespace
}  // namespace ov_audio::sample
