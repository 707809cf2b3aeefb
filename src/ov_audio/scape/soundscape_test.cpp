/*
 * Steps the whole soundscape on a clock the tests control and checks the play commands, emitter
 * values and state it leaves behind. Most cases set the listener and scene of a Harness and call
 * run, which updates the soundscape and empties the command ring after each frame. They then look
 * up commands by cue number, read the shared emitters or look straight into the state. Since time
 * is just a number in the listener, a case can jump it to imitate a pause. The generators start
 * from fixed seeds, yet the checks are mostly bounds on gaps and counts, so they do not hang on
 * one particular sequence.
 */
#include "ov_audio/scape/soundscape.hpp"

#include "ov_audio/mixer.hpp"
#include "ov_audio/places.hpp"
#include "ov_audio/scape/ambience.hpp"
#include "ov_audio/scape/music.hpp"
#include "ov_audio/scape/places.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace ov_audio::scape {
namespace {

// A soundscape against a mixer client whose ring the test drains, stepped on a clock of its own.
struct Harness {
  // Must stay declared before client: members are initialised in declaration order, and the client
  // is built from ends.ring and ends.shared.
  mixer::MixerEnds ends;
  std::unique_ptr<mixer::Mixer> mixer;  // never rendered: only its shared objects are used
  mixer_client::MixerClient client;
  SoundscapeState state = SoundscapeState::make();
  ListenerRecord listener;
  SceneRecord scene;
  std::vector<ring::PlayCommand> sent;  // everything taken off the ring, in order

  // Delegates so that one create() call supplies both the mixer and the ends that belong to it.
  Harness() : Harness(mixer::Mixer::create()) {}
  explicit Harness(std::pair<std::unique_ptr<mixer::Mixer>, mixer::MixerEnds> made)
      : ends(made.second), mixer(std::move(made.first)), client(ends.ring, ends.shared) {
    // Switched on here because a disabled client puts nothing on the ring and keeps the music from
    // starting.
    client.enabled = true;
  }

