/*
 * These tests check that the HUD's small display records are filled rightly from what lies behind
 * them: the waves run and its outcome, the channel display for the fallen overlay and for a
 * revive, the wheel, the phone hint and the travel curtain. Most build a source state by hand,
 * call one reading function and compare the record, or the text drawn from it. The two fixtures
 * carry state between steps: WavesWorld rereads its simulation resources on each call of line(),
 * and ReviveParty advances the co-op rule by a tick at a time. The steps inside a test therefore
 * build on the ones before and can't be reordered freely.
 */
#include "ov_app/hud/game_records.hpp"

#include "ov_app/hud/draw_hud.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/systems/acts/coop.hpp"
#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

namespace ov_app::play::hud {
namespace {

// A waves game's simulation resources, as the HUD reads them.
struct WavesWorld {
  ov_ecs::World sim;
  // The three resources go in together because read_waves needs the options as soon as the world
  // holds a wave state; the death test below covers a world that lacks them.
  WavesWorld() {
    ov_sim::WorldOptions options;
    options.type = ov_sim::GameType::Waves;
    options.endWave = 10;
    sim.insert_resource(options);
    sim.insert_resource(ov_sim::WaveState{});
    sim.insert_resource(ov_sim::run::Run{});
  }
  ov_sim::WaveState& waves() { return sim.resource_mut<ov_sim::WaveState>(); }
  ov_sim::run::Run& run() { return sim.resource_mut<ov_sim::run::Run>(); }
  ov_sim::WorldOptions& options() { return sim.resource_mut<ov_sim::WorldOptions>(); }
  // The run line the HUD draws from the filled record.
  std::string line() {
    // The record is read anew on each call, so a test changes a resource and calls line() again to
    // see the effect. Tests that look at the record alone call it too and drop the text. Phase 2
    // means no waves run, and then the text stays empty.
    read_waves(record, phase, sim);
    std::string text;
    if (phase != 2) run_line(record, phase, text);
    return text;
  }
  WavesRun record;
  // The tests expect phases 0, 1 and 2, so starting at 7 makes a read that leaves the phase
  // unwritten show up.
  std::uint8_t phase = 7;
};

TEST(ReadWaves, TheRunLineFollowsTheWavesOfTheSimulation) {
  {
    ov_ecs::World exploration;
    WavesRun run;
    // A mark put in beforehand: in a world without waves the read may set the phase to 2 but must
    // not touch the record.
    run.wave = 4;
    std::uint8_t phase = 0;
    read_waves(run, phase, exploration);
    EXPECT_EQ(phase, 2);
    EXPECT_EQ(run.wave, 4u) << "left as it was";
  }
  WavesWorld w;
  // Before the first wave: the start wave's predecessor, the countdown rounded up.
  w.waves().next_wave_in = 4.2;
  EXPECT_EQ(w.line(), "First wave in 5 s");
  EXPECT_EQ(w.phase, 1);
  EXPECT_TRUE(w.record.before_first);
  EXPECT_EQ(w.record.outcome, 2);
  // A start wave of 0 begins with wave 1 as well.
  w.options().startWave = 0;
  EXPECT_EQ(w.line(), "First wave in 5 s");
  w.options().startWave = 1;
  // Fighting: both foe counts, the spawning and the living, and the options' last wave.
  w.waves().in_wave = true;
  w.waves().wave = 3;
  w.waves().alive = 1;
  EXPECT_EQ(w.line(), "Wave 3 of 10 \u00b7 1 foe left");
  EXPECT_EQ(w.phase, 0);
  // 4 still to spawn and 1 alive make the 5 foes left; the singular above came from 0 and 1.
  w.waves().to_spawn = 4;
  EXPECT_EQ(w.line(), "Wave 3 of 10 \u00b7 5 foes left");
  EXPECT_EQ(w.record.countdown, 0.0);
  // Between waves; a countdown below 0 shows 0; an open-ended run has no total.
  w.waves().in_wave = false;
  w.waves().next_wave_in = -1.0;
  w.options().endWave = 0;
  EXPECT_EQ(w.line(), "Wave 3 cleared \u00b7 next in 0 s");
  EXPECT_FALSE(w.record.before_first);
}

TEST(ReadWaves, TheOutcomeComesFromTheRunsEnding) {
  WavesWorld w;
  w.waves().wave = 7;
  w.run().time = 3725.5;
  w.run().kills = 31;
  // A defeat decided and waiting: a restart pending after it, with its countdown.
  w.run().ending = ov_sim::run::Outcome::Defeat;
  // The wait before the restart is passed on as it stands, unrounded.
  w.run().ending_in = 2.5;
  w.line();
  EXPECT_EQ(w.record.outcome, 0);
  EXPECT_TRUE(w.record.restart_pending);
  EXPECT_EQ(w.record.restart_countdown, 2.5);
  std::string summary;
  outcome_summary(w.record, summary);
  // 3725.5 seconds are 62 whole minutes and 5.5 seconds. The seconds are cut down to 05 and the
  // minutes run past 60 without turning into hours.
  EXPECT_EQ(summary, "Wave 7 \u00b7 31 killed \u00b7 62:05");
  // The decided figures win over the running ones.
  w.run().last_result = ov_sim::run::RunResult{ov_sim::run::Outcome::Defeat, 125.0, 6, 12};
  w.line();
  outcome_summary(w.record, summary);
  // The result holds 125 seconds, wave 6 and 12 kills, while the run itself still says 3725.5, 7
  // and 31.
  EXPECT_EQ(summary, "Wave 6 \u00b7 12 killed \u00b7 2:05");
  // The game ends after a defeat: no restart.
  w.options().afterDefeat = ov_rules::options::AfterDefeat::End;
  w.line();
  EXPECT_FALSE(w.record.restart_pending);
  // A victory, final: bit 0 set, nothing to count down.
  w.run().ending.reset();
  w.run().outcome = ov_sim::run::Outcome::Victory;
  w.line();
  EXPECT_EQ(w.record.outcome, 1);
  EXPECT_FALSE(w.record.restart_pending);
  EXPECT_EQ(w.record.restart_countdown, 0.0);
  // A new run: no outcome again.
  w.run() = ov_sim::run::Run{};
  w.line();
  EXPECT_EQ(w.record.outcome, 2);
}

TEST(ReadWavesDeathTest, AWavesWorldWithoutItsOptionsStops) {
  ov_ecs::World sim;
  sim.insert_resource(ov_sim::WaveState{});
  sim.insert_resource(ov_sim::run::Run{});
  WavesRun run;
  std::uint8_t phase = 0;
  // The statement runs in a child process that has to die, and its error output has to contain the
  // word WorldOptions, so that a death for another reason doesn't pass.
  EXPECT_DEATH(read_waves(run, phase, sim), "WorldOptions");
}

// Flattens a hint row to one string, so that a single comparison checks the text, the kind and the
// borders of the pieces. A key becomes [E], an accent *text*, plain text stays bare, and a bar
// closes each piece.
std::string hint_text(const ChannelDisplay& c) {
  std::string out;
  for (const PromptPiece& p : c.hint) {
    out += p.kind == PromptPiece::Kind::Key ? "[" + p.text + "]" : p.kind == PromptPiece::Kind::Accent ? "*" + p.text + "*" : p.text;
    out += "|";
  }
  return out;
}

// Walks one overlay through its states with one input record. Fields keep their values from stage
// to stage, so each stage sets just what changes, and step_fallen has to run before channel_of
// because the display is read from the overlay.
TEST(ChannelOf, ShowsTheFallenOverlayDownWatchingAndDefeated) {
  fallen::FallenOverlay overlay;
  fallen::FallenInput in;
  in.use_label = "E";
  in.attack_label = "LMB";
  in.bleed_out = 15;
  in.revives = true;
  ChannelDisplay channel;
  fallen::step_fallen(overlay, in);
  channel_of(channel, overlay);
  EXPECT_EQ(channel.activity, 255) << "standing";
  // Down 3.2 s of the 15: red, the time left, no bar.
  in.life_state = fallen::kDown;
  in.state_time = 3.2;
  fallen::step_fallen(overlay, in);
  channel_of(channel, overlay);
  EXPECT_EQ(channel.activity, fallen::kModeDown);
  EXPECT_EQ(channel.title, "You\u2019re down");
  EXPECT_TRUE(channel.warning);
  EXPECT_EQ(channel.progress_shown, 0u);
  // 15 seconds to bleed out less the 3.2 gone leave 11.8, shown as 12.
  EXPECT_EQ(hint_text(channel), "A teammate can revive you \u00b7 12s|");
  // A teammate reviving: gold, the bar.
  in.revive = 0.4;
  fallen::step_fallen(overlay, in);
  channel_of(channel, overlay);
  EXPECT_FALSE(channel.warning);
  EXPECT_EQ(channel.progress_shown, 1u);
  EXPECT_FLOAT_EQ(channel.progress, 0.4f);
  EXPECT_EQ(hint_text(channel), "Being revived\u2026|");
  // Watching a teammate, the respawn ready: the keys as caps, the action accented; the hint's storage kept.
  const fallen::Member members[] = {{"Aude", 7}};
  in.life_state = fallen::kFallen;
  // 20 seconds in this state are past the wait of 10, which makes the respawn ready.
  in.state_time = 20.0;
  in.respawn_wait = 10;
  in.watched = 7;
  in.members = members;
  fallen::step_fallen(overlay, in);
  // Room for 8 pieces covers the 5 this hint needs, so the refill has no cause to reallocate. The
  // pointer is taken after the reserve, since the reserve itself may move the storage.
  channel.hint.reserve(8);
  const PromptPiece* storage = channel.hint.data();
  channel_of(channel, overlay);
  EXPECT_EQ(channel.title, "Watching Aude");
  EXPECT_FALSE(channel.warning);
  EXPECT_EQ(hint_text(channel), "[E]|*Respawn at the shrine*| \u00b7 |[LMB]|next player|");
  EXPECT_EQ(channel.hint.data(), storage);
  // Everyone fallen: red.
  in.outcome = 0;
  fallen::step_fallen(overlay, in);
  channel_of(channel, overlay);
  EXPECT_EQ(channel.title, "Defeated");
  EXPECT_TRUE(channel.warning);
  // Up again: hidden.
  in = {};
  fallen::step_fallen(overlay, in);
  channel_of(channel, overlay);
  EXPECT_EQ(channel.activity, 255);
}

// A downed knight at the origin and teammates about him, revived by the co-op rule itself, tick by tick.
struct ReviveParty {
  ov_sim::testing::ActsWorld w;
  ov_ecs::Schedule schedule;
  std::uint32_t downed = 0;
  // The schedule is built from the acts world, so `w` has to stay declared before `schedule`:
  // members are initialised in the order of their declaration.
  ReviveParty() : schedule(w.schedule<&ov_sim::systems::acts::coop_system>()) {
    downed = w.add_player(0.0, 0.0, ov_sim::fighting::Combat{.state = ov_sim::fighting::kCombatDown});
  }
  void tick(std::initializer_list<std::uint32_t> holding) {
    // Inputs are cleared first so that just the listed players hold interact in this tick; an
    // empty list lets everyone go.
    w.clear_inputs();
    for (const std::uint32_t id : holding) w.input(id).interact = true;
    schedule.run(w.world);
  }
  // The progress is kept on the downed knight and not on the reviver, which is how two helpers can
  // share it.
  double revive() { return w.get<ov_sim::belongings::Mortal>(downed)->revive; }
};

TEST(ReviveOf, FollowsTheCoopRulesPatientAndProgress) {
  ReviveParty p;
  const std::uint32_t me = p.w.add_player(1.0, 0.0);
  const std::uint32_t far = p.w.add_player(9.0, 0.0);
  EXPECT_FALSE(revive_of(p.w.world, me).has_value()) << "before any tick";
  // Both hold the key for 12 ticks, but from 1 and 9 units away, so distance is what tells them
  // apart. The check that follows makes sure there is real progress before it is compared.
  for (int i = 0; i < 12; ++i) p.tick({me, far});
  ASSERT_GT(p.revive(), 0.0);
  EXPECT_EQ(revive_of(p.w.world, me), (Revive{p.downed, p.revive(), false}));
  EXPECT_FALSE(revive_of(p.w.world, far).has_value()) << "holding interact out of reach";
  EXPECT_FALSE(revive_of(p.w.world, p.downed).has_value()) << "the downed knight revives nobody";
  EXPECT_FALSE(revive_of(p.w.world, 999).has_value()) << "no such player";
  // On horseback, or not allowed by the world: none, though the progress stands this tick.
  p.w.get<ov_sim::riding::Rider>(me)->horse = 5;
  EXPECT_FALSE(revive_of(p.w.world, me).has_value());
  p.w.get<ov_sim::riding::Rider>(me)->horse = 0;
  p.w.world.resource_mut<ov_sim::WorldOptions>().revives = false;
  EXPECT_FALSE(revive_of(p.w.world, me).has_value());
  p.w.world.resource_mut<ov_sim::WorldOptions>().revives = true;
  // Letting go: the rule drops the progress, and the display goes with it.
  p.tick({});
  EXPECT_FALSE(revive_of(p.w.world, me).has_value());
  // Another teammate reviving: holding interact beside him shows the shared progress.
  const std::uint32_t other = p.w.add_player(-1.0, 0.0);
  // This tick gives the patient progress again through the other teammate, so the empty answer for
  // `me` is due to his not holding interact.
  p.tick({other});
  EXPECT_FALSE(revive_of(p.w.world, me).has_value()) << "not holding";
  p.tick({other, me});
  EXPECT_EQ(revive_of(p.w.world, me), (Revive{p.downed, p.revive(), false}));
}

// Here the states are set by hand and no tick runs. The mark on the reader names the patient, the
// progress comes from the patient's own 0.4 and not from the mark's 1.2, and the last field tells
// a scroll from a held key.
TEST(ReviveOf, AScrollsMarkNamesItsPatientAndItsProgress) {
  ReviveParty p;
  const std::uint32_t me = p.w.add_player(1.0, 0.0);
  p.w.get<ov_sim::fighting::Combat>(p.downed)->state = ov_sim::fighting::kCombatFallen;
  p.w.get<ov_sim::belongings::Mortal>(me)->mark = ov_sim::belongings::MortalMark{.id = p.downed, .kind = 3, .value = 1.2};
  p.w.get<ov_sim::belongings::Mortal>(p.downed)->revive = 0.4;
  EXPECT_EQ(revive_of(p.w.world, me), (Revive{p.downed, 0.4, true}));
  // A NaN is unequal even to itself, so the comparison below could not succeed if it were passed
  // through.
  p.w.get<ov_sim::belongings::Mortal>(p.downed)->revive = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(revive_of(p.w.world, me), (Revive{p.downed, 0.0, true})) << "no number draws as 0";
}

TEST(ChannelOfRevive, NamesThePatientWithTheKeyAndTheBar) {
  ChannelDisplay channel;
  // The cases cover a held key, a scroll, whose hint has no key piece, and an empty name, which
  // falls back to Knight. The last also shows that the bar is drawn at progress 0.
  const struct {
    Revive revive;
    std::string_view name;
    const char* title;
    const char* hint;
  } cases[] = {
      {{7, 0.25, false}, "Aude", "Reviving Aude", "Keep holding |[E]| until they stand|"},
      {{7, 0.5, true}, "Aude", "Reviving Aude", "Reading the scroll \u00b7 stay close|"},
      {{7, 0.0, false}, "", "Reviving Knight", "Keep holding |[E]| until they stand|"},
  };
  // One display is reused for the whole list, so text or hint pieces left from the case before
  // would show as a mismatch.
  for (const auto& c : cases) {
    channel_of_revive(channel, c.revive, c.name, "E");
    EXPECT_EQ(channel.activity, kReviving);
    EXPECT_EQ(channel.title, c.title);
    EXPECT_FALSE(channel.warning);
    EXPECT_EQ(hint_text(channel), c.hint);
    EXPECT_EQ(channel.progress_shown, 1u);
    EXPECT_FLOAT_EQ(channel.progress, static_cast<float>(c.revive.progress));
  }
}

TEST(WheelRecord, CopiesTheControlsWheel) {
  struct Case {
    ov_app::controls::wheel::Phase phase;
    std::uint64_t open;
  };
  // The record's numbers don't follow the order of the phases: Closed is 2, Open 0 and Picked 1.
  for (const Case c : {Case{ov_app::controls::wheel::Phase::Closed, 2}, Case{ov_app::controls::wheel::Phase::Open, 0}, Case{ov_app::controls::wheel::Phase::Picked, 1}}) {
    ov_app::controls::wheel::WheelState w;
    w.phase = c.phase;
    w.slot = 5;
    w.kind = ov_app::controls::wheel::WheelKind::QuickMessages;
    w.riding_at_open = true;
    w.mode = ov_app::controls::wheel::WheelMode::Pad;
    const Wheel r = wheel_record(w);
    EXPECT_EQ(r.open, c.open);
    // The slot is copied in whatever phase the wheel is, the closed one included, so a reader has
    // to look at `open` first.
    EXPECT_EQ(r.chosen, 5u);
    EXPECT_EQ(r.kind, 1);
    EXPECT_TRUE(r.mounted);
    EXPECT_EQ(r.input_kind, 1);
  }
  // A wheel state left at its defaults is the emote wheel.
  ov_app::controls::wheel::WheelState emotes;
  emotes.mode = ov_app::controls::wheel::WheelMode::Touch;
  EXPECT_EQ(wheel_record(emotes).kind, 0);
  EXPECT_EQ(wheel_record(emotes).input_kind, 2);
}

TEST(PhoneHint, ShowsOnATallTouchWindowWithItsOwnClock) {
  bool shown = false;
  // Starting at 5 rather than 0 lets the first step prove that appearing resets the clock. That
  // step does not add its own 0.1.
  double clock = 5.0;
  step_phone_hint(shown, clock, true, {390.0f, 844.0f}, 0.1);
  EXPECT_TRUE(shown);
  EXPECT_EQ(clock, 0.0) << "starts at 0 when it appears";
  for (int i = 0; i < 12; ++i) step_phone_hint(shown, clock, true, {390.0f, 844.0f}, 0.1);
  // Twelve steps of 0.1 add up to 1.2 with rounding error, hence the tolerance.
  EXPECT_NEAR(clock, 1.2, 1e-9);
  EXPECT_NEAR(phone_turn(clock), 0.926, 0.001);
  // A frame time that is no number must leave the clock alone, as one such sum would turn it into
  // NaN for good.
  step_phone_hint(shown, clock, true, {390.0f, 844.0f}, std::numeric_limits<double>::quiet_NaN());
  EXPECT_NEAR(clock, 1.2, 1e-9);
  // Turned sideways, or played with keys: gone, and from 0 next time.
  step_phone_hint(shown, clock, true, {844.0f, 390.0f}, 0.1);
  EXPECT_FALSE(shown);
  EXPECT_EQ(clock, 0.0);
  step_phone_hint(shown, clock, false, {390.0f, 844.0f}, 0.1);
  EXPECT_FALSE(shown);
  step_phone_hint(shown, clock, true, {0.0f, 0.0f}, 0.1);
  EXPECT_FALSE(shown) << "no window size yet";
}

// The curtain is absent unless the fade is above 0; a NaN fade counts as absent too. At full fade
// the alpha has to reach kCurtainCovers.
TEST(CurtainOf, IsTheTravelCaptionAtItsFade) {
  feed::Caption caption;
  caption.set("Loading\u2026");
  EXPECT_FALSE(curtain_of(caption).has_value()) << "fade 0";
  caption.fade = 0.5;
  ASSERT_TRUE(curtain_of(caption).has_value());
  EXPECT_EQ(curtain_of(caption)->text, "Loading\u2026");
  EXPECT_FLOAT_EQ(curtain_of(caption)->alpha, 0.5f);
  caption.fade = 1.0;
  EXPECT_GE(curtain_of(caption)->alpha, kCurtainCovers);
  caption.fade = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(curtain_of(caption).has_value());
}

}  // namespace
}  // namespace ov_app::play::hud
