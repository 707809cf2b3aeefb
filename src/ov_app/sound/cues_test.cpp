/*
 * Plays batches of cue events into a private command ring and checks the commands that come out,
 * along with what the events change in the sound state. A test builds a CueRig, adds the entity
 * views it needs, runs events and compares cue numbers, placement, distance law, intensity and
 * parameters. Events are filled in by hand with event() or made from simulation records by
 * cue_event(), so the cue table and the record conversion are tested apart as well as together.
 * The rig's state, such as the creature draw, the mute flag and the voice gate, carries over
 * between runs, so the order of runs within a test matters.
 */
#include "ov_app/sound/cues.hpp"

#include "ov_audio/voices.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/records/camps.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/systems/acts/coop.hpp"
#include "ov_sim/systems/acts/death_drops.hpp"
#include "ov_sim/systems/climb/climbing.hpp"
#include "ov_sim/systems/foes/spawn.hpp"
#include "ov_sim/systems/foes/waves.hpp"
#include "ov_sim/systems/items/use.hpp"
#include "ov_sim/systems/player/actions.hpp"
#include "ov_sim/systems/player/spells.hpp"
#include "ov_sim/systems/postings/events.hpp"
#include "ov_sim/systems/trader/dealings.hpp"
#include "ov_sim/systems/travel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ov_app::sound {
namespace {

using ov_audio::ring::Placement;
using ov_audio::ring::PlayCommand;
using ov_sim::view::EntityView;

// The id passed to play_cues as the player. An event with this subject is the player's own; other
// ids stand for other beings.
constexpr std::uint32_t kPlayer = 7;

// A sound state whose sender writes into a ring of its own, with the ring's commands read back.
struct CueRig {
  // The ring and the shared mixer state must exist before the sender, which is constructed from
  // both. Output is switched on here; a test that wants none clears the flag afterwards.
  CueRig() {
    state.ends.ring = std::make_shared<ov_audio::ring::CommandRing>();
    state.ends.shared = std::make_shared<ov_audio::mixer::MixerShared>();
    state.sender.emplace(state.ends.ring, state.ends.shared);
    state.sender->enabled = true;
  }
  // Pops the ring until it is empty, so the result holds this call's commands in the order they
  // were written and the next run starts with an empty ring.
  std::vector<PlayCommand> run(std::vector<CueEvent> events) {
    play_cues(state, kPlayer, std::span<const CueEvent>(events), views);
    std::vector<PlayCommand> out;
    while (auto c = state.ends.ring->pop()) out.push_back(*c);
    return out;
  }
  // Keeps the views sorted by id. The returned reference points into the vector, so a later
  // add_view can move the entry or reallocate the storage; set its fields before adding another
  // view.
  EntityView& add_view(std::uint32_t id, std::uint8_t kind, std::array<double, 3> pos) {
    EntityView v;
    v.id = id;
    v.kind = kind;
    v.pos = pos;
    views.push_back(v);
    std::sort(views.begin(), views.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    // Sorting can move the new entry away from the end, so it is looked up again by id. Ids are
    // expected to be unique: with a repeated id the first match is returned, which need not be the
    // new entry.
    for (auto& w : views) {
      if (w.id == id) return w;
    }
    // The loop finds the id that was just pushed, so this line only gives the function a return on
    // every path.
    return views.front();
  }
  sound_files::SoundState state;
  std::vector<EntityView> views;
};

// Every event gets the same fixed position, which tests can compare against; the remaining fields
// keep their defaults until a test sets them.
CueEvent event(std::uint8_t kind, std::uint32_t subject = 0) {
  CueEvent e;
  e.kind = kind;
  e.subject = subject;
  e.position = {10.0, 2.0, -5.0};
  return e;
}

// The draw must stay at its seed too, since a draw used up by an empty batch would shift later
// random choices.
TEST(PlayCues, NoEventsPushNothing) {
  CueRig rig;
  EXPECT_TRUE(rig.run({}).empty());
  EXPECT_EQ(rig.state.sender->sent(), 0u);
  EXPECT_EQ(rig.state.creature_draw, sound_files::kCreatureDrawSeed);
}

// The first three hits share the value 80 and differ in code and target: code 1 turns cue 6 into
// cue 7, and a target of kind 1 gives cue 8 at twice the intensity with no reverb send.
TEST(PlayCues, HitsByKindAndValue) {
  CueRig rig;
  rig.add_view(20, 1, {0, 0, 0});  // a kind with its own hit sound
  rig.add_view(21, 0, {0, 0, 0});
  // Subject 99 is not the player, so the blow is placed at the event's position and not at the
  // listener.
  CueEvent plain = event(5, 99);
  plain.value = 80.0;
  plain.second = 21;
  CueEvent ranged = plain;
  ranged.code = 1;
  CueEvent own = plain;
  own.second = 20;
  const auto out = rig.run({plain, ranged, own});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].cue, 6);
  EXPECT_EQ(out[0].intensity, 1.0f);
  EXPECT_EQ(out[0].reverb_send, 0.15f);
  EXPECT_EQ(out[0].placement, Placement::Positional);
  EXPECT_EQ(out[0].position, plain.position);
  EXPECT_EQ(out[0].law, (ov_audio::distance::DistanceModel{2.0f, 60.0f, 1.3f, 0}));
  EXPECT_EQ(out[1].cue, 7);
  EXPECT_EQ(out[1].intensity, 1.0f);
  EXPECT_EQ(out[2].cue, 8);
  EXPECT_EQ(out[2].intensity, 2.0f);
  EXPECT_EQ(out[2].reverb_send, 0.0f);
  // The player's own blow is heard at the listener unless its flag is set.
  CueEvent mine = plain;
  mine.subject = kPlayer;
  CueEvent flagged = mine;
  flagged.flag = true;
  const auto own_out = rig.run({mine, flagged});
  EXPECT_EQ(own_out[0].placement, Placement::Flat);
  EXPECT_EQ(own_out[1].placement, Placement::Positional);
}

