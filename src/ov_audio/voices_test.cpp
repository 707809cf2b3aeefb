#include "ov_audio/voices.hpp"

#include "ov_audio/testing/fft.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_audio::voices {
namespace {

TEST(FormantCurve, HoldsItsEndsAndInterpolatesBetween) {
  FormantCurve c;
  EXPECT_EQ(c.value_at(1.0f), 0.0f);
  c.push(0.5f, 700.0f);
  EXPECT_EQ(c.value_at(0.0f), 700.0f);
  EXPECT_EQ(c.value_at(9.0f), 700.0f);  // one point: constant
  c.push(1.5f, 900.0f);
  EXPECT_FLOAT_EQ(c.value_at(1.0f), 800.0f);
  EXPECT_EQ(c.value_at(2.0f), 900.0f);
}

TEST(UpdateFormants, ALowPassAtOrAbove9000HzAt16kHzPassesAndEmptyFormantsSitAtTheBottom) {
  FormantVoice v;
  v.lowpass.push(0.0f, 12000.0f);
  update_formants(v, 0.0f, 16000.0f);
  EXPECT_EQ(v.coeffs[0], dsp::kPass);
  // An empty formant curve gives 0 Hz, which the clamp turns into x = 0.00001: nearly a pass too.
  EXPECT_NEAR(v.coeffs[1].b0, 1.0f, 1e-3f);
  v.lowpass = {};
  update_formants(v, 0.0f, 16000.0f);
  EXPECT_EQ(v.coeffs[0], dsp::kSilence);
}

TEST(FormantVoiceRender, AddsNothingBeforeItsStartAndEndsAtItsRelease) {
  FormantVoice v;
  v.start = 100.5f / 48000.0f;  // sample 101 (halves away from zero), inside the first block
  v.voiced_end = 0.2f;
  v.release_end = 0.25f;
  v.pitch.push(0.0f, 120.0f);
  v.amplitude.push(0.0f, 0.5f);
  v.lowpass.push(0.0f, 8000.0f);
  for (std::size_t k = 0; k < 3; ++k) v.formants[k].push(0.0f, 500.0f * static_cast<float>(k + 1));
  std::vector<float> out(12000, 0.0f);
  bool alive = true;
  std::uint32_t at = 0;
  for (; at < out.size() && alive; at += 128) {
    alive = v.render(std::span<float>(out.data() + at, std::min<std::size_t>(128, out.size() - at)), at, 48000.0f);
  }
  for (std::size_t i = 0; i < 101; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_FALSE(alive);
  EXPECT_EQ(at, 12032u);  // the block holding sample 12000 = 0.25 s
  // The voiced part sounds at its pitch.
  const double f0 = testing::tone_amplitude(std::span<const float>(out).subspan(2400, 4800), 120.0, 48000.0);
  EXPECT_GT(f0, 0.01);
}

}  // namespace
}  // namespace ov_audio::voices

namespace ov_audio::voices {
namespace {

TEST(VoiceLooks, ParamsOfTheLooks) {
  const VoiceParams zero = voice_params(0);
  EXPECT_FLOAT_EQ(zero.pitch, 98.8f);
  EXPECT_FLOAT_EQ(zero.scale_one, 1.03f);
  EXPECT_FLOAT_EQ(zero.scale_two, 1.0f);
  EXPECT_FLOAT_EQ(zero.amount, 0.07f);
  EXPECT_FLOAT_EQ(zero.scale_three, 1.0f);
  // Higher voice, step 7, adult (age byte 1): the top of the range.
  EXPECT_FLOAT_EQ(voice_params(0x00010701u).pitch, 260.0f);
  EXPECT_FLOAT_EQ(voice_params(0x000109FFu).pitch, voice_params(0x000107FFu).pitch) << "steps past 7 count as 7";
  // Timbre bytes 3 and 255 are timbre 0.
  EXPECT_EQ(voice_params(0x03000000u), zero);
  EXPECT_EQ(voice_params(0xFF000000u), zero);
  // Old, timbre 2, lower voice: amount -0.08 + 0.12 + 0.25.
  const VoiceParams old = voice_params(0x02020000u);
  EXPECT_FLOAT_EQ(old.amount, 0.29f);
  EXPECT_FLOAT_EQ(old.pitch, 95.0f * 0.95f);
  EXPECT_FLOAT_EQ(old.scale_three, 1.2f);
  // Young timbre 2 higher voice: amount clamps at 0.
  EXPECT_EQ(voice_params(0x02000001u).amount, 0.0f);
}

TEST(VoiceLooks, SettingAnIdTwiceKeepsOneEntry) {
  VoiceLooks looks;
  set_voice_look(looks, 4, 1);
  set_voice_look(looks, -2, 7);
  set_voice_look(looks, 4, 9);
  EXPECT_EQ(looks, (VoiceLooks{{4, 9}, {-2, 7}}));
}

}  // namespace
}  // namespace ov_audio::voices
