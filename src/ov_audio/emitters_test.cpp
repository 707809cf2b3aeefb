/*
 * Checks the ambience beds from two sides: directly, by rendering a slot's EmitterState through
 * render_bed, and end to end, by writing values to a mixer's shared emitter slots and rendering
 * the mix. Level and cutoff checks read the state after a render, while the tests of what is heard
 * work on spectra and loudness envelopes of the samples. An EmitterState or a MixerRig carries
 * over from one render call to the next, so within a test the order of the calls matters.
 */
#include "ov_audio/emitters.hpp"

#include "ov_audio/mixer.hpp"

#include "ov_audio/testing/fft.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace ov_audio::emitters {
namespace {

constexpr float kRate = 48000.0f;

// Renders `seconds` of a bed with fixed values in sub-blocks of 128 frames.
std::vector<float> render(EmitterState& state, const EmitterValues& v, double seconds) {
  // The product is cut to whole frames, and the last block may be short: 0.01 s is 480 frames,
  // three blocks of 128 and one of 96.
  const auto frames = static_cast<std::size_t>(seconds * kRate);
  std::vector<float> out(frames, 0.0f);
  for (std::size_t at = 0; at < frames; at += 128) {
    const std::span<float> block(out.data() + at, std::min<std::size_t>(128, frames - at));
    // When render_bed returns false the block counts as silence, so whatever the call left in it
    // never reaches a measurement.
    if (!render_bed(state, v, block, kRate)) std::fill(block.begin(), block.end(), 0.0f);
  }
  return out;
}

EmitterValues bed(std::uint32_t preset, float level = 1.0f) {
  EmitterValues v;
  v.preset = preset;
  v.level = level;
  // A 5 ms time constant gets the fade in out of the way: the shortest render with these values,
  // 0.05 s, already spans ten of them.
  v.level_time = 0.005f;
  return v;
}

// The largest bin of spectrum `m` in [lo, hi] Hz.
std::size_t peak_bin(const std::vector<double>& m, double lo, double hi) {
  // The search starts from the bin of `lo` itself and moves only on a strictly larger value, so
  // the lowest of equal bins wins.
  std::size_t best = testing::bin_of(lo, m.size(), kRate);
  for (std::size_t k = best; k <= testing::bin_of(hi, m.size(), kRate); ++k) {
    if (m[k] > m[best]) best = k;
  }
  return best;
}

// The power-weighted mean frequency of `signal` in [lo, hi] Hz.
double centroid(const std::vector<float>& signal, double lo, double hi) {
  const std::vector<double> m = testing::magnitudes(signal);
  // The bins cover 0 to half the sample rate, so m.size() of them are kRate / (2 * size) apart:
  // 24000 bins would stand 1 Hz apart.
  const double bin_hz = kRate / (2.0 * static_cast<double>(m.size()));
  double weighted = 0.0;
  double total = 0.0;
  for (std::size_t k = testing::bin_of(lo, m.size(), kRate); k <= testing::bin_of(hi, m.size(), kRate); ++k) {
    weighted += m[k] * m[k] * static_cast<double>(k) * bin_hz;
    total += m[k] * m[k];
  }
  return weighted / total;
}

TEST(AmbiencePresets, NineteenPresetsHoldTheTwentySevenLayersAndOtherIdsNone) {
  // One entry for each id in order, adding up to the 27 checked below, so a layer moved from one
  // preset to another fails here although the total still holds.
  const std::array<std::size_t, kPresets> counts{1, 1, 1, 1, 1, 2, 1, 2, 2, 2, 3, 2, 1, 1, 1, 2, 1, 1, 1};
  std::size_t total = 0;
  for (std::uint32_t id = 0; id < kPresets; ++id) {
    EXPECT_EQ(preset_layers(id).size(), counts[id]) << "preset " << id;
    total += preset_layers(id).size();
  }
  EXPECT_EQ(total, 27u);
  EXPECT_TRUE(preset_layers(19).empty());
  EXPECT_TRUE(preset_layers(kNoPreset).empty());
  // Spot rows: the pads' oscillators, the rain layer's follow and the tremolo of the last preset.
  EXPECT_EQ(preset_layers(16)[0].oscillator_count, 4);
  EXPECT_EQ(preset_layers(17)[0].oscillators[5].frequency, 415.3f);
  EXPECT_TRUE(preset_layers(7)[1].uses_drive_b);
  EXPECT_EQ(preset_layers(7)[1].floor, 0.45f);
  EXPECT_FLOAT_EQ(preset_layers(18)[0].tremolo_depth, 3.0f / 11.0f);
  EXPECT_EQ(preset_layers(18)[0].filter2.mode, 1);
}

TEST(AmbienceBed, TheSamePresetKeepsItsStateAndAnotherRestartsFadingInFromZero) {
  EmitterState s = EmitterState::for_slot(3);
  EmitterValues v = bed(7);
  // With this slower constant the level after one second is about 1 - exp(-2) = 0.86: past the 0.8
  // check, yet far enough from 1 for a further rise to show.
  v.level_time = 0.5f;
  render(s, v, 1.0);
  const float level = s.level.value;
  EXPECT_GT(level, 0.8f);
  render(s, v, 0.01);
  EXPECT_EQ(s.preset, 7);
  EXPECT_GE(s.level.value, level) << "no restart: the level goes on rising";

  v.preset = 8;
  // A single block, so the level has taken one step from zero: 1 - exp(-0.00267 / 0.5) = 0.0053.
  // Had the old level been kept, it would stand above 0.8.
  std::vector<float> x(128);
  ASSERT_TRUE(render_bed(s, v, x, kRate));
  EXPECT_EQ(s.preset, 8);
  const float expected = 1.0f - std::exp(-(128.0f / kRate) / 0.5f);
  EXPECT_NEAR(s.level.value, expected, 1e-6f) << "the level starts again from 0";
  EXPECT_TRUE(s.restart) << "the mixer starts its ramps from the new gains";
}

TEST(AmbienceBed, LevelFollowRunsFromTheFloorAtNoDriveToFullAtDriveOne) {
  // Preset 7's second layer follows drive B from 0.45; preset 9's first follows drive A from 0.25.
  EmitterState rain = EmitterState::for_slot(0);
  render(rain, bed(7), 0.1);
  EXPECT_FLOAT_EQ(rain.layers[1].level.value, 0.45f);
  EmitterValues wet = bed(7);
  wet.drive_b = 1.0f;
  // The same state goes on, so the layer climbs from its floor of 0.45; five seconds let it come
  // within 1e-5 of full.
  render(rain, wet, 5.0);
  EXPECT_NEAR(rain.layers[1].level.value, 1.0f, 1e-5f);

  EmitterState wind = EmitterState::for_slot(1);
  EmitterValues v = bed(9);
  v.drive_a = 0.77f;  // 0.77 * 1.3 passes 1
  render(wind, v, 5.0);
  EXPECT_NEAR(wind.layers[0].level.value, 1.0f, 1e-5f);
  v.drive_a = 0.5f;
  render(wind, v, 5.0);
  // The state still stands near 1 from the drive before, so this one settles downwards: 0.5 * 1.3
  // = 0.65, and 0.25 + 0.75 * 0.65 = 0.7375.
  EXPECT_NEAR(wind.layers[0].level.value, 0.25f + 0.75f * 0.65f, 1e-5f);
  // Drive A also feeds drive B's layers at half strength: 0.5 * 0.5 = 0.25 of the way from 0.15.
  EXPECT_NEAR(wind.layers[1].level.value, 0.15f + 0.85f * 0.25f, 1e-5f);
}

TEST(AmbienceBed, ToneZeroKeepsTheFollowingFilterAtItsCutoffAndAToneMovesIt) {
  EmitterState s = EmitterState::for_slot(2);
  render(s, bed(0), 0.05);
  EXPECT_FLOAT_EQ(s.layers[0].filter1.cutoff, 450.0f);
  EmitterValues v = bed(0);
  v.tone = 500.0f;
  // The cutoff glides on from the 450 Hz it held, so the check needs the two seconds and allows 1
  // Hz.
  render(s, v, 2.0);
  EXPECT_NEAR(s.layers[0].filter1.cutoff, 500.0f, 1.0f);

  // Heard: the band's centre moves up with the tone.
  EmitterState low = EmitterState::for_slot(4);
  // Both states come from slot 4 and so share their seeds; the ratio of the centres then shows the
  // tone and not a different noise.
  EmitterState high = EmitterState::for_slot(4);
  EmitterValues at_450 = bed(0);
  at_450.tone = 450.0f;
  const double c450 = centroid(render(low, at_450, 8.0), 150.0, 1500.0);
  const double c500 = centroid(render(high, v, 8.0), 150.0, 1500.0);
  // The cutoffs stand at 500 / 450 = 1.11. The bounds lie on both sides of that, since a centroid
  // over a wide band need not move by the same ratio.
  EXPECT_GT(c500 / c450, 1.03);
  EXPECT_LT(c500 / c450, 1.2);
}

// The spectrum's largest bin in [lo, hi] stands within 1 % of `root` and well above the band's mean.
void expect_line(const std::vector<float>& signal, double root, double lo, double hi) {
  const std::vector<double> m = testing::magnitudes(signal);
  const std::size_t peak = peak_bin(m, lo, hi);
  EXPECT_NEAR(static_cast<double>(peak) * kRate / (2.0 * static_cast<double>(m.size())), root, 0.01 * root);
  const std::size_t a = testing::bin_of(20.0, m.size(), kRate);
  const std::size_t b = testing::bin_of(1000.0, m.size(), kRate);
  // The mean spans 20 to 1000 Hz whatever `lo` and `hi` are, and it includes the peak, so a line
  // passes only if most of that band is far quieter.
  const double mean = std::accumulate(m.begin() + a, m.begin() + b, 0.0) / static_cast<double>(b - a);
  EXPECT_GT(m[peak], 20.0 * mean);
}

TEST(AmbienceBed, PadsSoundTheirRootsAndTheDeepBedStaysLow) {
  EmitterState night = EmitterState::for_slot(4);
  expect_line(render(night, bed(16), 8.0), 36.71, 30.0, 45.0);
  EmitterState day = EmitterState::for_slot(5);
  expect_line(render(day, bed(17), 8.0), 146.83, 130.0, 165.0);

  EmitterState deep = EmitterState::for_slot(9);
  const std::vector<float> x = render(deep, bed(11), 8.0);
  const std::vector<double> m = testing::magnitudes(x);
  const std::size_t cut = testing::bin_of(300.0, m.size(), kRate);
  double below = 0.0;
  double all = 0.0;
  // Bin 0 is left out so that a constant offset counts neither as low sound nor towards the total.
  for (std::size_t k = 1; k < m.size(); ++k) {
    all += m[k] * m[k];
    if (k < cut) below += m[k] * m[k];
  }
  EXPECT_GT(below / all, 0.9);
}

TEST(AmbienceBed, GustsAndDriftDoNotRepeatWithinAMinute) {
  EmitterState s = EmitterState::for_slot(10);
  EmitterValues v = bed(10);
  v.drive_a = 0.5f;
  v.drive_b = 0.5f;
  const std::vector<float> x = render(s, v, 90.0);
  // The loudness envelope in tenths of a second, its mean removed.
  std::vector<double> e(x.size() / 4800);
  for (std::size_t i = 0; i < e.size(); ++i) {
    double sum = 0.0;
    // 4800 frames are a tenth of a second at 48 kHz, so the 90 s give 900 root-mean-square values.
    for (std::size_t k = 0; k < 4800; ++k) sum += static_cast<double>(x[4800 * i + k]) * x[4800 * i + k];
    e[i] = std::sqrt(sum / 4800.0);
  }
  const double mean = std::accumulate(e.begin(), e.end(), 0.0) / static_cast<double>(e.size());
  for (double& value : e) value -= mean;
  double worst = 0.0;
  // Lags count tenths of a second: 100 to 600 is 10 to 60 s in half-second steps. Even the longest
  // leaves 300 pairs to compare.
  for (std::size_t lag = 100; lag <= 600; lag += 5) {
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i + lag < e.size(); ++i) {
      ab += e[i] * e[i + lag];
      aa += e[i] * e[i];
      bb += e[i + lag] * e[i + lag];
    }
    // Dividing by both energies over the same overlap makes an exact repeat score 1, whatever the
    // loudness.
    worst = std::max(worst, ab / std::sqrt(aa * bb));
  }
  EXPECT_LT(worst, 0.5);
}

