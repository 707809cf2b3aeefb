/*
 * Drives whole mixers through their shared objects and compares the stereo output, the voice slots
 * and the status counters with worked values. Where exact levels matter, a second is rendered
 * first, because the bus volumes fade in from zero. Tests of stealing call `start_voice` directly,
 * past the ring and the pending list. The counters are written at the end of a render, so a test
 * renders before it reads them, if only an empty buffer. The voice renderer is also run on its
 * own, with a bare slot and a bank table.
 */
#include "ov_audio/mixer.hpp"

#include "ov_audio/cue_table.hpp"

#include "ov_audio/testing/fft.hpp"
#include "ov_audio/testing/recipes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace ov_audio::mixer {
namespace {

using ring::PlayCommand;
using ring::Placement;

// A mixer playing the test recipes, rendered in device buffers of `buffer` frames.
struct Rig {
  std::unique_ptr<Mixer> mixer;
  MixerEnds ends;
  std::uint32_t rate = 48000;

  Rig() {
    auto made = Mixer::create(&testing::test_recipe);
    mixer = std::move(made.first);
    ends = std::move(made.second);
  }
  // Renders `frames` frames; the interleaved output.
  std::vector<float> render(std::size_t frames, std::size_t buffer = 480) {
    std::vector<float> out(2 * frames);
    // Mimics a device asking for one buffer after another; the last one is shorter when `buffer`
    // does not divide `frames`. With `frames` at 0 the mixer is not called at all, so tests of the
    // empty render call it directly.
    for (std::size_t at = 0; at < frames; at += buffer) {
      const std::size_t n = std::min(buffer, frames - at);
      mixer->render(std::span<float>(out.data() + 2 * at, 2 * n), rate);
    }
    return out;
  }
  // Lets the buses reach their volumes.
  void settle() { render(48000); }
  // A failed ASSERT leaves only this function, so the calling test would run on with the command
  // missing, though marked as failed.
  void send(PlayCommand c) { ASSERT_TRUE(ends.ring->push(c)); }
};

PlayCommand tone_command(float freq, float seconds, float level) {
  PlayCommand c;
  c.cue = 10;
  c.params = testing::tone(freq, seconds, level);
  return c;
}

std::vector<float> channel(const std::vector<float>& frames, std::size_t which) {
  std::vector<float> out(frames.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = frames[2 * i + which];
  return out;
}

TEST(MixerRender, WorksInSubBlocksOf128FramesAndWritesTheStatusEvenForNoFrames) {
  Rig rig;
  rig.mixer->render({}, 48000);
  EXPECT_EQ(rig.ends.shared->rate.load(), 48000u);
  EXPECT_EQ(rig.ends.shared->sub_blocks.load(), 0u);
  // Sub-blocks do not run on across device buffers: the rest of 96 frames is rendered as a short
  // sub-block of its own, which is why 480 frames count as 4.
  rig.render(480, 480);  // 128 + 128 + 128 + 96
  EXPECT_EQ(rig.ends.shared->sub_blocks.load(), 4u);
  EXPECT_EQ(rig.ends.shared->clock.load(), 480u);
}

TEST(MixerRender, ADelayedCommandStartsAtItsExactFrameAndAPastStartTimeAtOnce) {
  struct Case {
    const char* name;
    float delay;
    std::optional<double> start_time;
    std::size_t shift;  // frames after the render that took it
  };
  // Shifts are the delay times 48000: 0.01 s gives 480 frames and 0.007 s gives 336. In buffers of
  // 100 frames, 336 lies 36 frames into the fourth, so that voice has to begin partway through a
  // sub-block. Settling has moved the clock to 48000 frames, one second, so a start time of 0.25
  // is already behind it.
  const Case cases[] = {{"delay 0", 0.0f, std::nullopt, 0},
                        {"10 ms", 0.01f, std::nullopt, 480},
                        {"7 ms, inside a sub-block", 0.007f, std::nullopt, 336},
                        {"a start time in the past", 0.0f, 0.25, 0}};
  // The reference goes through the same settling and the same buffer size as the cases, so that
  // the bus volumes and the sub-block borders match and only the start frame differs.
  Rig reference;
  reference.settle();
  reference.send(tone_command(1000.0f, 0.05f, 0.3f));
  const std::vector<float> want = reference.render(4800, 100);
  for (const Case& c : cases) {
    Rig rig;
    rig.settle();
    PlayCommand command = tone_command(1000.0f, 0.05f, 0.3f);
    command.delay = c.delay;
    command.start_time = c.start_time;
    rig.send(command);
    const std::vector<float> got = rig.render(4800, 100);
    for (std::size_t i = 0; i < 2 * c.shift; ++i) ASSERT_EQ(got[i], 0.0f) << c.name << " " << i;
    // The tone rises from 0 at its first frame; after it the delayed copy matches the one started at once up
    // to the rounding of its shifted envelope times.
    EXPECT_NE(got[2 * c.shift + 2], 0.0f) << c.name;
    // Both outputs hold 9600 floats, so a shift of 480 frames leaves 8640 to compare. The tone
    // lasts 2400 frames and even the latest copy ends by frame 2880, so its release is compared as
    // well.
    for (std::size_t i = 0; i + 2 * c.shift < got.size(); ++i) {
      ASSERT_NEAR(got[i + 2 * c.shift], want[i], 1e-3f) << c.name << " " << i;
    }
  }
}

TEST(MixerRender, StopAllFadesEveryVoiceIn192FramesAndEmptiesThePendingList) {
  Rig rig;
  rig.send(tone_command(500.0f, 2.0f, 0.3f));
  PlayCommand later = tone_command(500.0f, 2.0f, 0.3f);
  // One second is 48000 frames, far beyond the 4800 rendered before the stop, so this command is
  // still waiting in the pending list when the stop arrives.
  later.delay = 1.0f;
  rig.send(later);
  rig.render(4800);
  EXPECT_EQ(rig.mixer->pending(), 1u);
  rig.send(ring::stop_all());
  rig.send(tone_command(700.0f, 1.0f, 0.3f));  // taken in the same intake, after the stop: it plays
  rig.render(128, 128);
  EXPECT_EQ(rig.mixer->pending(), 0u);
  EXPECT_TRUE(rig.mixer->slot(0).active);
  // The fade starts in the same render that takes the stop: of 192 frames, 128 have passed and 64
  // remain. The next 128 frames run it out and free the slot. The new tone sits in slot 1, because
  // slot 0 is still held by the fading voice.
  EXPECT_EQ(rig.mixer->slot(0).fade, 64u);
  rig.render(128, 128);
  EXPECT_FALSE(rig.mixer->slot(0).active);
  EXPECT_TRUE(rig.mixer->slot(1).active);
  EXPECT_EQ(rig.ends.shared->active_voices.load(), 1u);
}

TEST(MixerRender, AFullPendingListDropsAndCountsTheCommand) {
  Rig rig;
  // One more than the 256 entries of the pending list. The delay of 5 s keeps the commands from
  // starting during the 128 frames rendered, so no entry is freed and exactly one command is lost.
  for (int i = 0; i < 257; ++i) {
    PlayCommand c = tone_command(500.0f, 0.1f, 0.1f);
    c.delay = 5.0f;
    rig.send(c);
  }
  rig.render(128);
  EXPECT_EQ(rig.mixer->pending(), 256u);
  EXPECT_EQ(rig.ends.shared->dropped.load(), 1u);
}

TEST(MixerRender, CommandsWithANonFiniteFieldAreDroppedAtIntakeAndCounted) {
  Rig rig;
  rig.settle();
  // One entry for each kind of field, with NaN and both infinities among them. The commands are
  // flat, yet a bad position or velocity must be refused too: the check does not depend on whether
  // the placement would use the field.
  const std::vector<void (*)(PlayCommand&)> spoil = {
      [](PlayCommand& c) { c.gain = NAN; },        [](PlayCommand& c) { c.reverb_send = INFINITY; },
      [](PlayCommand& c) { c.echo_send = NAN; },   [](PlayCommand& c) { c.delay = NAN; },
      [](PlayCommand& c) { c.position[1] = NAN; }, [](PlayCommand& c) { c.velocity[2] = -INFINITY; },
      [](PlayCommand& c) { c.pan = NAN; },         [](PlayCommand& c) { c.start_time = NAN; },
  };
  for (auto f : spoil) {
    PlayCommand c = tone_command(500.0f, 0.5f, 0.3f);
    // Set before the spoiling function runs, so that the one that spoils `reverb_send` is not
    // overwritten. The nonzero send also means that a command let through would feed the reverb,
    // where a NaN could keep circulating.
    c.reverb_send = 0.5f;
    f(c);
    rig.send(c);
  }
  const std::vector<float> out = rig.render(4800);
  EXPECT_EQ(rig.ends.shared->refused.load(), spoil.size());
  for (float v : out) ASSERT_EQ(v, 0.0f);
}

TEST(MixerRender, A44100HzDeviceRetunesTheEngineOnItsFirstBuffer) {
  Rig rig;
  rig.rate = 44100;
  rig.render(441);
  EXPECT_EQ(rig.mixer->rate(), 44100.0f);
  EXPECT_EQ(rig.ends.shared->rate.load(), 44100u);
  // Delay lengths are counted in samples, so they must follow the rate to keep their times: 14553
  // samples at 44100 Hz last 0.33 s and 8379 last 0.19 s. The clock counts frames at the device's
  // rate, hence 441 for this buffer.
  EXPECT_EQ(rig.mixer->reverb().line_length(0), 1310u);
  EXPECT_EQ(rig.mixer->echo().length_a(), 14553u);
  EXPECT_EQ(rig.mixer->slap_back().length(), 8379u);
  EXPECT_EQ(rig.mixer->clock(), 441u);
}

// The left and right amplitudes of a 1 kHz tone from `command`.
std::pair<double, double> tone_levels(PlayCommand command, const Listener& listener = {}) {
  // A fresh mixer for each measurement keeps echo and reverb tails of an earlier one out of the
  // result. The command's own `params` are replaced by the test tone, so callers set only cue,
  // gain and placement.
  Rig rig;
  rig.ends.shared->yaw.store(0.0);
  for (std::size_t i = 0; i < 3; ++i) rig.ends.shared->listener[i].store(listener.position[i]);
  rig.settle();
  command.params = testing::tone(1000.0f, 1.0f, 0.1f);
  rig.send(command);
  const std::vector<float> out = rig.render(24000);
  const std::vector<float> l = channel(out, 0);
  const std::vector<float> r = channel(out, 1);
  // Skips the first 4800 samples, where the tone starts, and measures 9600, which hold exactly 200
  // periods of 1000 Hz at 48000 Hz. The tone lasts 48000 frames, so its end stays outside the
  // window.
  return {testing::tone_amplitude(std::span<const float>(l).subspan(4800, 9600), 1000.0, 48000.0),
          testing::tone_amplitude(std::span<const float>(r).subspan(4800, 9600), 1000.0, 48000.0)};
}

TEST(VoicePan, APositionedSourceAtAzimuthThetaGivesRightOverLeftTanPhi) {
  for (const double degrees : {-60.0, -20.0, 0.0, 30.0, 75.0, 150.0}) {
    const double theta = degrees * std::numbers::pi / 180.0;
    PlayCommand c;
    c.cue = 10;
    c.placement = Placement::Positional;
    c.law = distance::DistanceModel{10.0f, 60.0f, 1.0f, 0};
    // Yaw 0 looks along -z; +x is to the right.
    c.position = {5.0 * std::sin(theta), 0.0, -5.0 * std::cos(theta)};
    // Taking the ratio cancels whatever scales both sides alike, such as distance gain, bus volume
    // and limiter make-up, and leaves the pan angle alone.
    const auto [left, right] = tone_levels(c);
    double folded = theta;
    // A source behind sounds like its mirror image in front: 150 degrees folds to 30, phi becomes
    // (30 + 90) / 180 * 90 = 60 degrees, and the expected ratio is tan 60 = 1.732. No angle in the
    // list lies below -90, so the left side needs no fold.
    if (folded > std::numbers::pi / 2) folded = std::numbers::pi - folded;
    const double phi = (folded + std::numbers::pi / 2) / std::numbers::pi * std::numbers::pi / 2;
    EXPECT_NEAR(right / left, std::tan(phi), 0.002 * std::max(1.0, std::tan(phi))) << degrees;
  }
}

TEST(VoicePan, FlatSoundsPlayAtOneWithoutPanAndEqualPowerWithIt) {
  const Listener listener;
  PlayCommand c;
  EXPECT_EQ(voice_pan(c, 0, 48000.0f, listener).left, 1.0f);
  EXPECT_EQ(voice_pan(c, 0, 48000.0f, listener).right, 1.0f);
  c.pan = 0.0f;
  EXPECT_NEAR(voice_pan(c, 0, 48000.0f, listener).left, 0.70710677f, 1e-6f);
  // Out of range on purpose: the pan is limited to hard right, where the left gain is cos(π/2) =
  // 0.
  c.pan = 5.0f;
  EXPECT_NEAR(voice_pan(c, 0, 48000.0f, listener).left, 0.0f, 1e-6f);
  PlayCommand at_listener;
  // Source and listener are both at the origin, so the offset has no direction; the result must be
  // the centre, cos(π/4) on both sides, and not a NaN.
  at_listener.placement = Placement::Positional;
  const PanGains centred = voice_pan(at_listener, 0, 48000.0f, listener);
  EXPECT_NEAR(centred.left, 0.70710677f, 1e-6f);
  EXPECT_NEAR(centred.right, 0.70710677f, 1e-6f);
  // A moving source is placed where its velocity has taken it.
  PlayCommand moving = at_listener;
  moving.velocity = {10.0f, 0.0f, 0.0f};
  const PanGains later = voice_pan(moving, 48000, 48000.0f, listener);
  EXPECT_NEAR(later.left, 0.0f, 1e-6f);
  EXPECT_NEAR(later.right, 0.1f, 1e-6f);  // 10 m to the right: inverse law 1 / (1 + 9)
}

PlayCommand positional(std::uint8_t cue, float gain) {
  PlayCommand c;
  c.cue = cue;
  c.gain = gain;
  c.placement = Placement::Positional;
  c.params = testing::tone(300.0f, 2.0f, 0.01f);
  return c;
}

TEST(StartVoice, StealsTheQuietestOfItsClassWhen32PlayAndDropsWhatIsQuieter) {
  Rig rig;
  // Slot 7 is the one quieter voice, so the choice of victim can be foreseen. Filling all 32
  // places is what brings stealing into play.
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(rig.mixer->start_voice(positional(10, i == 7 ? 0.3f : 0.5f), 0.0f));
  // Class 2: quieter than the quietest (0.3 weighted) is dropped, louder steals slot 7.
  EXPECT_FALSE(rig.mixer->start_voice(positional(10, 0.2f), 0.0f));
  EXPECT_EQ(rig.ends.shared->dropped.load(), 0u);  // counted when the status is written
  rig.mixer->render({}, 48000);
  EXPECT_EQ(rig.ends.shared->dropped.load(), 1u);
  EXPECT_TRUE(rig.mixer->start_voice(positional(10, 0.4f), 0.0f));
  // The victim is not cut off: it fades over 192 frames in its own slot while the new voice takes
  // slot 32. The 4 slots beyond the 32 playing voices are there to hold such fades.
  EXPECT_EQ(rig.mixer->slot(7).fade, 192u);
  EXPECT_TRUE(rig.mixer->slot(32).active);
  // Class 3 always steals a class-2 voice, however quiet.
  EXPECT_TRUE(rig.mixer->start_voice(positional(0, 0.01f), 0.0f));
  rig.mixer->render({}, 48000);
  EXPECT_EQ(rig.ends.shared->stolen.load(), 2u);
}

TEST(StartVoice, AFlatClass3CueRanksAs4AndTheOlderOfTwoEqualVoicesGoesFirst) {
  Rig rig;
  PlayCommand flat3 = positional(0, 0.5f);
  flat3.placement = Placement::Flat;
  // Cue 0 is class 3 when positional; played flat it ranks one higher, as the slot's `klass`
  // shows.
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(rig.mixer->start_voice(flat3, 0.0f));
  EXPECT_EQ(rig.mixer->slot(0).klass, 4);
  // A class-4 cue (17) keeps its class when flat: equal class, not louder, dropped.
  PlayCommand four = flat3;
  four.cue = 17;
  EXPECT_FALSE(rig.mixer->start_voice(four, 0.0f));
  EXPECT_EQ(cue_table::priority_class(17), 4);

  Rig ages;
  ASSERT_TRUE(ages.mixer->start_voice(positional(10, 0.5f), 0.0f));
  // Makes the first voice 4800 frames older than the 31 that follow. All have the same class and
  // gain, so age alone decides which one the louder newcomer replaces.
  ages.render(4800);
  for (int i = 0; i < 31; ++i) ASSERT_TRUE(ages.mixer->start_voice(positional(10, 0.5f), 0.0f));
  ages.render(128);
  ASSERT_TRUE(ages.mixer->start_voice(positional(10, 0.6f), 0.0f));
  EXPECT_GT(ages.mixer->slot(0).fade, 0u);  // the oldest
  EXPECT_EQ(ages.mixer->slot(1).fade, 0u);
}

TEST(StartVoice, SeedsItsContextFromTheCommandSeed) {
  EXPECT_EQ(synth::derive_seed(0x9E3779B9u), 1u);
  EXPECT_EQ(synth::derive_seed(1u), 0x36DEB503u);
}

// A bank of one take: a ramp 0, 1, 2, ... of `frames` samples, scaled by 1/1000.
bank::SoundBank ramp_bank(std::uint32_t frames, float rate) {
  bank::SoundBank b;
  b.rate = rate;
  // Each sample holds its own index divided by 1000, so an output value tells directly which
  // position of the take was read.
  for (std::uint32_t i = 0; i < frames; ++i) b.samples.push_back(static_cast<float>(i) / 1000.0f);
  b.takes.push_back({0, frames});
  return b;
}

TEST(RenderVoice, ATakeAtRate2From24kHzAdvancesOneSampleAFrameAndNeverReadsPastItsEnd) {
  bank::BankTable table;
  table.set(6, ramp_bank(300, 24000.0f));
  voice_slot::VoiceSlot voice;
  voice.active = true;
  voice.take_count = 1;
  // The step per frame is the request's rate times the bank's rate over the output rate: 2 * 24000
  // / 48000 = 1. Output frame k is therefore sample k, and three blocks of 128 frames reach past
  // the 300 samples.
  voice.takes[0] = synth::TakeRequest{0.0f, 1.0f, 2.0f, 0, 6};
  std::vector<float> out;
  for (int block = 0; block < 3; ++block) {
    std::array<float, 128> x{};
    voice_slot::render_voice(voice, x, 48000.0f, &table);
    out.insert(out.end(), x.begin(), x.end());
  }
  for (std::size_t k = 0; k < 299; ++k) ASSERT_NEAR(out[k], static_cast<float>(k) / 1000.0f, 1e-6f) << k;
  // p reaches len - 1 = 299 at frame 299: the request ends there, the last sample is not read.
  for (std::size_t k = 299; k < out.size(); ++k) ASSERT_EQ(out[k], 0.0f) << k;
  EXPECT_EQ(voice.take_count, 0u);
}

TEST(RenderVoice, AMissingRowEndsTheRequestAndAStolenVoiceFadesLinearlyIn192Frames) {
  bank::BankTable table;
  voice_slot::VoiceSlot voice;
  voice.take_count = 1;
  voice.takes[0] = synth::TakeRequest{0.0f, 1.0f, 1.0f, 0, 3};
  std::array<float, 128> x{};
  voice_slot::render_voice(voice, x, 48000.0f, &table);
  EXPECT_EQ(voice.take_count, 0u);

  table.set(4, bank::SoundBank{std::vector<float>(48000, 1.0f), 48000.0f, {{0, 48000}}});
  voice.take_count = 1;
  voice.takes[0] = synth::TakeRequest{0.0f, 1.0f, 1.0f, 0, 4};
  voice.fade = voice_slot::fade_samples(48000.0f);
  std::vector<float> out;
  for (int block = 0; block < 2; ++block) {
    // `x` is not cleared between blocks. The expected values hold only because `render_voice`
    // overwrites the buffer; adding to it would leave the first block's samples in the second.
    voice_slot::render_voice(voice, x, 48000.0f, &table);
    out.insert(out.end(), x.begin(), x.end());
  }
  // The take is a constant 1, so the output is the fade itself: 1 at frame 0, 0.5 at frame 96,
  // 1/192 at frame 191. The end of the fade also drops the request, though most of its 48000
  // samples are unplayed.
  for (std::size_t k = 0; k < 192; ++k) ASSERT_FLOAT_EQ(out[k], static_cast<float>(192 - k) / 192.0f) << k;
  for (std::size_t k = 192; k < 256; ++k) ASSERT_EQ(out[k], 0.0f);
  EXPECT_FALSE(voice.has_content());
}

TEST(StartVoice, ABankCueWithItsRowLoadedPlaysATakeAndSynthesisesWithout) {
  Rig rig;
  PlayCommand stone;
  stone.cue = 19;
  stone.params = testing::tone(300.0f, 0.2f, 0.2f);
  ASSERT_TRUE(rig.mixer->start_voice(stone, 0.0f));
  EXPECT_EQ(rig.mixer->slot(0).take_count, 0u);
  EXPECT_EQ(rig.mixer->slot(0).partial_count, 1u);
  bank::SoundBank bank;
  bank.samples.assign(4800, 0.1f);
  for (std::uint32_t i = 0; i < 6; ++i) bank.takes.push_back({800 * i, 800});
  rig.ends.banks->set(6, std::move(bank));
  std::array<int, 6> picked{};
  // With 6 takes, 600 seeds give about 100 picks each, and the limit of 60 leaves room for chance
  // while still catching a take that is hardly chosen. The seeds are fixed, so the counts repeat
  // from run to run. A new mixer each time puts the voice in slot 0.
  for (std::uint32_t seed = 0; seed < 600; ++seed) {
    Rig again;
    again.ends.banks->set(6, bank::SoundBank{std::vector<float>(4800, 0.1f), 48000.0f,
                                             {{0, 800}, {800, 800}, {1600, 800}, {2400, 800}, {3200, 800}, {4000, 800}}});
    stone.seed = seed;
    ASSERT_TRUE(again.mixer->start_voice(stone, 0.0f));
    ASSERT_EQ(again.mixer->slot(0).take_count, 1u);
    EXPECT_EQ(again.mixer->slot(0).partial_count, 0u);
    ++picked[again.mixer->slot(0).takes[0].take];
  }
  for (int count : picked) EXPECT_GT(count, 60);
  // Cue 130 plays its take through a 1300 Hz low-pass.
  Rig birds;
  birds.ends.banks->set(19, bank::SoundBank{std::vector<float>(4800, 0.1f), 48000.0f, {{0, 800}, {800, 800}, {1600, 800}, {2400, 800}, {3200, 800}, {4000, 800}}});
  PlayCommand call;
  call.cue = 130;
  ASSERT_TRUE(birds.mixer->start_voice(call, 0.0f));
  EXPECT_TRUE(birds.mixer->slot(0).lowpass_enabled);
  // The cutoff is given as a fraction of half the sample rate: 1300 / 24000 at 48000 Hz.
  EXPECT_EQ(birds.mixer->slot(0).lowpass, dsp::lowpass(1300.0f / 24000.0f, 1.0592537f));
}

// A voice-chat stream writing a steady 1 kHz tone.
std::vector<float> chat_tone(std::size_t samples) {
  std::vector<float> s(samples);
  for (std::size_t i = 0; i < samples; ++i) s[i] = 0.1f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * i / 48000.0));
  return s;
}