TEST(PlayCues, CreatureRuleAndItsDrawWithoutOutput) {
  CueRig rig;
  EntityView& wolf = rig.add_view(30, 5, {0, 0, 0});
  // Set before the next add_view, because that call may reallocate the vector and leave this
  // reference dangling.
  wolf.heading = 0.0;
  rig.add_view(31, 6, {100, 0, 0}).size = 1;
  // The draw has to advance with output off as well, so that the sequence of random choices does
  // not depend on whether sound is enabled.
  rig.state.sender->enabled = false;
  CueEvent hit = event(5, kPlayer);
  hit.second = 30;
  hit.value = 20.0;
  EXPECT_TRUE(rig.run({hit}).empty());
  EXPECT_NE(rig.state.creature_draw, sound_files::kCreatureDrawSeed) << "the wolf's draw happens without output";
  EXPECT_EQ(rig.state.sender->sent(), 0u);

  rig.state.sender->enabled = true;
  // Three events give four commands: being 31, of kind 6 and size 1, answers event kind 20 with
  // two cues, 99 and 100.
  const auto out = rig.run({event(20, 30), event(20, 31), event(23, 31)});
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].cue, 96);
  // The wolf's voice point: 0.6 m behind (heading 0 looks along +z), 0.6 m up.
  EXPECT_EQ(out[0].position, (std::array<double, 3>{0.0, 0.6, -0.6}));
  EXPECT_EQ(out[1].cue, 99);
  EXPECT_EQ(out[1].law, (ov_audio::distance::DistanceModel{12.0f, 260.0f, 1.0f, 0}));
  EXPECT_EQ(out[1].reverb_send, 0.3f);
  EXPECT_EQ(out[1].gain, 1.5f);
  EXPECT_EQ(out[2].cue, 100);
  EXPECT_EQ(out[2].intensity, 0.6f);
  EXPECT_EQ(out[3].cue, 73);
  EXPECT_EQ(out[3].intensity, 1.0f);
}

TEST(PlayCues, BlocksOfAnUnseenBeingAreHeardAtTheListener) {
  CueRig rig;
  // Id 55 is not among the views. Kinds 16, 17 and 18 still sound, as cues 13, 14 and 15, and only
  // their reverb sends differ in no regular order.
  const auto out = rig.run({event(16, 55), event(17, 55), event(18, 55), event(21, 55)});
  ASSERT_EQ(out.size(), 3u) << "kind 21 needs the view";
  const float sends[] = {0.15f, 0.3f, 0.2f};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(out[k].cue, 13 + k);
    EXPECT_EQ(out[k].placement, Placement::Flat);
    EXPECT_EQ(out[k].reverb_send, sends[k]);
  }
}