TEST(AmbienceBed, SameSlotSameValuesSameSamples) {
  EmitterState a = EmitterState::for_slot(6);
  EmitterState b = EmitterState::for_slot(6);
  EmitterState other = EmitterState::for_slot(7);
  const std::vector<float> x = render(a, bed(14), 0.5);
  EXPECT_EQ(x, render(b, bed(14), 0.5));
  EXPECT_NE(x, render(other, bed(14), 0.5)) << "each slot has its own seeds";
}

// Through the mixer: the emitter step's placing, buses, the count of active emitters and the fade out.
struct MixerRig {
  std::unique_ptr<mixer::Mixer> mixer;
  mixer::MixerEnds ends;
  MixerRig() {
    auto made = mixer::Mixer::create();
    mixer = std::move(made.first);
    ends = std::move(made.second);
  }
  // Each frame takes two samples, hence the doubled sizes and offsets. Later calls continue the
  // same mixer, so a first call can serve to let fades and ramps settle.
  std::vector<float> render(std::size_t frames) {
    std::vector<float> out(2 * frames);
    for (std::size_t at = 0; at < frames; at += 480) {
      const std::size_t n = std::min<std::size_t>(480, frames - at);
      mixer->render(std::span<float>(out.data() + 2 * at, 2 * n), 48000);
    }
    return out;
  }
};

