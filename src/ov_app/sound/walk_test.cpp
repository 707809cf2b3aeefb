// A knight walks four seconds through the sample town and the rendered sound is held against the footstep
// table: each foot put down starts its ground's step cue once, where the frame's sound begins, and the
// buffer rises there. The town's farm animals are heard through the game's sound steps too.
#include "ov_app/sound_files/steps.hpp"
#include "ov_app/testing/sound_walk.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>

namespace ov_app::testing {
namespace {

constexpr std::uint64_t kSubBlock = 128;

// The mean square of both channels over the frames [from, to).
double power(const std::vector<float>& stereo, std::uint64_t from, std::uint64_t to) {
  to = std::min<std::uint64_t>(to, stereo.size() / 2);
  if (to <= from) return 0.0;
  double e = 0.0;
  for (std::uint64_t i = 2 * from; i < 2 * to; ++i) e += static_cast<double>(stereo[i]) * stereo[i];
  return e / static_cast<double>(2 * (to - from));
}

TEST(SoundWalk, EachFootOfAKnightWalkingThroughTheSampleTownSoundsOnceAsItsGroundGives) {
  const WalkSound walk = walk_sample_town(4.0);
  EXPECT_GT(walk.walked, 3.0) << "the knight did not walk";
  ASSERT_GE(walk.steps.size(), 6U) << "too few feet put down in four seconds of walking";
  EXPECT_EQ(walk.dropped, 0U);

  // Every cue a foot of the knight may give.
  std::set<std::uint8_t> step_cues;
  for (std::uint8_t c = sound::kStepHard; c <= sound::kStepLoose; ++c) step_cues.insert(sound::footstep_cue(sound::kOwnKnight, c));
  std::set<std::uint8_t> classes;
  std::size_t matched = 0;
  for (const WalkSound::Step& s : walk.steps) {
    classes.insert(s.step_class);
    ASSERT_NE(s.cue, 0) << "a knight's foot always sounds";
    const auto starts = std::ranges::count_if(walk.started, [&](const WalkSound::Started& v) {
      return v.cue == s.cue && v.frame + kSubBlock > s.frame && v.frame < s.frame + kSubBlock;
    });
    EXPECT_GE(starts, 1) << "the foot at frame " << s.frame << " (class " << int(s.step_class) << ") did not start cue "
                         << int(s.cue);
    matched += starts > 0 ? 1 : 0;
    // The buffer rises where the step starts: its first 30 ms against the 30 ms before.
    const std::uint64_t w = kWalkRate * 3 / 100;
    const double before = power(walk.stereo, s.frame > w ? s.frame - w : 0, s.frame);
    const double after = power(walk.stereo, s.frame, s.frame + w);
    EXPECT_GT(after, 2.0 * before + 1e-9) << "no onset at frame " << s.frame;
  }
  EXPECT_EQ(matched, walk.steps.size());
  // No step cue starts without a foot put down (other walkers stay out of this count: only the knight's cues).
  const auto step_voices = std::ranges::count_if(walk.started, [&](const WalkSound::Started& v) {
    return step_cues.contains(v.cue);
  });
  EXPECT_EQ(static_cast<std::size_t>(step_voices), walk.steps.size());
  std::string seen;
  for (const std::uint8_t c : classes) seen += std::to_string(c) + " ";
  RecordProperty("step_classes", seen);
}

// Half a minute in the sample town, the ears beside its farm animals. The animals presenter, stepped as the
// game step steps it, hands their calls and hoof steps to the ring; the mixer starts each one where its
// frame's sound begins, and nothing else of theirs. The calling kinds that share a gap keep it across the herd.
// (Their level against the town's birds and wind is the cue tables' business, measured there.)
TEST(SoundWalk, TheTownsFarmAnimalsCallAndStepThroughTheGamesSoundSteps) {
  const WalkSound farm = hear_sample_town({.seconds = 30.0, .walk = false, .farm = true, .by_herd = true});
  EXPECT_EQ(farm.dropped, 0U);
  EXPECT_LT(farm.walked, 0.05) << "the knight was to stand";
  const std::uint8_t step_cue = sound::kAnimalCues[sound::kAnimalStep];
  // The sounds of the kinds that share the gap between calls: all but the pigs', the hens' and the chicks'.
  const std::set<std::uint8_t> shared{sound::kAnimalCues[0], sound::kAnimalCues[1], sound::kAnimalCues[2],
                                      sound::kAnimalCues[5], sound::kAnimalCues[6], sound::kAnimalCues[7],
                                      sound::kAnimalCues[8]};
  const std::set<std::uint8_t> animal_cues(sound::kAnimalCues.begin(), sound::kAnimalCues.end());
  std::size_t calls = 0, steps = 0;
  std::optional<std::uint64_t> last_shared;
  for (const WalkSound::Call& c : farm.calls) {
    const bool step = c.cue == step_cue;
    (step ? steps : calls) += 1;
    // Heard within the calls' 70 m and the steps' 45 m of the ears (to the animal's head).
    EXPECT_LT(c.distance, step ? 47.0 : 72.0) << "cue " << int(c.cue);
    const auto starts = std::ranges::count_if(farm.started, [&](const WalkSound::Started& v) {
      return v.cue == c.cue && v.frame + kSubBlock > c.frame && v.frame < c.frame + kSubBlock;
    });
    EXPECT_GE(starts, 1) << "cue " << int(c.cue) << " handed over at frame " << c.frame << " did not start";
    if (!step && shared.contains(c.cue)) {
      if (last_shared) {
        EXPECT_GE(static_cast<double>(c.frame - *last_shared) / kWalkRate, 2.2 - 1.0 / 30.0) << "cue " << int(c.cue);
      }
      last_shared = c.frame;
    }
  }
  EXPECT_GE(calls, 2U) << "half a minute by the flock";
  EXPECT_GE(steps, 1U);
  const auto animal_voices = std::ranges::count_if(farm.started, [&](const WalkSound::Started& v) {
    return animal_cues.contains(v.cue);
  });
  EXPECT_EQ(static_cast<std::size_t>(animal_voices), farm.calls.size()) << "an animal sound started unasked, or twice";
}

}  // namespace
}  // namespace ov_app::testing