TEST(PlayCues, BellsStrikeAtTheirDelays) {
  CueRig rig;
  // With count and value left at their defaults there is a single immediate stroke, at the lower
  // intensity of 0.92.
  CueEvent none = event(83);
  const auto one = rig.run({none});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].intensity, 0.92f);
  EXPECT_EQ(one[0].delay, 0.0f);
  EXPECT_EQ(one[0].world, 1);
  EXPECT_EQ(one[0].law, (ov_audio::distance::DistanceModel{40.0f, 900.0f, 1.0f, 0}));
  EXPECT_EQ(one[0].reverb_send, 0.45f);

  CueEvent rung = event(83);
  // A count of 2 gives two groups of three strokes, 2.1 apart within a group and 9.5 from group to
  // group, each group fading from 1 to 0.92. The value 45 then gives five single strokes, 4.6
  // apart from 19.0 on, so 2 * 3 + 5 = 11 commands.
  rung.count = 2;
  rung.value = 45.0;
  const auto out = rig.run({rung});
  const double delays[] = {0, 2.1, 4.2, 9.5, 11.6, 13.7, 19.0, 23.6, 28.2, 32.8, 37.4};
  const float intensities[] = {1, 0.96f, 0.92f, 1, 0.96f, 0.92f, 0.92f, 0.92f, 0.92f, 0.92f, 0.92f};
  ASSERT_EQ(out.size(), 11u) << "45 / 10 rounds half away from zero to 5";
  for (std::size_t k = 0; k < out.size(); ++k) {
    EXPECT_NEAR(out[k].delay, delays[k], 1e-5) << k;
    EXPECT_EQ(out[k].intensity, intensities[k]) << k;
    EXPECT_EQ(out[k].cue, 90);
  }
}

TEST(PlayCues, AFullRingCountsEveryDrop) {
  CueRig rig;
  // Nothing pops the ring while these play, so exactly the three events beyond its capacity are
  // dropped. The sent count includes dropped commands, which is why it equals the number of
  // events.
  std::vector<CueEvent> events(ov_audio::ring::CommandRing::kCapacity + 3, event(12));
  play_cues(rig.state, kPlayer, std::span<const CueEvent>(events), rig.views);
  EXPECT_EQ(rig.state.sender->sent(), events.size());
  EXPECT_EQ(rig.state.sender->dropped(), 3u);
}

TEST(PlayCues, StateUpdates) {
  CueRig rig;
  rig.state.scape.music.started = true;
  rig.state.voice_lines_on = false;
  // Kind 31 for the player sets the mute flag and sends the music master to 0 with a time of 0.8;
  // kind 55 then clears the flag and brings the master back to 1 with a time of 2.0.
  rig.run({event(31, kPlayer)});
  EXPECT_TRUE(rig.state.mute_flag);
  EXPECT_TRUE(rig.state.low_health_off);
  EXPECT_EQ(rig.state.scape.music.master_target, 0.0f);
  EXPECT_EQ(rig.state.scape.music.master_time, 0.8f);
  rig.run({event(55, kPlayer)});
  EXPECT_FALSE(rig.state.mute_flag);
  EXPECT_TRUE(rig.state.low_health_off) << "only the player's going down sets it; nothing here clears it";
  EXPECT_EQ(rig.state.scape.music.master_target, 1.0f);
  EXPECT_EQ(rig.state.scape.music.master_time, 2.0f);

  // A splash of code 6 disturbs the frogs within 15 m on the ground.
  ov_audio::scape::SoundPlace near;
  near.id = 3;
  // The splash is at (10, 2, -5), so this place is 10 m away on the ground. Its height of 50
  // proves that height is not counted.
  near.position = {20.0, 50.0, -5.0};
  ov_audio::scape::SoundPlace far = near;
  far.id = 4;
  // Exactly 15 m from the splash and not disturbed: the limit itself is out of range.
  far.position = {25.0, 0.0, -5.0};
  ov_audio::scape::SoundPlace owl = near;
  owl.id = 5;
  // The owl stands at the same spot as near, so it is its kind that keeps it off the visited list.
  owl.kind = 1;
  rig.state.points = {near, far, owl};
  CueEvent splash = event(63);
  splash.code = 6;
  // Two equal splashes in one run must still leave one entry for the place.
  rig.run({splash, splash});
  ASSERT_EQ(rig.state.scape.places.visited.size(), 1u);
  EXPECT_EQ(rig.state.scape.places.visited[0].first, 3u);
}

