/*
 * Checks the distance laws, the parameter blend and the splitting of a setting line against
 * hand-worked values. The tests share no state.
 */
#include "ov_audio/distance.hpp"

#include "ov_audio/settings.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_audio::distance {
namespace {

TEST(DistanceGain, FollowsEachModelAndClampsLowerThenUpper) {
  struct Case {
    const char* name;
    DistanceModel law;
    float d;
    float want;
  };
  // At 12 m the inverse law gives 2 / (2 + 1.3 * 10) = 2/15; at 100 m the distance is held at 60,
  // so the excess is 58.
  const Case cases[] = {
      {"inverse inside the reference", {2.0f, 60.0f, 1.3f, 0}, 1.0f, 1.0f},
      {"inverse at 12 m", {2.0f, 60.0f, 1.3f, 0}, 12.0f, 2.0f / 15.0f},
      {"inverse beyond the maximum", {2.0f, 60.0f, 1.3f, 0}, 100.0f, 2.0f / (2.0f + 1.3f * 58.0f)},
      {"linear rolloff above 1 acts as 1", {1.0f, 11.0f, 3.0f, 1}, 11.0f, 0.0f},
      {"linear half way", {1.0f, 11.0f, 1.0f, 1}, 6.0f, 0.5f},
      {"exponential with reference 0 divides by 0.001", {0.0f, 10.0f, 1.0f, 2}, 0.5f, 0.002f},
      {"a maximum below the reference acts as the reference", {5.0f, 1.0f, 1.0f, 0}, 50.0f, 1.0f},
      {"an undefined reference is silent", {NAN, 10.0f, 1.0f, 0}, 3.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(distance_gain(c.law, c.d), c.want, 1e-6f) << c.name;
}

TEST(BlendMix, MovesOnlyPresentOverridesByTheFactorAtTheirShiftedIndex) {
  MixParams params{};
  MixOverrides overrides{};
  overrides[0] = 1.0f;   // parameter 12
  overrides[20] = 4.0f;  // parameter 6
  EXPECT_EQ(blend_mix(overrides, params, 0.0f), 0.0f);
  EXPECT_EQ(params, MixParams{});
  // Parameter 12 goes from 0 to 0.5, then parameter 6 from 0 to 2; the later move is the result.
  EXPECT_EQ(blend_mix(overrides, params, 0.5f), 2.0f);
  EXPECT_EQ(params[12], 0.5f);
  EXPECT_EQ(params[6], 2.0f);
  // With no target present even a full factor moves nothing and gives 0.
  EXPECT_EQ(blend_mix(MixOverrides{}, params, 1.0f), 0.0f);
}

TEST(SplitSettingLine, SplitsAtTheFirstEqualsOrSpace) {
  using settings::split_setting_line;
  EXPECT_EQ(split_setting_line("music=0.5"), (std::pair<std::string_view, std::string_view>{"music", "0.5"}));
  // The space comes first, so the equals sign stays in the value.
  EXPECT_EQ(split_setting_line("a b=c"), (std::pair<std::string_view, std::string_view>{"a", "b=c"}));
  EXPECT_EQ(split_setting_line("=x"), (std::pair<std::string_view, std::string_view>{"", "x"}));
  EXPECT_EQ(split_setting_line("muted"), std::nullopt);
}

}  // namespace
}  // namespace ov_audio::distance
