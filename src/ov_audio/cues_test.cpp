#include "ov_audio/cues.hpp"

#include "ov_audio/high_cues.hpp"
#include "ov_audio/speech.hpp"

#include <gtest/gtest.h>

#include <array>

namespace ov_audio::cues {
namespace {

struct Build {
  std::array<partial::Partial, 64> partials{};
  std::array<voices::FormantVoice, 3> voices{};
  synth::SynthCtx ctx;
  Build() {
    ctx.partials = partials;
    ctx.formant_voices = voices;
    ctx.seed = 5150;
  }
};

TEST(SynthesiseCue, HandsEachRangeToItsRecipes) {
  Build word;
  word.ctx.p[2] = 9.0f;
  word.ctx.p[3] = 2.0f;
  Build same = word;
  same.ctx.partials = same.partials;
  same.ctx.formant_voices = same.voices;
  EXPECT_EQ(synthesise_cue(148, word.ctx, 0.0f), speech::formant_voice(same.ctx, 0.0f));
  EXPECT_EQ(word.ctx.formant_voices_used, 3u);

  for (const int cue : {113, 130, 147, 150, 255}) {
    Build a;
    Build b;
    EXPECT_EQ(synthesise_cue(static_cast<std::uint8_t>(cue), a.ctx, 0.0f),
              high_cues::synth_cue_high(static_cast<std::uint8_t>(cue), b.ctx, 0.0f))
        << cue;
    EXPECT_EQ(a.ctx.partials_used, b.ctx.partials_used) << cue;
    EXPECT_EQ(a.ctx.seed, b.ctx.seed) << cue;
  }
}

}  // namespace
}  // namespace ov_audio::cues