// The gate's seed and its speaker list must stay untouched while lines are off, so switching them
// on later starts from an unused gate.
TEST(VoiceLines, OffChangesNothing) {
  CueRig rig;
  rig.state.voice_lines_on = false;
  const auto out = rig.run({event(31, kPlayer), event(45, kPlayer)});
  ASSERT_EQ(out.size(), 2u);
  // Cue 148 is the one that carries spoken lines; which line and whose voice travel in its params.
  EXPECT_NE(out[0].cue, 148);
  EXPECT_TRUE(rig.state.gate.speakers().empty());
  EXPECT_EQ(rig.state.gate.rng(), ov_audio::voice_gate::kGateSeed);
}

// The event's own cue comes first and the line second. params[0] is the category, params[1] the
// take, which is below 3, and the voice's pitch and third scale sit in params[3] and params[7].
TEST(VoiceLines, ThePlayersFirstCategoryEightLine) {
  CueRig rig;
  const auto out = rig.run({event(31, kPlayer)});
  ASSERT_EQ(out.size(), 2u);
  const PlayCommand& line = out[1];
  EXPECT_EQ(line.cue, 148);
  EXPECT_EQ(line.placement, Placement::Flat);
  EXPECT_FLOAT_EQ(line.gain, 0.48f);
  EXPECT_EQ(line.reverb_send, 0.08f);
  EXPECT_EQ(line.params[0], 8.0f);
  EXPECT_LT(line.params[1], 3.0f);
  EXPECT_EQ(line.params[2], 1.0f);
  // No override is set, so the expected voice follows from the player's id alone.
  const auto p = ov_audio::voices::voice_params(voice_look_of(kPlayer));
  EXPECT_EQ(line.params[3], p.pitch);
  EXPECT_EQ(line.params[7], p.scale_three);
}

TEST(VoiceLines, TakesNeverRepeatAndFarOrVoicelessSpeakersAreSilent) {
  CueRig rig;
  rig.add_view(40, 0, {10, 0, 0});
  // The speakers that must stay silent each have a reason of their own: 41 stands 46 m from the
  // origin, 42 has voice 2, 43 is of kind 3, and 44, used below, has no view at all.
  rig.add_view(41, 0, {46, 0, 0});
  rig.add_view(42, 0, {0, 0, 0}).voice = 2;
  rig.add_view(43, 3, {0, 0, 0});
  // Kind 46 (category 9) is ungated: every line is admitted.
  float last = -1.0f;
  for (int i = 0; i < 12; ++i) {
    const auto out = rig.run({event(46, 40)});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].cue, 148);
    EXPECT_EQ(out[1].placement, Placement::Positional);
    // The line sounds 1.6 above the speaker's view position, not at the event's position of (10,
    // 2, -5).
    EXPECT_EQ(out[1].position, (std::array<double, 3>{10.0, 1.6, 0.0}));
    // Each take is compared with the one just before it; the starting value of -1 lets the first
    // pass through.
    EXPECT_NE(out[1].params[1], last);
    last = out[1].params[1];
  }
  for (std::uint32_t id : {41u, 42u, 43u, 44u}) {
    const auto out = rig.run({event(46, id)});
    for (const auto& c : out) EXPECT_NE(c.cue, 148) << id;
  }
}