TEST(VoiceChat, ProximityIsFullTo15mHalfAt27Point5mAndSilentFrom40m) {
  std::vector<double> levels;
  // The gain falls in a straight line between 15 m and 40 m: at 27.5 m it is (40 - 27.5) / 25 =
  // 0.5. The source lies straight ahead, so the pan is equal at all distances and the left channel
  // is enough.
  for (const double d : {15.0, 27.5, 40.0, 60.0}) {
    Rig rig;
    rig.settle();
    voice_chat::VoiceChatStream& s = (*rig.ends.chat)[3];
    s.position[2].store(-d);
    const std::vector<float> tone = chat_tone(9600);
    s.write_samples(tone);
    const std::vector<float> out = rig.render(9600);
    const std::vector<float> left = channel(out, 0);
    levels.push_back(testing::tone_amplitude(std::span<const float>(left).subspan(2400, 4800), 1000.0, 48000.0));
    EXPECT_EQ(s.read.load(), 9600u) << d;  // consumed even when silent
  }
  EXPECT_GT(levels[0], 0.01);
  EXPECT_NEAR(levels[1] / levels[0], 0.5, 0.005);
  EXPECT_EQ(levels[2], 0.0);
  EXPECT_EQ(levels[3], 0.0);
}

TEST(VoiceChat, At48kHzTheOutputIsTheInputOneSampleLaterAndEach441FramesAt44kHzTake480) {
  Rig rig;
  rig.settle();
  voice_chat::VoiceChatStream& plain = (*rig.ends.chat)[15];
  plain.positional.store(0);
  plain.gain.store(0.5f);
  const std::vector<float> pulse{0.0f, 0.25f, 0.0f, 0.0f};
  plain.write_samples(pulse);
  rig.ends.shared->master.store(1.0f);
  // Lets the master volume move from 0.8 to 1 and plays out the first pulse, so that only the
  // second pulse is in the measured frames.
  rig.settle();
  plain.write_samples(pulse);
  const std::vector<float> out = rig.render(8, 8);
  // Plain streams sit on the interface pair: centred, master 1, the limiter's make-up, no filter.
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[2], 0.0f);
  // The pulse's peak is input sample 1 and comes out one frame later, at frame 2, whose left and
  // right values are `out[4]` and `out[5]`.
  EXPECT_NEAR(out[4], 0.25f * 0.5f * 1.2473835f, 1e-4f);
  EXPECT_EQ(out[4], out[5]);

  Rig slow;
  slow.rate = 44100;
  voice_chat::VoiceChatStream& s = (*slow.ends.chat)[0];
  // 48000 / 44100 * 441 = 480 input samples per buffer. The two buffers read 959 in all, so 2000
  // samples keep the stream from running dry and the counts show the resampling alone.
  s.write_samples(chat_tone(2000));
  slow.render(441, 441);
  // The first frame primes the interpolator with one sample; from then on 441 frames take 480.
  EXPECT_EQ(s.read.load(), 479u);
  slow.render(441, 441);
  EXPECT_EQ(s.read.load(), 959u);
}

TEST(MixerShared, BusesFadeInFromZeroAndMutingSilencesTheInterfacePairToo) {
  Rig rig;
  voice_chat::VoiceChatStream& plain = (*rig.ends.chat)[15];
  plain.positional.store(0);
  const std::vector<float> tone = chat_tone(16000);
  plain.write_samples(tone);
  const std::vector<float> start = rig.render(1440);
  // 30 ms time constants on the voice and master volumes: the first frames are near silence.
  EXPECT_LT(std::fabs(start[2 * 24]), 0.002f);
  rig.ends.shared->muted.store(1);
  // Muting works through the smoothed volume, so it takes time: after 0.2 s about e^-6.7 = 0.0013
  // of the level is left, which brings the 0.1 tone to roughly 1e-4, well under the limit of 1e-3.
  rig.render(9600);  // 0.2 s, nearly seven time constants
  plain.write_samples(tone);
  const std::vector<float> muted = rig.render(480);
  float peak = 0.0f;
  for (float v : muted) peak = std::max(peak, std::fabs(v));
  EXPECT_LT(peak, 1e-3f);
}

}  // namespace
}  // namespace ov_audio::mixer