TEST(MixerEmitters, APositionalBedAtTheListenerPlaysCentredAtFullGain) {
  MixerRig rig;
  EmitterValues v = bed(1);
  v.flags = kPositional;  // effects bus
  v.position = {0.0, 0.0, 0.0};
  write(rig.ends.shared->emitters[5], v);
  rig.render(48000);
  const std::array<float, 3>& g = rig.mixer->bed(5).last_gains;
  // 0.7071 is the square root of one half: the squares of the two gains add up to 1.
  EXPECT_NEAR(g[0], 0.70710678f, 1e-4f);
  EXPECT_NEAR(g[1], 0.70710678f, 1e-4f);
  EXPECT_EQ(rig.ends.shared->active_emitters.load(), 1u);
}

TEST(MixerEmitters, AnInvalidPresetFadesWithTheLevelTimeThenFreesTheSlot) {
  MixerRig rig;
  EmitterValues v = bed(3);
  v.level_time = 0.1f;
  write(rig.ends.shared->emitters[0], v);
  // A second bed that stays on, so the count has to fall from 2 to 1 and freeing the wrong slot
  // would show.
  write(rig.ends.shared->emitters[31], bed(2));
  rig.render(48000);
  EXPECT_EQ(rig.ends.shared->active_emitters.load(), 2u);
  v.preset = kNoPreset;
  write(rig.ends.shared->emitters[0], v);
  // From level 1 to below 1e-5 at a 0.1 s time constant: ln(1e5) * 0.1 = 1.15 s.
  std::size_t frames = 0;
  // The count is polled every 480 frames, 10 ms, which fits the 0.02 s tolerance below. The cap of
  // 96000 frames ends the loop after 2 s if the slot is never freed, and the time check then
  // fails.
  while (rig.ends.shared->active_emitters.load() == 2u && frames < 96000) {
    rig.render(480);
    frames += 480;
  }
  EXPECT_NEAR(static_cast<double>(frames) / 48000.0, std::log(1e5) * 0.1, 0.02);
  EXPECT_EQ(rig.mixer->bed(0).preset, 255) << "freed";
  EXPECT_EQ(rig.ends.shared->active_emitters.load(), 1u);
}

TEST(MixerEmitters, MusicPadsAreMuffledOnlyWithTheWorldFlag) {
  // Each call builds its own rig, so the two energies share no state and differ only in the flags.
  const auto energy = [](std::uint32_t flags) {
    MixerRig rig;
    rig.ends.shared->openness.store(0.0f);
    EmitterValues v = bed(17, 0.5f);
    v.flags = flags;
    write(rig.ends.shared->emitters[5], v);
    // This second is thrown away, so the fade in does not count towards the energy.
    rig.render(48000);
    const std::vector<float> out = rig.render(48000);
    double sum = 0.0;
    for (const float s : out) sum += static_cast<double>(s) * s;
    return sum;
  };
  const double plain = energy(kMusicBus);
  const double world = energy(kMusicBus | kWorld);
  EXPECT_GT(plain, 0.0);
  EXPECT_LT(world, 0.5 * plain) << "closed air muffles what goes through the world path";
}

}  // namespace
}  // namespace ov_audio::emitters