TEST(VoiceLines, HurtAgainstTheReferenceValue) {
  CueRig rig;
  // r is the hurt value over a reference from the player's health. With health {50, 100} it is 30
  // / 100 = 0.3, above the threshold of 0.1, and a category 3 line follows. With {0, 0} it counts
  // as 0, so only the hurt cue sounds.
  rig.state.hurt_threshold = 0.1;
  EntityView& p = rig.add_view(kPlayer, 0, {0, 0, 0});
  p.health = {0.0, 0.0};
  CueEvent hurt = event(19, kPlayer);
  hurt.value = 30.0;
  auto out = rig.run({hurt});
  ASSERT_EQ(out.size(), 1u) << "reference 0 gives r = 0, below the threshold";
  rig.views[0].health = {50.0, 100.0};
  out = rig.run({hurt});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].params[0], 3.0f) << "r = 0.3";
}

TEST(VoiceLines, VoiceLooksFromTheSpeakerId) {
  // An id that hashes from 0 uses hash 1: four xorshift steps from 1.
  std::uint32_t x = 1;
  std::array<std::uint32_t, 4> s{};
  for (auto& v : s) {
    // Shifts and xors turn 0 into 0 for ever, which is why a hash of 0 has to be replaced by 1
    // before stepping.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v = x;
  }
  // The four outputs fill one byte each, from the lowest up, cut to 2, 8, 3 and 3 possible values.
  // The first step from 1 gives 270369, whose lowest bit makes the first byte 1.
  EXPECT_EQ(voice_look_of(0x9E3769BCu), (s[0] & 1u) | (s[1] & 7u) << 8 | (s[2] % 3u) << 16 | (s[3] % 3u) << 24);
  for (std::uint32_t id : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
    const std::uint32_t look = voice_look_of(id);
    EXPECT_LE(look & 0xFFu, 1u);
    EXPECT_LE((look >> 8) & 0xFFu, 7u);
    EXPECT_LE((look >> 16) & 0xFFu, 2u);
    EXPECT_LE(look >> 24, 2u);
  }
  CueRig rig;
  // The override gives the player look 0, and the pitch must then come from that look and not from
  // the id.
  rig.state.voice_overrides = {{kPlayer, 0u}};
  const auto out = rig.run({event(31, kPlayer)});
  EXPECT_FLOAT_EQ(out[1].params[3], 98.8f) << "an override's look";
}

TEST(PlayCues, EventRecordsGiveTheirCueFields) {
  ov_sim::systems::combat::BlowLanded blow;
  blow.damage = 80.0;
  blow.attacker = kPlayer;
  blow.target = 9;
  blow.x = 1.0;
  blow.ranged = true;
  const auto hit = cue_event(ov_sim::events::Event(blow));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->kind, 5);
  EXPECT_EQ(hit->second, 9u);
  // A ranged blow arrives as code 1, the value that selects cue 7 instead of cue 6 for a plain
  // hit.
  EXPECT_EQ(hit->code, 1);
  EXPECT_EQ(hit->position[0], 1.0);
  ov_sim::systems::combat::ProjectileHit shot;
  shot.kind = 2;
  shot.code = 6;
  const auto impact = cue_event(ov_sim::events::Event(shot));
  ASSERT_TRUE(impact);
  // The record's kind goes to type, because the cue event's own kind already holds the number of
  // the event.
  EXPECT_EQ(impact->type, 2);
  EXPECT_EQ(impact->code, 6);

  // Through the record path: the player's death sounds its cue and speaks its line.
  CueRig rig;
  ov_sim::systems::combat::PlayerDied died;
  died.player = kPlayer;
  const std::vector<ov_sim::events::Event> records{ov_sim::events::Event(died), ov_sim::events::Event(blow)};
  play_cues(rig.state, kPlayer, std::span<const ov_sim::events::Event>(records), rig.views);
  std::vector<std::uint8_t> cues;
  while (auto c = rig.state.ends.ring->pop()) cues.push_back(c->cue);
  EXPECT_EQ(cues, (std::vector<std::uint8_t>{28, 148, 7}));
  EXPECT_TRUE(rig.state.mute_flag);
}