  // Steps `seconds` of frames of `dt`, draining the ring after each.
  void run(double seconds, double dt = 1.0 / 60.0) {
    // Rounded, not truncated, so 1.0 / 60.0 gives exactly one frame and 0.3 gives 18; 0.02 is 1.2
    // frames and also gives one.
    const auto frames = static_cast<std::size_t>(std::llround(seconds / dt));
    for (std::size_t i = 0; i < frames; ++i) {
      listener.dt = dt;
      update_soundscape(state, listener, scene, client);
      drain();
      // The clock moves after the update, so once run returns, the last frame was computed at now
      // - dt. Several checks below subtract a frame for this reason.
      listener.now += dt;
    }
  }
  // Appends only. A case that cares about commands from some moment on has to clear sent itself.
  void drain() {
    while (std::optional<ring::PlayCommand> c = ends.ring->pop()) sent.push_back(*c);
  }
  // Keeps the order in which the commands were sent, which the gap checks on neighbouring entries
  // depend on.
  std::vector<ring::PlayCommand> of(std::uint8_t cue) const {
    std::vector<ring::PlayCommand> out;
    for (const ring::PlayCommand& c : sent) {
      if (c.cue == cue) out.push_back(c);
    }
    return out;
  }
  emitters::EmitterValues emitter(std::size_t i) const { return emitters::read(ends.shared->emitters[i]); }
};

std::vector<double> starts(const std::vector<ring::PlayCommand>& commands) {
  std::vector<double> out;
  // A command without a start time stays in the list as -1, so the result has one entry per
  // command.
  for (const ring::PlayCommand& c : commands) out.push_back(c.start_time.value_or(-1.0));
  return out;
}

TEST(Music, AtNightChimesComeSixToThirteenSecondsApartAndNoPhrases) {
  Harness h;
  h.listener.daylight = 0.0f;
  h.run(600.0);
  const std::vector<double> chimes = starts(h.of(113));
  // Holds for any draw of gaps: after the first chime at 4 s, 596 s remain, and even gaps of 13 s
  // fit 45 more chimes into them.
  ASSERT_GT(chimes.size(), 40u);
  EXPECT_NEAR(chimes[0], 4.0, 1e-9) << "the first chime 4 s after the start";
  for (std::size_t i = 1; i < chimes.size(); ++i) {
    EXPECT_GE(chimes[i] - chimes[i - 1], 6.0);
    EXPECT_LT(chimes[i] - chimes[i - 1], 13.0);
  }
  EXPECT_TRUE(h.of(114).empty() && h.of(115).empty());
  // Compared exactly, since the fade has to land on its target and not just come close to it.
  EXPECT_EQ(h.state.music.night, 1.0f);
  EXPECT_EQ(h.emitter(4).preset, 16u);
  EXPECT_EQ(h.emitter(5).preset, 17u);
  // The emitter keeps its preset while its level is 0: a silent layer is turned down, not taken
  // away.
  EXPECT_EQ(h.emitter(5).level, 0.0f);
  EXPECT_EQ(h.emitter(4).flags, emitters::kMusicBus);
}

TEST(Music, TheDangerPulseKeepsItsGridWhileSilentAndComesInOnTheBeat) {
  Harness h;
  h.listener.daylight = 1.0f;
  h.run(10.0);
  EXPECT_TRUE(h.of(116).empty()) << "no threat, no pulse";
  // Steps fall at 0.1 + n * kStep, so taking off the 0.1 and dividing must leave a whole number,
  // even though no pulse has sounded yet.
  const double beats = (h.state.music.next_step - 0.1) / music::kStep;
  EXPECT_NEAR(beats, std::round(beats), 1e-6);
  EXPECT_GT(beats, 20.0);
  EXPECT_EQ(h.state.music.step, static_cast<std::uint64_t>(std::llround(beats)) % 16) << "one step a beat";
  // The threat arrives 10 s in. Were the grid laid afresh at this point, the notes would no longer
  // fall on whole steps counted from 0.1.
  h.scene.threat = 1.0f;
  h.run(30.0);
  const std::vector<double> low = starts(h.of(116));
  ASSERT_GT(low.size(), 8u);
  for (const double t : low) {
    const double beats = (t - 0.1) / music::kStep;
    EXPECT_NEAR(beats, std::round(beats), 1e-6) << "on the grid laid at the start";
    // The place within the 16-step bar: a note 22 steps after the start has 22 % 16 = 6, one of
    // the four places allowed for this cue.
    const auto s = static_cast<std::uint64_t>(std::llround(beats)) % 16;
    EXPECT_TRUE(s == 0 || s == 6 || s == 8 || s == 11) << s;
  }
  for (const double t : starts(h.of(117))) {
    const auto s = static_cast<std::uint64_t>(std::llround((t - 0.1) / music::kStep)) % 16;
    EXPECT_TRUE(s == 12 || s == 14) << s;
  }
}

TEST(Music, AHitchMovesOverdueNotesAfterNowAndAZeroStepChangesNothing) {
  Harness h;
  h.listener.daylight = 0.5f;
  h.run(5.0);
  const MusicState before = h.state.music;
  h.listener.dt = 0.0;
  // Called directly with a zero step and the clock unchanged, so any movement of the levels would
  // come from the call itself and not from elapsed time.
  music::update_music(h.state.music, h.listener.now, 0.0, 0.5f, 0.0f, h.client);
  EXPECT_EQ(h.state.music.night, before.night);
  EXPECT_EQ(h.state.music.master, before.master);
  // Empties the ring first, so that commands sent before the jump are not judged by the rule for
  // those after it.
  h.drain();
  h.sent.clear();
  h.listener.now += 20.0;  // the clock jumped
  // One frame, stepped at the jumped clock of about 25 s; now is then about 25.017.
  h.run(0.02);
  for (const ring::PlayCommand& c : h.sent) {
    ASSERT_TRUE(c.start_time);
    // With those numbers the bound is 25.017 - 0.02 + 0.05 = 25.047, so an overdue note must be
    // moved to a start clearly after the frame that sends it, not sent with its old time.
    EXPECT_GE(*c.start_time, h.listener.now - 0.02 + 0.05 - 1e-9) << "cue " << int(c.cue);
  }
}

TEST(Music, ADisabledClientSendsNothingAndTheMusicWaitsToStart) {
  Harness h;
  h.client.enabled = false;
  h.run(10.0);
  EXPECT_TRUE(h.sent.empty());
  EXPECT_FALSE(h.state.music.started);
  h.client.enabled = true;
  h.run(1.0);
  EXPECT_TRUE(h.state.music.started);
  // The 4 s count from the first frame with an enabled client, at clock 10, and not from clock
  // zero. One second later that chime is still ahead, so next_chime has not moved on.
  EXPECT_NEAR(h.state.music.next_chime, 10.0 + 4.0, 1e-9);
}

TEST(Soundscape, ADisabledClientAdvancesEverythingExactlyAsAnEnabledOne) {
  Harness on;
  Harness off;
  // Both harnesses run their first second enabled, because music that has never started waits for
  // an enabled client and the two would then differ from the outset.
  for (Harness* h : {&on, &off}) {
    h->listener.daylight = 0.3f;
    h->listener.rain = 0.4f;
    h->listener.tree_cover = 0.5f;
    h->scene.has_mix = true;
    h->scene.mix = ov_audio::places::default_mix();
    distance::blend_mix(ov_audio::places::place_kind("forest"), h->scene.mix, 1.0f);
    h->run(1.0);
  }
  off.client.enabled = false;
  on.run(60.0);
  off.run(60.0);
  // Confirms that the disabled client really held commands back; otherwise the equalities below
  // would prove little.
  EXPECT_GT(on.sent.size(), off.sent.size());
  // Equal generator states show that both sides made the same draws, so switching sound off and on
  // does not shift the later random sequence.
  EXPECT_EQ(on.state.ambience.rng, off.state.ambience.rng);
  EXPECT_EQ(on.state.ambience.weather_rng, off.state.ambience.weather_rng);
  EXPECT_EQ(on.state.layers.rng, off.state.layers.rng);
  EXPECT_EQ(on.state.music.rng, off.state.music.rng);
  EXPECT_EQ(on.state.ambience.drops, off.state.ambience.drops);
  EXPECT_EQ(on.state.music.steps_played, off.state.music.steps_played);
  for (std::size_t l = 0; l < 18; ++l) EXPECT_EQ(on.state.layers.timers[l].events, off.state.layers.timers[l].events);
}

TEST(Soundscape, AFullRingDropsAndCountsWhatItCannotTake) {
  Harness h;
  h.listener.daylight = 0.0f;
  h.listener.rain = 1.0f;          // many drops a frame
  // Stepped by hand because run would drain the ring. 4000 frames are about 67 s of full rain.
  for (int i = 0; i < 4000; ++i) {  // never drained
    h.listener.dt = 1.0 / 60.0;
    update_soundscape(h.state, h.listener, h.scene, h.client);
    h.listener.now += 1.0 / 60.0;
  }
  EXPECT_EQ(h.ends.ring->size(), ring::CommandRing::kCapacity);
  // sent() also counts the commands that were dropped, so the difference is what the ring
  // accepted, and with nothing popped that is exactly its capacity.
  EXPECT_EQ(h.client.sent() - h.client.dropped(), ring::CommandRing::kCapacity);
}

TEST(Ambience, DaylightEndsGateTheCallsAndHeavyWeatherQuietsTheChorus) {
  Harness night;
  night.listener.daylight = 0.0f;
  night.run(60.0);
  EXPECT_FALSE(night.of(118).empty());
  EXPECT_TRUE(night.of(119).empty()) << "no day bird at night";
  EXPECT_EQ(night.state.ambience.night, 1.0f);

  Harness day;
  day.listener.daylight = 1.0f;
  day.run(60.0);
  // Cues 118 and 120 belong to the night and 119 to the day, so each end of the daylight range
  // must silence the other side completely.
  EXPECT_TRUE(day.of(118).empty() && day.of(120).empty());
  EXPECT_FALSE(day.of(119).empty());

  Harness storm;
  storm.listener.daylight = 0.0f;
  storm.listener.rain = 1.0f;
  storm.listener.storm = 1.0f;
  storm.run(5.0);
  // Checks the target and not the level, which moves towards it over time. At full rain and storm
  // the night chorus is still asked for at 0.2, while the day target below drops to 0.
  EXPECT_FLOAT_EQ(storm.state.ambience.night_target, 0.2f);
  storm.listener.daylight = 1.0f;
  storm.run(0.1);
  EXPECT_EQ(storm.state.ambience.day_target, 0.0f);
}

TEST(Ambience, AFiveSecondPauseStartsTheChirpsAgainATenthAfterNow) {
  Harness h;
  h.listener.daylight = 0.0f;
  h.run(10.0);
  h.sent.clear();
  // Moves the clock without stepping any frames, as a stalled program would, leaving the next
  // chirp about five seconds overdue.
  h.listener.now += 5.0;
  h.run(1.0 / 60.0);
  const std::vector<double> chirps = starts(h.of(118));
  ASSERT_FALSE(chirps.empty());
  // The frame ran at about 15.0, one step before the present now, so the first chirp is due at
  // 15.1.
  EXPECT_NEAR(chirps.front(), h.listener.now - 1.0 / 60.0 + 0.1, 1e-9);
  EXPECT_LT(chirps.size(), 4u) << "no burst of five seconds of chirps";
}

TEST(Ambience, TreesDripForOneToOneAndAHalfMinutesAfterTheRain) {
  Harness h;
  h.listener.tree_cover = 0.6f;
  h.listener.rain = 0.3f;
  h.run(5.0);
  // Light rain of 0.08 already counts as stopped; the drip time runs from this change and does not
  // wait for 0.
  h.listener.rain = 0.08f;
  const double stopped = h.listener.now;
  // Outlasts the longest drip time of 90 s, so the last drip found is truly the final one.
  h.run(120.0);
  const std::vector<double> drips = starts(h.of(125));
  ASSERT_FALSE(drips.empty());
  // The drip time lasts 60 to 90 s, but the final drip falls somewhat before its end, hence 55.
  // The 0.3 above 90 leaves room for a drip scheduled slightly ahead.
  EXPECT_GE(drips.back() - stopped, 55.0);
  EXPECT_LE(drips.back() - stopped, 90.0 + 0.3);
  EXPECT_GT(h.state.ambience.drips_until - stopped, 59.9);
  EXPECT_LT(h.state.ambience.drips_until - stopped, 90.1);
}

TEST(Ambience, ThunderTravelsAtTheSpeedOfSound) {
  Harness h;
  const std::array<double, 2> strikes{2000.0, 150.0};
  h.scene.thunder = strikes;
  // A clock that does not start at zero shows that the delays are added to the present time.
  h.listener.now = 100.0;
  h.run(1.0 / 60.0);
  const std::vector<ring::PlayCommand> cracks = h.of(127);
  const std::vector<ring::PlayCommand> rumbles = h.of(128);
  ASSERT_EQ(cracks.size(), 1u) << "no crack from 2000 m";
  ASSERT_EQ(rumbles.size(), 2u);
  // Delay is distance over 343 m/s: 2000 m gives 5.83 s and 150 m gives 0.437 s. Rumbles come in
  // the order of the strikes, so index 0 is the far one, with intensity 0, and index 1 the near
  // one, with intensity 1.
  EXPECT_NEAR(*rumbles[0].start_time - 100.0, 2000.0 / 343.0, 1e-9);
  EXPECT_NEAR(*rumbles[0].start_time - 100.0, 5.83, 0.005);
  EXPECT_EQ(rumbles[0].intensity, 0.0f);
  EXPECT_NEAR(*cracks[0].start_time - 100.0, 0.437, 0.0005);
  EXPECT_EQ(cracks[0].intensity, 1.0f);
  EXPECT_EQ(rumbles[1].intensity, 1.0f);
}

TEST(Ambience, WithoutAMixTheRegionBedsStopAtOnceAndTheRestGoesOn) {
  Harness h;
  h.scene.has_mix = true;
  h.scene.mix = ov_audio::places::default_mix();
  distance::blend_mix(ov_audio::places::place_kind("dark"), h.scene.mix, 1.0f);
  h.listener.wind = 0.5;
  h.run(2.0);
  EXPECT_EQ(h.emitter(7).preset, 7u);
  EXPECT_EQ(h.emitter(7).level, 1.0f);
  h.scene.has_mix = false;
  h.run(1.0 / 60.0);
  // One frame is enough: these emitters lose their preset at once and do not fade out.
  for (std::size_t i = 7; i <= 15; ++i) EXPECT_EQ(h.emitter(i).preset, emitters::kNoPreset) << i;
  EXPECT_EQ(h.state.mix, ov_audio::places::default_mix());
  // The wind bed carries on with the default mix, at wind 0.5: level 0.05 + 0.025 = 0.075 and tone
  // 350 + 230 = 580.
  EXPECT_FLOAT_EQ(h.emitter(0).level, 0.1f * 0.5f + 0.025f);
  EXPECT_FLOAT_EQ(h.emitter(0).tone, 700.0f * 0.5f + 230.0f);
}

TEST(Ambience, TheWindBedsFollowTheBlendedMixNotTheScenesAtOnce) {
  Harness h;
  h.scene.has_mix = true;
  h.scene.mix = ov_audio::places::default_mix();
  // Entry 14 scales both wind beds, as the level checks on emitters 0 and 1 show.
  h.scene.mix[14] = 0.4f;
  h.listener.wind = 0.5;
  h.run(1.0 / 60.0);
  EXPECT_FLOAT_EQ(h.emitter(0).level, (0.1f * 0.5f + 0.025f) * 0.4f) << "the first mix is taken whole";
  h.scene.mix[14] = 2.0f;
  h.run(1.0 / 60.0);
  // The blend covers 1.2 of the remaining distance per second, so 0.02 in this frame: 0.4 + 1.6 *
  // 0.02 = 0.432. Emitter 0 then has 0.075 * 0.432 = 0.0324.
  const float blended = 0.4f + (2.0f - 0.4f) * static_cast<float>(1.2 / 60.0);
  EXPECT_FLOAT_EQ(h.emitter(0).level, (0.1f * 0.5f + 0.025f) * blended);
  EXPECT_FLOAT_EQ(h.emitter(1).level, (0.5f * 0.5f * 0.02f + 0.002f) * blended);
}

TEST(AmbienceLayers, EventCountsFollowTheirRatesAndGapsStayBounded) {
  Harness h;
  h.scene.has_mix = true;
  h.scene.mix = ov_audio::places::default_mix();
  h.scene.mix[2] = 1.0f / 0.6f;  // layer 2 at 1 a minute in dry weather
  h.scene.mix[11] = 2.0f;        // layer 11 at 2 * (0.7 n + 0.5) a minute
  h.listener.daylight = 1.0f;
  // Coarse steps of 0.05 s keep a simulated hour down to 72000 frames.
  h.run(3600.0, 0.05);
  // The count of random events spreads by roughly the square root of its mean, so four of those
  // are allowed: 60 give or take 31 for layer 2, and 144 give or take 48 for layer 11.
  const auto check = [](double count, double expected) {
    EXPECT_NEAR(count, expected, 4.0 * std::sqrt(expected)) << expected;
  };
  check(h.state.layers.timers[2].events, 60.0);
  check(h.state.layers.timers[11].events, 2.0 * 1.2 * 60.0);
  const std::vector<double> drizzle = starts(h.of(132));
  for (std::size_t i = 1; i < drizzle.size(); ++i) {
    // The mean gap is 60 s; the bounds are 0.33 and 3 times that, 19.8 s and 180 s.
    EXPECT_GE(drizzle[i] - drizzle[i - 1], 19.8 - 1e-9);
    EXPECT_LE(drizzle[i] - drizzle[i - 1], 180.0 + 1e-9);
  }
  for (std::size_t l = 0; l < 18; ++l) {
    // The other layers keep their default mix values, which must not produce a single event in the
    // hour.
    if (l != 2 && l != 11) {
      EXPECT_EQ(h.state.layers.timers[l].events, 0u) << "layer " << l;
    }
  }
}

TEST(AmbienceLayers, ALayerSwitchedOffComesBackWithoutABurst) {
  Harness h;
  h.scene.has_mix = true;
  h.scene.mix = ov_audio::places::default_mix();
  h.scene.mix[3] = 60.0f;  // layer 3 at 60 a minute by day in dry weather: a mean gap of 1 s
  h.listener.daylight = 1.0f;
  h.run(30.0);
  EXPECT_GT(h.state.layers.timers[3].events, 15u);
  h.listener.rain = 1.0f;  // no dry weather, no calls
  h.run(1.0 / 60.0);
  EXPECT_EQ(h.state.layers.timers[3].active, 0u);
  // Ten seconds off at a mean gap of 1 s: if the timer kept its old due time, about ten calls
  // would be owed when the layer returns.
  h.run(10.0);
  h.sent.clear();
  h.listener.rain = 0.0f;
  const double back = h.listener.now;
  h.run(0.3);
  const std::vector<double> calls = starts(h.of(133));
  ASSERT_LE(calls.size(), 1u) << "no burst";
  for (const double t : calls) {
    // The first call after the return gets a fresh delay, so it comes neither at once nor later
    // than 1.2 s.
    EXPECT_GE(t - back, 0.08 - 1e-9);
    EXPECT_LE(t - back, 0.9 + 0.3);
  }
}

TEST(TowardWater, FindsWaterOnlyAtTwentyEightMetresAfterTheNearerRings) {
  int tests = 0;
  const double bearing = 5.0 * std::numbers::pi / 6.0;
  const WaterTest water = [&](double x, double z) {
    ++tests;
    // Water exists at a single point, 28 m out at 150 degrees measured from x towards z. The
    // tolerance is so small that the search must sample exactly that distance and bearing to find
    // it.
    return std::abs(std::hypot(x, z) - 28.0) < 1e-6 && std::abs(std::atan2(z, x) - bearing) < 1e-6;
  };
  for (std::uint32_t seed : {1u, 77u, 12345u}) {
    tests = 0;
    std::uint32_t rng = seed;
    const double theta = ambience::toward_water(0.0, 0.0, water, rng);
    // Counts the calls to show that the search worked through nearer points and did not go
    // straight to 28 m.
    EXPECT_GT(tests, 24);
    // Wraps the difference into half a turn either way, since angles a full turn apart are the
    // same bearing: a theta of -200 degrees gives -350, and adding 360 leaves 10, within the 0.2
    // rad (about 11.5 degrees) allowed.
    double off = std::fmod(theta - bearing, 2.0 * std::numbers::pi);
    if (off > std::numbers::pi) off -= 2.0 * std::numbers::pi;
    if (off < -std::numbers::pi) off += 2.0 * std::numbers::pi;
    EXPECT_LE(std::abs(off), 0.2 + 1e-9);
  }
}

TEST(PlaceSounds, FiveEqualFallsHoldFourSlotsAndAFreedSlotRestsASecond) {
  Harness h;
  std::vector<SizedSource> falls;
  // 1.2566 rad is a fifth of a turn, so all five stand 10 m from the origin with the same size and
  // none has a claim over another.
  for (int i = 0; i < 5; ++i) falls.push_back({{10.0 * std::cos(i * 1.2566), 0.0, 10.0 * std::sin(i * 1.2566)}, 4, 4});
  h.scene.sized = falls;
  h.run(1.0);
  int held = 0;
  // Emitters 16 to 19 carry slots 0 to 3 of the sized set, so emitter 18 below is slot 2.
  for (std::size_t i = 16; i < 20; ++i) held += h.emitter(i).level > 0.0f ? 1 : 0;
  EXPECT_EQ(held, 4);
  // The one held in slot 2 leaves: its slot stays free for over a second before the fifth takes it.
  const Position gone = h.state.places.sized[2].position;
  Position fifth{};
  for (const SizedSource& f : falls) {
    // The fall whose position is in no slot is the one left waiting.
    if (std::none_of(h.state.places.sized.begin(), h.state.places.sized.end(),
                     [&f](const Slot& s) { return s.position == f.position; })) {
      fifth = f.position;
    }
  }
  std::erase_if(falls, [&](const SizedSource& s) { return s.position == gone; });
  // Assigned again after the erase so that the scene describes the four remaining falls.
  h.scene.sized = falls;
  const double left = h.listener.now;
  h.run(1.0 / 60.0);
  EXPECT_EQ(h.emitter(18).level, 0.0f);
  while (h.state.places.sized[2].held == 0 && h.listener.now - left < 3.0) h.run(1.0 / 60.0);
  // The loop above gives up after 3 s, so a slot that is never taken again fails the position
  // check below and does not hang the test.
  EXPECT_GT(h.listener.now - left, 1.0);
  EXPECT_EQ(h.state.places.sized[2].position, fifth);

  // A source that moves by any amount is a new one: its slot is freed and the new place waits for a rested slot.
  const Position before = falls[0].position;
  falls[0].position[0] += 1e-9;
  h.scene.sized = falls;
  h.run(1.0 / 60.0);
  for (const Slot& slot : h.state.places.sized) {
    // With four falls and four slots, the only free slot is the one just released, and it has to
    // rest first. So neither the old nor the new position may be held in this frame.
    EXPECT_FALSE(slot.held != 0 && (slot.position == before || slot.position == falls[0].position));
  }
}

TEST(PlaceSounds, AtMostTwoPlacesOfOneKindAndAVisitedPlaceRestsAMinute) {
  Harness h;
  h.listener.daylight = 0.0f;
  std::vector<SoundPlace> places;
  // Nine places compete for eight channels, so finding just two active comes from the limit per
  // kind and not from a lack of channels.
  for (std::uint64_t i = 0; i < 9; ++i) {
    SoundPlace p;
    p.id = 100 + i;
    p.kind = 1;
    p.position = {5.0 + static_cast<double>(i), 0.0, 0.0};
    places.push_back(p);
  }
  h.scene.places = places;
  h.run(2.0);
  int kind1 = 0;
  for (const PlaceChannel& ch : h.state.places.channels) kind1 += ch.active != 0 && ch.kind == 1 ? 1 : 0;
  EXPECT_EQ(kind1, 2);

  // A kind-0 place the player walks up to falls silent within a second and stays so for 60 s after.
  Harness v;
  v.listener.daylight = 0.0f;
  SoundPlace camp;
  camp.id = 7;
  camp.kind = 0;
  camp.position = {20.0, 0.0, 0.0};
  const std::array<SoundPlace, 1> one{camp};
  v.scene.places = one;
  v.run(3.0);
  ASSERT_EQ(v.state.places.channels[0].id, 7u);
  EXPECT_EQ(v.state.places.channels[0].level, 1.0);
  // A single frame at the camp is enough to count as a visit. The player is then moved back, so
  // the silence that follows comes from the remembered visit and not from being close.
  v.scene.player_x = 20.0;
  v.run(1.0 / 60.0);
  v.scene.player_x = 0.0;
  v.run(1.0);
  EXPECT_EQ(v.state.places.channels[0].active, 0) << "faded out linearly within a second, then freed";
  // Ends about 59 s after the visit, just inside the minute of rest.
  v.run(58.0);
  EXPECT_EQ(v.state.places.channels[0].active, 0);
  // Ends about 80 s after the visit: 60 s of rest plus the 20 s return, which brings the level
  // almost to full.
  v.run(21.0);
  EXPECT_EQ(v.state.places.channels[0].active, 1) << "back over 20 s";
  EXPECT_GT(v.state.places.channels[0].level, 0.9);
}

TEST(PlaceSounds, AWolfCallsAsAWolfAndABearAsABearNoSoonerThanHalfASecond) {
  Harness h;
  std::vector<Creature> creatures{{{10.0, 0.0, 0.0}, 0.0, 1, 3, 5}, {{0.0, 0.0, 12.0}, 0.0, 2, 3, 6}};
  h.scene.creatures = creatures;
  h.run(0.5);
  EXPECT_TRUE(h.of(95).empty() && h.of(101).empty());
  h.run(10.0);
  ASSERT_FALSE(h.of(95).empty());
  ASSERT_FALSE(h.of(101).empty());
  // Both creatures stand at height 0, so 0.6 and 1.1 are heights added for the kind of creature
  // that calls.
  EXPECT_DOUBLE_EQ(h.of(95)[0].position[1], 0.6);
  EXPECT_DOUBLE_EQ(h.of(101)[0].position[1], 1.1);
  EXPECT_EQ(h.of(101)[0].gain, 1.2f);
  EXPECT_TRUE(h.of(94).empty()) << "no growl before the clock passes 25 s";
  // A wolf that becomes alerted after 25 s growls once.
  h.listener.now = 30.0;
  creatures.push_back({{5.0, 0.0, 5.0}, 0.0, 3, 4, 5});
  // Set again because push_back can move the vector's storage and changes its length.
  h.scene.creatures = creatures;
  h.run(1.0);
  // The creature stays alerted for all 60 frames, so one growl shows that becoming alerted
  // triggers it, not being alerted.
  EXPECT_EQ(h.of(94).size(), 1u);
}

TEST(PlaceSounds, TheFirstFarHowlComesTwentyToFortySecondsIn) {
  Harness h;
  h.listener.daylight = 0.0f;
  const std::array<Position, 2> dwellings{Position{500.0, 0.0, 0.0}, Position{3000.0, 0.0, 0.0}};
  h.scene.far_points = dwellings;
  h.run(120.0, 0.1);
  std::vector<ring::PlayCommand> howls = h.of(93);
  // Far howls may use either cue. The scene has no creatures, so cue 94 cannot be a growl here.
  for (const ring::PlayCommand& c : h.of(94)) howls.push_back(c);
  ASSERT_FALSE(howls.empty());
  for (const ring::PlayCommand& c : howls) {
    EXPECT_NEAR(c.position[0], 500.0, 30.0) << "only the dwelling within 1300 m howls";
    EXPECT_EQ(c.position[1], 30.0);
  }
  // At the earliest, the first howl comes at 20 s and the next 25 s after it, so by now the next
  // one cannot be due before 45 s.
  EXPECT_GE(h.state.places.next_howl, 20.0 + 25.0);
}

TEST(PlaceSounds, AQuietFrameAllocatesNothingOnceWarm) {
  // The soundscape keeps its lists in its state: a steady frame only overwrites them.
  Harness h;
  std::vector<SoundPlace> places(20);
  for (std::size_t i = 0; i < places.size(); ++i) {
    places[i].id = i;
    places[i].kind = static_cast<std::uint8_t>(i % 7);
    places[i].position = {static_cast<double>(i), 0.0, 3.0};
  }
  h.scene.places = places;
  h.run(5.0);
  // Taken after five seconds of warming up. An unchanged capacity afterwards means that the
  // candidate list never had to grow again.
  const std::size_t capacity = h.state.places.candidates.capacity();
  h.run(5.0);
  EXPECT_EQ(h.state.places.candidates.capacity(), capacity);
}

}  // namespace
}  // namespace ov_audio::scape