// The simulation's records of the player's acts, horses, boats, beasts, belongings and doors reach their
// cues with the fields the cue table reads.
TEST(PlayCues, EventRecordsSoundTheirCues) {
  namespace player = ov_sim::systems::player;
  namespace combat = ov_sim::systems::combat;
  namespace horse = ov_sim::systems::horse;
  namespace items = ov_sim::systems::items;
  using ov_sim::events::Event;
  constexpr std::uint32_t kHorse = 3;
  const auto signed_id = static_cast<std::int32_t>(kPlayer);
  // The text names the case in a failure's trace. The cue list is complete and ordered, so an
  // empty list means that the record must stay silent.
  struct Case {
    std::string what;
    Event event;
    std::vector<std::uint8_t> cues;
  };
  std::vector<Case> cases;
  const auto add = [&cases](std::string what, Event e, std::vector<std::uint8_t> cues) {
    cases.push_back({std::move(what), std::move(e), std::move(cues)});
  };
  // The combo counts from 0, so 2 is the third step.
  add("a swing of the third combo step", Event(player::SwingStarted{.player = kPlayer, .combo = 2}), {2});
  add("a charge", Event(player::ChargeStarted{.player = kPlayer}), {4});
  add("a full charge", Event(player::ChargeFull{.player = kPlayer}), {5});
  add("a swing's impact", Event(combat::SwingImpact{.player = kPlayer, .code = 1}), {10});
  add("a spell", Event(player::SpellCast{.player = kPlayer, .spell = 2}), {45});
  add("no mana", Event(player::NoMana{.player = kPlayer}), {56});
  add("a skill level", Event(combat::SkillLevelUp{.player = kPlayer, .level = 3}), {110});
  add("a title", Event(combat::TitleChanged{.player = kPlayer}), {111});
  add("an arrow loosed", Event(player::ProjectileLaunched{.power = 0.5, .owner = kPlayer}), {37});
  add("a bolt loosed is the spell's sound", Event(player::ProjectileLaunched{.owner = kPlayer, .kind = 1}), {});
  add("a foe risen", Event(ov_sim::systems::foes::spawn::FoeSpawned{.x = 1.0, .id = 40}), {29});
  add("a wave", Event(ov_sim::systems::foes::waves::WaveStarted{.wave = 1}), {109});
  add("a wave cleared", Event(ov_sim::systems::foes::waves::WaveCleared{.wave = 1}), {112});
  add("a jump", Event(horse::Jumped{.player = signed_id}), {22});
  add("a climb of kind 2", Event(ov_sim::systems::climb::ClimbEvent{.player = signed_id, .kind = 2}), {25});
  // The speed decides: 4.0 sounds and 2.0 does not, so the limit lies somewhere between these two
  // cases.
  add("a hard landing", Event(ov_sim::systems::collision::Landed{.speed = 4.0, .id = kPlayer}), {26});
  add("a soft landing", Event(ov_sim::systems::collision::Landed{.speed = 2.0, .id = kPlayer}), {});
  add("a splash", Event(ov_sim::systems::collision::Splashed{.strength = 0.5, .id = kPlayer}), {57});
  add("a dodge", Event(horse::Dodged{.player = signed_id}), {27});
  add("reins taken", Event(horse::ReinsTaken{.player = kPlayer, .horse = kHorse}), {67});
  // Being thrown gives two cues in this order: the one for taking the reins, then the one for a
  // hard landing.
  add("thrown off", Event(horse::Dismounted{.rider = signed_id, .horse = 3, .thrown = true}), {67, 26});
  add("a horse called", Event(horse::HorseCalled{.player = kPlayer}), {68});
  add("aboard", Event(horse::Embarked{.player = kPlayer}), {26});
  add("an oar", Event(horse::OarStroke{.speed = 1.0}), {57});
  add("a bump", Event(horse::BoatBump{.strength = 1.5}), {26});
  add("partners tended", Event(items::PartnersTended{.player = 20, .partner = kPlayer}), {74});
  add("trampled", Event(horse::HorseTrampled{.horse = kHorse, .target = kHorse}), {69});
  add("revived", Event(ov_sim::systems::acts::Revived{.player = kPlayer}), {112});
  add("woken", Event(ov_sim::systems::acts::WokeUp{.player = kPlayer}), {112});
  // The number of items decides: two items give the same cue as taking gold, and the record
  // without items gives none.
  add("a reclaimed sack", Event(ov_sim::belongings::SackChanged{.knight = kPlayer, .items = 2,
                                                                 .change = ov_sim::belongings::SackChange::Reclaimed}),
      {77});
  add("an empty sack reclaimed", Event(ov_sim::belongings::SackChanged{
                                       .knight = kPlayer, .change = ov_sim::belongings::SackChange::Reclaimed}),
      {});
  add("an animal hit", Event(combat::AnimalHit{.damage = 20.0}), {72});
  add("a beast slain", Event(combat::BeastSlain{.kind = 1}), {73});
  add("gold taken", Event(items::LootTaken{.player = kPlayer, .kind = ov_rules::items::kGold}), {77});
  add("a potion taken", Event(items::LootTaken{.player = kPlayer, .kind = ov_rules::items::kHealthPotion}), {78});
  add("a potion drunk", Event(items::ItemUsed{.player = kPlayer, .kind = ov_rules::items::kHealthPotion}), {79});
  add("healed", Event(player::Healed{.amount = 5.0, .target = kPlayer}), {50});
  add("a leap", Event(combat::LightningLeap{.owner = kPlayer}), {47});
  add("bought", Event(ov_sim::systems::trader::BoughtFromTrader{.player = kPlayer, .price = 3}), {77});
  add("a chest set down", Event(items::ChestPlaced{.chest = 1}), {76});
  add("a chest opened", Event(items::ChestOpened{.chest = 1, .player = kPlayer}), {75});
  add("arrived", Event(ov_sim::systems::travel::JourneyArrived{.player = kPlayer}), {112});
  add("a door", Event(ov_sim::events::DoorOpened{.door = {.player = kPlayer}}), {75});
  add("a camp cleared", Event(ov_sim::systems::foes::camps::CampCleared{.camp = 2}), {112});
  add("a party defeated", Event(ov_sim::systems::acts::PartyDefeated{}), {109});
  // The player may stand anywhere in the list of those paid: {20} is silent, while {20, 7} sounds
  // although the player comes second.
  const auto paid = [](std::vector<std::uint32_t> players) {
    ov_sim::systems::postings::PostingEvent e;
    e.players = std::move(players);
    e.kind = 3;
    return Event(e);
  };
  add("another's pay", paid({20}), {});
  add("the player's pay", paid({20, kPlayer}), {77});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each case keeps the draws and flags of one record from reaching the next.
    CueRig rig;
    // With lines on, a spoken 148 could join the list; off, the list holds the table's own cues.
    rig.state.voice_lines_on = false;
    rig.add_view(kPlayer, 0, {0.0, 0.0, 0.0});
    rig.add_view(kHorse, 3, {5.0, 0.0, 0.0});
    const std::vector<Event> records{c.event};
    play_cues(rig.state, kPlayer, std::span<const Event>(records), rig.views);
    std::vector<std::uint8_t> cues;
    while (auto got = rig.state.ends.ring->pop()) cues.push_back(got->cue);
    EXPECT_EQ(cues, c.cues);
  }

  // The fields the table reads, in their places.
  const auto swing = cue_event(Event(player::SwingStarted{.heavy_charge = 0.75, .player = 4, .combo = 3}));
  ASSERT_TRUE(swing);
  EXPECT_EQ(swing->kind, 1);
  EXPECT_TRUE(swing->flag);
  EXPECT_EQ(swing->value, 0.75);
  EXPECT_EQ(swing->subject, 4u);
  EXPECT_EQ(swing->code, 3);
  const auto thrown = cue_event(Event(horse::Dismounted{.rider = 5, .horse = 6, .thrown = true}));
  ASSERT_TRUE(thrown);
  // Rider and horse have different ids here, so swapped fields would show.
  EXPECT_EQ((std::array{thrown->subject, thrown->second}), (std::array{5u, 6u}));
  const auto splash = cue_event(Event(ov_sim::systems::collision::Splashed{.x = 1.0, .y = 2.0, .z = 3.0,
                                                                          .strength = 0.4, .id = 9}));
  ASSERT_TRUE(splash);
  EXPECT_EQ(splash->position, (std::array{1.0, 2.0, 3.0}));
  EXPECT_EQ(splash->value, 0.4);
  // A record no cue reads gives nothing.
  EXPECT_FALSE(cue_event(Event(ov_sim::systems::travel::JourneyStarted{})));
}

}  // namespace
}  // namespace ov_app::sound
