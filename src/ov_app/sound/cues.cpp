/*
 * Turns simulation events into sound requests for the mixer. cue_event flattens an event into the
 * plain fields of a CueEvent, and play_cues takes these in order: a few kinds that concern
 * creatures go to one set of rules and the others to a large table, after which a spoken line may
 * be added and the music and mute state updated. What a field means depends on the kind, so the
 * code that fills it and the code that reads it must change together. Random draws, voice limits
 * and music targets live in the SoundState and carry over between calls.
 */
#include "ov_app/sound/cues.hpp"

#include "ov_audio/voices.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/net/replica/event_wire.hpp"
#include "ov_sim/records/act_events.hpp"
#include "ov_sim/records/blow_events.hpp"
#include "ov_sim/records/camps.hpp"
#include "ov_sim/records/climb_events.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/entity_view.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/foe_events.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/records/posting_events.hpp"
#include "ov_sim/records/spell_events.hpp"
#include "ov_sim/records/swing_events.hpp"
#include "ov_sim/records/trader_events.hpp"
#include "ov_sim/records/travel_events.hpp"
#include "ov_sim/records/use_events.hpp"
#include "ov_sim/records/wild_events.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_app::sound {
namespace {

using ov_audio::mixer_client::MixerClient;
using ov_audio::ring::Placement;
using ov_audio::ring::PlayCommand;
using ov_sim::view::EntityView;
using ov_sim::view::find_view;
using Views = std::span<const EntityView>;

// One xorshift step, which advances the caller's state in place. The top 24 bits are scaled to 0
// up to but not including 1; a float holds 24 bits exactly, so the result cannot round up to 1. A
// state of 0 would stay 0, so it has to start nonzero.
float unit(std::uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return static_cast<float>(s >> 8) * 0x1p-24f;
}

// A request with the cues' defaults: at the listener, the distance curve 2 / 60 / 1.3 inverse.
PlayCommand base(float gain, float intensity = 1.0f, float send = 0.0f) {
  PlayCommand c;
  // Cues meant to carry further replace this curve after the call, as the bells do.
  c.law = {2.0f, 60.0f, 1.3f, 0};
  c.gain = gain;
  c.intensity = intensity;
  c.reverb_send = send;
  return c;
}

// The same request moved from the listener to a point in the world, with `raise` added to the
// height.
PlayCommand at(std::array<double, 3> p, double raise, float gain, float intensity = 1.0f, float send = 0.0f) {
  PlayCommand c = base(gain, intensity, send);
  c.placement = Placement::Positional;
  c.position = {p[0], p[1] + raise, p[2]};
  return c;
}

// What one call of play_cues works with. It holds references and a span, so it must not outlive
// the call, and the views must stay put while it exists.
struct Pass {
  sound_files::SoundState& state;
  MixerClient& sender;
  std::uint32_t player;
  Views views;

  void push(std::uint8_t sound, const PlayCommand& c) { sender.send(sound, c); }

  // The view of `id`, remembering the last two asked for: an event's cue, creature rule and voice line ask
  // for the same one or two beings.
  const EntityView* find(std::uint32_t id) {
    // The check for a value keeps an unused slot, whose key is 0, from answering a question about
    // id 0. A stored null is a real answer: the being was looked up and has no view.
    for (auto& [key, view] : memo) {
      if (key == id && view.has_value()) return *view;
    }
    // The newest lookup goes to slot 0 and the one before it moves to slot 1, so two beings that
    // take turns are each searched for once.
    std::swap(memo[0], memo[1]);
    memo[0] = {id, find_view(views, id)};
    return *memo[0].second;
  }
  // Called before each event, so the memory never spans more than one.
  void forget() { memo = {}; }
  std::array<std::pair<std::uint32_t, std::optional<const EntityView*>>, 2> memo{};

  // S: at the listener for the player, else at the subject's view raised 1.2 m; `fallback` hears a subject
  // without a view at the listener (S*).
  void subject_cue(std::uint8_t sound, std::uint32_t subject, float own, float placed, float send, bool fallback) {
    // Two gains because the player's own sounds have no distance to fade over: `own` applies at
    // the listener and `placed` in the world.
    if (subject == player) return push(sound, base(own, 1.0f, send));
    if (const EntityView* v = find(subject)) return push(sound, at(v->pos, 1.2, placed, 1.0f, send));
    // The fallback keeps the `placed` gain even though it sounds at the listener, so a stranger
    // without a view is not as loud as the player.
    if (fallback) push(sound, base(placed, 1.0f, send));
  }
  // V: at the view of `id` raised 1.2 m; nothing without one.
  void view_cue(std::uint8_t sound, std::uint32_t id, float gain, float send = 0.0f) {
    if (const EntityView* v = find(id)) push(sound, at(v->pos, 1.2, gain, 1.0f, send));
  }
  // Q: at the listener for the player, else at the event's position (raised).
  void q_cue(std::uint8_t sound, const CueEvent& e, float own, float placed, float intensity, float send,
             double raise = 0.0) {
    if (e.subject == player) return push(sound, base(own, intensity, send));
    push(sound, at(e.position, raise, placed, intensity, send));
  }
  // Heard without a place. The default bus is 0; the title, the waves and the party's defeat pass
  // 2.
  void listener(std::uint8_t sound, float gain, float send = 0.0f, std::uint8_t bus = 0) {
    PlayCommand c = base(gain, 1.0f, send);
    c.bus = bus;
    push(sound, c);
  }

  void creature(const CueEvent& e, const EntityView& v);
  void table(const CueEvent& e);
  void projectile(const CueEvent& e);
  void bells(const CueEvent& e);
  void voice_line(const CueEvent& e);
  void updates(const CueEvent& e, double audio_time);
};

// The rules for struck, striking and dying beings of view kind 5 and up, which take the place of
// the table for these events. View kind 5 is treated as a wolf; the rest are told apart by size.
// The numbers in the switch are event kinds, not view kinds.
void Pass::creature(const CueEvent& e, const EntityView& v) {
  const bool wolf = v.kind == 5;
  const double d = wolf ? 0.6 : 1.0;
  const double h = wolf ? 0.6 : 1.1;
  // A point ahead of the being at the height of its head: forward is minus sine and minus cosine
  // of the heading, so at heading 0 a wolf's voice sits 0.6 towards -z and 0.6 up.
  const std::array<double, 3> voice{v.pos[0] - std::sin(v.heading) * d, v.pos[1] + h,
                                    v.pos[2] - std::cos(v.heading) * d};
  switch (e.kind) {
    case 5: {
      // Strength grows with the damage and is full from 40 on: 20 gives 0.5.
      push(72, at(e.position, 0.0, 1.0f, static_cast<float>(std::min(e.value / 40.0, 1.0))));
      if (wolf) {
        // About half of the hits on a wolf add a cry, slightly delayed so that it follows the
        // blow. The draw advances only here, and its state is kept between calls.
        if (unit(state.creature_draw) < 0.5f) {
          PlayCommand c = at(voice, 0.0, 0.6f);
          c.delay = 0.05f;
          push(98, c);
        }
      }
      break;
    }
    case 20:
      if (wolf) {
        push(96, at(voice, 0.0, 1.2f));
      } else if (v.size == 1) {
        PlayCommand c = at(voice, 0.0, 1.5f, 1.0f, 0.3f);
        // Reaches much further than the default curve of 2 / 60 / 1.3, for the big beings only.
        c.law = {12.0f, 260.0f, 1.0f, 0};
        push(99, c);
      } else {
        push(100, at(voice, 0.0, 1.3f));
      }
      break;
    case 21:
      if (wolf) {
        push(97, at(voice, 0.0, 1.0f));
      } else if (v.size == 1) {
        push(69, at(voice, 0.0, 0.9f));
      } else {
        push(33, at(voice, 0.0, 1.2f));
      }
      break;
    case 23:
      if (wolf) {
        push(98, at(voice, 0.0, 1.1f));
      } else {
        push(100, at(voice, 0.0, 1.2f, 0.6f));
      }
      // The second sound belongs to the body and comes from the event's position, not from the
      // voice point.
      push(73, at(e.position, 0.0, 1.2f, wolf ? 0.5f : 1.0f));
      break;
    default: break;
  }
}

// Chooses by what flew (`type`) and what it struck (`code`). `sound` stays empty for pairs that
// are silent, so a new pair is silent until it is given a number here.
void Pass::projectile(const CueEvent& e) {
  const std::uint8_t m = e.code;
  std::optional<std::uint8_t> sound;
  float gain = 1.0f;
  float intensity = 1.0f;
  float send = 0.0f;
  switch (e.type) {
    case 1:
      // For type 1, code 4 has a sound of its own, code 6 none, and every other code shares 42.
      if (m == 4) {
        sound = 55;
        gain = 0.6f;
      } else if (m != 6) {
        sound = 42;
        send = 0.25f;
      }
      break;
    case 2:
      if (m != 6) {
        sound = 44;
        send = 0.15f;
      }
      break;
    case 3:
      if (m != 6) {
        sound = 46;
        send = 0.35f;
      }
      break;
    case 4:
      // Type 4 sounds on codes 0 to 4 only; higher ones are silent, unlike the types above, which
      // leave out only 6.
      if (m <= 4) {
        sound = 40;
        gain = 0.6f;
      }
      break;
    case 0:
      if (m == 5 || m == 6) break;
      // Codes 5 and 6 have already left the switch, so this takes 4 and everything from 7 up. The
      // very low intensity applies to this sound alone. Codes 0 and 2 fall through to the last
      // branch.
      if (m == 4 || m >= 7) {
        sound = 57;
        intensity = 0.05f;
      } else if (m == 1) {
        sound = 39;
        send = 0.15f;
      } else if (m == 3) {
        sound = 40;
      } else {
        sound = 38;
        send = 0.15f;
      }
      break;
    default: break;
  }
  if (sound) push(*sound, at(e.position, 0.0, gain, intensity, send));
}

// Sends the whole peal at once as delayed requests: `count` rounds of three strikes, each softer
// than the last, then single strikes taken from `value`. With a count of 2 and a value of 30 the
// rounds start at 0 and 9.5, and the three single strikes fall at 19, 23.6 and 28.2.
void Pass::bells(const CueEvent& e) {
  const auto strike = [&](double delay, float intensity) {
    PlayCommand c = at(e.position, 0.0, 1.0f, intensity, 0.45f);
    // Bells carry over a far wider range than any other cue here.
    c.law = {40.0f, 900.0f, 1.0f, 0};
    c.world = 1;
    c.delay = static_cast<float>(delay);
    push(90, c);
  };
  double t = 0.0;
  for (std::uint32_t r = 0; r < e.count; ++r) {
    strike(t, 1.0f);
    strike(t + 2.1, 0.96f);
    strike(t + 4.2, 0.92f);
    t += 9.5;
  }
  // Tens of the value, with halves rounded away from zero: 25 gives 3 strikes.
  const double m = std::round(static_cast<double>(static_cast<float>(e.value)) / 10.0);
  // At least one strike and at most nine. NaN and large values are sorted out before the
  // conversion to int, which is undefined for numbers that do not fit.
  const int strikes = m <= 0.0 || std::isnan(m) ? 1 : m > 9.0 ? 9 : static_cast<int>(m);
  for (int k = 0; k < strikes; ++k) strike(t + 4.6 * k, 0.92f);
}

void Pass::table(const CueEvent& e) {
  // The cases are the log kinds of the events, named by their types.
  namespace players = ov_sim::systems::player;
  namespace combat = ov_sim::systems::combat;
  namespace horse = ov_sim::systems::horse;
  namespace items = ov_sim::systems::items;
  namespace waves = ov_sim::systems::foes::waves;
  const bool own = e.subject == player;
  // Passed on as an intensity without a cap, unlike the damage cues, which stop at 1.
  const float fval = static_cast<float>(e.value);
  switch (e.kind) {
    case players::SwingStarted::kKind:
      // The step of the combo picks sound 0 to 3; later steps repeat the last one.
      subject_cue(static_cast<std::uint8_t>(std::min<int>(e.code, 3)), e.subject, 1.0f, 0.7f, 0.0f, false);
      break;
    case players::ChargeStarted::kKind: push_subject_cue(4, e.subject, player, views, sender); break;
    case players::ChargeFull::kKind: push_subject_cue(5, e.subject, player, views, sender); break;
    case combat::SwingImpact::kKind:
      // Sounds 9 and up, one for each code. Code 3, which is sound 12, goes out without reverb.
      q_cue(static_cast<std::uint8_t>(9 + e.code), e, 1.0f, 1.0f, 1.0f, e.code == 3 ? 0.0f : 0.15f);
      break;
    case combat::BlowLanded::kKind: {
      const EntityView* target = find(e.second);
      // A target of view kind 1 gets its own sound, dry and with no upper limit on intensity: 60
      // damage gives 1.5 there and 1.0 on other targets.
      const bool sound8 = target != nullptr && target->kind == 1;
      // 6 has its lowest bit clear, so the OR with a code of 0 or 1 gives 6 for a close blow and 7
      // for a ranged one.
      const std::uint8_t sound = sound8 ? 8 : static_cast<std::uint8_t>(6 | e.code);
      const float intensity = static_cast<float>(sound8 ? e.value / 40.0 : std::min(e.value / 40.0, 1.0));
      const float send = sound8 ? 0.0f : 0.15f;
      // Only an unflagged blow of the player's own sounds at the listener; a flagged one is placed
      // where it landed, like those of others.
      if (own && !e.flag) {
        push(sound, base(1.0f, intensity, send));
      } else {
        push(sound, at(e.position, 0.0, 1.0f, intensity, send));
      }
      break;
    }
    case players::SpellCast::kKind: {
      // Indexed by the spell's code, so the order must follow the spells' numbering. A code beyond
      // the table is silent.
      constexpr std::array<std::uint8_t, 6> kSpells{41, 43, 45, 48, 49, 51};
      if (e.code < kSpells.size()) subject_cue(kSpells[e.code], e.subject, 1.0f, 0.7f, 0.0f, true);
      break;
    }
    case players::NoMana::kKind:
    case players::NoSpellbook::kKind:
      if (own) listener(56, 1.0f);
      break;
    case combat::SkillLevelUp::kKind:
      if (own) listener(110, 0.9f, 0.4f);
      break;
    case combat::TitleChanged::kKind:
      if (own) listener(111, 1.2f, 0.6f, 2);
      break;
    case combat::FoeFrozen::kKind: push(53, at(e.position, 0.0, 1.0f, 1.0f, 0.15f)); break;
    case combat::FoeShattered::kKind:
      // 54 is even, so the OR gives 55 when the code is 1, which cue_event sets for fire.
      push(static_cast<std::uint8_t>(54 | e.code), at(e.position, 0.0, 1.0f, 1.0f, 0.2f));
      break;
    case players::ProjectileLaunched::kKind:
      // The flag is set for everything but arrows, and the value is the power of the shot, which
      // becomes the intensity.
      if (!e.flag) q_cue(37, e, 1.0f, 0.7f, fval, 0.0f);
      break;
    case combat::ProjectileHit::kKind: projectile(e); break;
    case combat::BlowBlocked::kKind: subject_cue(13, e.subject, 1.0f, 1.0f, 0.15f, true); break;
    case combat::BlowParried::kKind: subject_cue(14, e.subject, 1.0f, 1.0f, 0.3f, true); break;
    case combat::GuardBroken::kKind: subject_cue(15, e.subject, 1.0f, 1.0f, 0.2f, true); break;
    case combat::PlayerHurt::kKind:
      if (own) {
        listener(16, 1.0f);
      } else if (const EntityView* v = find(e.subject); v != nullptr && v->kind == 0) {
        push(16, at(v->pos, 1.2, 0.6f));
      }
      break;
    case ov_sim::systems::fighters::AttackWindUp::kKind:
      if (const EntityView* v = find(e.subject)) {
        // View kind 1 has one fixed sound; for others the voice picks it in steps of four: voice 0
        // gives 32, voice 1 gives 36.
        const std::uint8_t sound = v->kind == 1 ? 35 : static_cast<std::uint8_t>(32 + 4 * v->voice);
        push(sound, at(v->pos, 1.2, v->voice != 0 && v->kind != 1 ? 1.0f : 1.4f));
      }
      break;
    case ov_sim::systems::fighters::AttackStrike::kKind:
      if (const EntityView* v = find(e.subject)) push(33, at(v->pos, 1.2, v->kind == 1 ? 0.6f : 1.0f));
      break;
    case ov_sim::systems::foes::spawn::FoeSpawned::kKind: push(29, at(e.position, 0.0, 1.2f)); break;
    case combat::FoeSlain::kKind: push(34, at(e.position, 0.6, 1.3f, 1.0f, 0.1f)); break;
    case waves::WaveStarted::kKind: listener(109, 1.4f, 0.5f, 2); break;
    case waves::WaveCleared::kKind: listener(112, 1.4f, 0.6f, 2); break;
    case horse::Jumped::kKind:
      if (own) listener(22, 1.0f);
      break;
    case ov_sim::systems::climb::ClimbEvent::kKind:
      // Code 0 sounds twice, the grip and a softer 22. Code 5 has no case and so is silent, as is
      // anything past 6.
      switch (e.code) {
        case 0:
          subject_cue(23, e.subject, 1.0f, 1.0f, 0.0f, false);
          subject_cue(22, e.subject, 0.8f, 0.8f, 0.0f, false);
          break;
        case 1:
        case 3: subject_cue(23, e.subject, 1.0f, 1.0f, 0.0f, false); break;
        case 2: subject_cue(25, e.subject, 1.0f, 1.0f, 0.0f, false); break;
        case 4: subject_cue(24, e.subject, 0.8f, 0.8f, 0.0f, false); break;
        case 6: subject_cue(22, e.subject, 1.0f, 1.0f, 0.0f, false); break;
        default: break;
      }
      break;
    case ov_sim::systems::collision::Landed::kKind:
      // The value is the landing speed. Up to 2 nothing is heard; above that it scales to 8, so a
      // speed of 4 gives 0.5.
      if (own && e.value > 2.0) push(26, base(1.0f, static_cast<float>(std::min(e.value / 8.0, 1.0))));
      break;
    case ov_sim::systems::collision::Splashed::kKind: q_cue(57, e, 1.0f, 1.0f, fval, 0.1f); break;
    case horse::Dodged::kKind:
      if (own) listener(27, 1.0f);
      break;
    case combat::PlayerDied::kKind:
      if (own) listener(28, 1.0f, 0.4f);
      break;
    case horse::ReinsTaken::kKind:
    case horse::RodeAlong::kKind: view_cue(67, e.second, 0.8f); break;
    case horse::Dismounted::kKind:
      // Only a rider who was thrown makes a sound: the horse for everyone near, and the fall for
      // the thrown player alone.
      if (e.flag) {
        view_cue(67, e.second, 1.0f);
        if (own) listener(26, 1.0f);
      }
      break;
    case horse::HorseCalled::kKind:
      if (own) listener(68, 1.0f, 0.3f);
      break;
    case horse::Embarked::kKind:
    case horse::Disembarked::kKind: q_cue(26, e, 1.0f, 1.0f, 0.2f, 0.0f); break;
    case horse::OarStroke::kKind: push(57, at(e.position, 0.0, 0.5f, 0.12f, 0.1f)); break;
    case horse::BoatBump::kKind:
      push(26, at(e.position, 0.0, 1.0f, static_cast<float>(std::min(e.value / 3.0, 1.0)), 0.1f));
      break;
    case items::PartnersTended::kKind:
      // Either of the two partners hears it at the listener; onlookers hear it from where it
      // happened.
      if (e.subject == player || e.second == player) {
        listener(74, 1.0f);
      } else {
        push(74, at(e.position, 1.6, 0.7f));
      }
      break;
    // Placed at `second`, which is the one trampled and not the horse.
    case horse::HorseTrampled::kKind: view_cue(69, e.second, 1.2f, 0.1f); break;
    case combat::PlayerDowned::kKind:
      if (own) {
        listener(28, 0.6f, 0.3f);
      } else {
        view_cue(16, e.subject, 1.0f);
      }
      break;
    case ov_sim::systems::acts::Revived::kKind: view_cue(112, e.subject, 0.5f, 0.4f); break;
    case ov_sim::systems::acts::WokeUp::kKind:
    case ov_sim::systems::travel::JourneyArrived::kKind:
      if (own) listener(112, 0.35f, 0.8f);
      break;
    case ov_sim::belongings::SackChanged::kKind:
      // The count is what the sack held, so an empty sack makes no sound.
      if (own && e.code == 2 && e.count != 0) listener(77, 1.0f);
      break;
    case ov_sim::systems::acts::PartyDefeated::kKind: listener(109, 1.0f, 0.6f, 2); break;
    case combat::AnimalHit::kKind:
      push(72, at(e.position, 0.0, e.code == 1 ? 1.0f : 0.7f, static_cast<float>(std::min(e.value / 40.0, 1.0))));
      break;
    case combat::WildKilled::kKind: push(73, at(e.position, 0.3, 1.0f, e.code == 1 ? 1.0f : 0.2f, 0.1f)); break;
    case combat::BeastHit::kKind:
      push(72, at(e.position, 0.0, e.code == 1 || e.code == 4 ? 1.0f : 0.8f,
                  static_cast<float>(std::min(e.value / 40.0, 1.0))));
      break;
    case combat::BeastSlain::kKind:
      push(73, at(e.position, 0.3, 1.0f, e.code == 1 || e.code == 4 ? 1.0f : 0.5f, 0.1f));
      break;
    case ov_sim::systems::life::WildStartled::kKind:
      // Code 7 has its own sound. The others share 70 and differ in gain and intensity only, so a
      // new code gets the faint last form.
      if (e.code == 7) {
        push(71, at(e.position, 0.2, 0.8f));
      } else if (e.code == 3) {
        push(70, at(e.position, 0.2, 1.0f, 0.8f));
      } else if (e.code == 4) {
        push(70, at(e.position, 0.2, 0.5f));
      } else {
        push(70, at(e.position, 0.2, 1.0f, 0.2f));
      }
      break;
    case ov_sim::systems::life::WildSplash::kKind:
      push(57, at(e.position, 0.0, 0.8f, e.code == 1 ? 0.3f : e.code == 5 ? 0.12f : 0.08f));
      break;
    // The flag means anything but gold. Others hear it from half a metre above the spot.
    case items::LootTaken::kKind: q_cue(e.flag ? 78 : 77, e, 1.0f, 0.5f, 1.0f, 0.0f, 0.5); break;
    case items::ItemUsed::kKind: {
      // Trinkets and goods (item classes 3 and 4) sound 80.
      const std::uint8_t cls =
          e.item < ov_rules::items::kItemKindCount ? static_cast<std::uint8_t>(ov_rules::items::item_def(e.item).category)
                                                   : 255;
      // An item number past the known kinds got class 255 above, without a lookup, and so ends up
      // with the common sound 79.
      const std::uint8_t sound = cls == 3 || cls == 4 ? 80 : 79;
      subject_cue(sound, e.subject, 1.0f, 0.6f, 0.0f, true);
      break;
    }
    case players::Healed::kKind:
      // A heal that restored nothing is silent.
      if (e.value > 0.0) q_cue(50, e, 0.8f, 0.6f, 1.0f, 0.0f);
      break;
    case combat::LightningLeap::kKind: push(47, at(e.position, 0.0, 1.0f, 1.0f, 0.2f)); break;
    case combat::FoeRooted::kKind: push(52, at(e.position, 0.0, 1.0f, 1.0f, 0.1f)); break;
    case ov_sim::systems::trader::BoughtFromTrader::kKind:
    case ov_sim::systems::trader::SoldToTrader::kKind:
      if (own) listener(77, 1.0f);
      break;
    case items::ChestPlaced::kKind: push(76, at(e.position, 0.5, 0.8f)); break;
    // Placed at the chest for everyone; being the one who opens it only raises the gain.
    case items::ChestOpened::kKind: push(75, at(e.position, 0.4, own ? 1.0f : 0.7f)); break;
    case ov_sim::systems::foes::camps::CampCleared::kKind: listener(112, 0.8f, 0.4f); break;
    case ov_sim::net::replica::BellsRung::kKind: bells(e); break;
    case waves::FinalWaveCleared::kKind: listener(112, 1.0f, 0.6f, 2); break;
    case ov_sim::systems::travel::WaystoneFound::kKind: listener(112, 0.5f, 0.7f); break;
    case ov_sim::events::DoorOpened::kKind:
    case ov_sim::events::DoorClosed::kKind:
    case ov_sim::events::ContainerSearched::kKind: push(75, at(e.position, 1.0, own ? 0.55f : 0.35f)); break;
    case ov_sim::events::DoorBarred::kKind: push(75, at(e.position, 1.0, own ? 0.33f : 0.21f)); break;
    case ov_sim::systems::postings::PostingEvent::kKind:
      // Heard only by players listed in the event; `subject` is not filled for this kind.
      if (e.code == 3 && std::find(e.ids.begin(), e.ids.end(), player) != e.ids.end()) listener(77, 1.0f);
      break;
    default: break;
  }
}

// One candidate for a spoken line: which group it comes from, how strongly it is spoken, how
// readily the gate lets it through, and how many takes there are to pick from.
struct LineChoice {
  std::uint8_t category = 0;
  float intensity = 1.0f;
  double weight = 1.0;
  std::uint8_t takes = 3;
};

// Indexed by the line's category. voice_line uses 0 to 9, so a new category needs an entry here as
// well.
constexpr std::array<float, 10> kCategoryGains{0.40f, 0.56f, 0.40f, 0.52f, 0.40f, 0.22f, 0.34f, 0.50f, 0.60f, 0.55f};

// Works in three stages: the event's kind suggests a line, speakers who cannot be heard are
// dropped, and the gate then decides whether this speaker may talk now. The cases are bare event
// kinds, which have to match the numbers of the records that cue_event reads.
void Pass::voice_line(const CueEvent& e) {
  if (!state.voice_lines_on) return;
  std::optional<LineChoice> line;
  const EntityView* view = nullptr;
  switch (e.kind) {
    case 1:
      if (e.code == 2) {
        line = LineChoice{0, 0.3f, 0.3, 4};
      } else if (e.code == 3) {
        // No charge, or one of at least 0.85, gives the strong line of category 1. A weaker charge
        // gives category 0 with an intensity that grows from 0.6: a charge of 0.5 speaks at 0.8.
        if (!e.flag || e.value >= 0.85) {
          line = LineChoice{1, 1.0f, 1.0, 3};
        } else {
          line = LineChoice{0, static_cast<float>(0.6 + 0.4 * e.value), 1.0, 4};
        }
      }
      break;
    case 19:
      view = find(e.subject);
      if (view != nullptr && view->kind == 0) {
        const double reference = view->health[1];
        // The hurt as a share of the reference health; a reference of 0 gives a share of 0 instead
        // of a division by zero.
        const double r = reference > 0.0 ? e.value / reference : 0.0;
        // Hurts below the threshold stay silent.
        if (!(r < state.hurt_threshold)) {
          // Below a quarter the line is scaled: a share of 0.1 gives intensity 0.4. From a quarter
          // up the stronger category 3 is used at full intensity.
          line = r < 0.25 ? LineChoice{2, static_cast<float>(std::min(4.0 * r, 1.0)), 1.0, 4} : LineChoice{3, 1.0f, 1.0, 3};
        }
      }
      break;
    case 26: line = LineChoice{5, 0.4f, 1.0, 3}; break;
    case 27:
      if (e.code < 2 || e.code > 5) line = LineChoice{0, 0.4f, 1.0, 4};
      break;
    case 28:
      // Starts above 6, where the intensity is just over 0.5, and is full at 12.
      if (e.value > 6.0) line = LineChoice{6, static_cast<float>(std::min(e.value / 12.0, 1.0)), 1.0, 2};
      break;
    case 30: line = LineChoice{4, 0.6f, 1.0, 3}; break;
    case 31: line = LineChoice{8, 1.0f, 1.0, 3}; break;
    case 35:
      if (e.flag) line = LineChoice{2, 0.7f, 1.0, 4};
      break;
    case 45: line = LineChoice{7, 1.0f, 1.0, 3}; break;
    case 46: line = LineChoice{9, 1.0f, 1.0, 3}; break;
    default: break;
  }
  if (!line) return;
  // Looked up only once a line is wanted; the hurt case may have found it already.
  if (view == nullptr) view = find(e.subject);
  const std::uint32_t speaker = e.subject;
  const bool is_player = speaker == player;
  if (!is_player) {
    // Others speak only if they have a view of kind 0, and voice 2 is kept silent. The player
    // needs no view, as that line sounds at the listener.
    if (view == nullptr || view->kind != 0 || view->voice == 2) return;
    const double dx = view->pos[0] - state.presenter.player[0];
    const double dz = view->pos[2] - state.presenter.player[2];
    // Distance over the ground, leaving height out. Written as a negation so that a NaN position
    // is refused too.
    if (!(std::sqrt(dx * dx + dz * dz) <= 45.0)) return;
  }
  // Asked last, so that speakers who are too far off or have no view never reach the gate.
  if (!state.gate.allow(speaker, line->category, state.voice_clock, line->weight)) return;
  const std::uint8_t take = state.gate.pick(speaker, line->category, line->takes);
  const double heat = state.gate.pressure(speaker, state.voice_clock);
  // Pressure on a speaker lowers the gain by at most 15 percent, reached at 6. With a pressure of
  // 3 and category 3 that is 0.925 * 0.52 = 0.481 for others, and 0.8 of that for the player.
  const float gain = (is_player ? 0.8f : 1.0f) * static_cast<float>(1.0 - 0.15 * std::min(heat / 6.0, 1.0)) *
                     kCategoryGains[line->category];
  // The look follows from the id unless an override names this speaker; the first matching entry
  // wins.
  std::uint32_t look = voice_look_of(speaker);
  for (const auto& [id, code] : state.voice_overrides) {
    if (id == speaker) {
      look = code;
      break;
    }
  }
  const ov_audio::voices::VoiceParams p = ov_audio::voices::voice_params(look);
  PlayCommand c = is_player || view == nullptr ? base(gain, 1.0f, 0.08f) : at(view->pos, 1.6, gain, 1.0f, 0.08f);
  // The slots are known by position alone, so their order must match what sound 148 reads.
  c.params = {static_cast<float>(line->category), static_cast<float>(take), line->intensity, p.pitch, p.scale_one,
              p.scale_two, p.amount, p.scale_three};
  push(148, c);
}

// Changes that make no sound themselves: music fades, places marked as disturbed, and the mute
// flags. Runs after the event's cues have been sent, so a mute set here does not hold back the cue
// of the same event.
void Pass::updates(const CueEvent& e, double audio_time) {
  auto& music = state.scape.music;
  const bool own = e.subject == player;
  // Kinds 56 and 86 fade the music out for everyone, kind 31 only when it concerns the player.
  if (e.kind == 56 || e.kind == 86 || (e.kind == 31 && own)) {
    music.master_target = 0.0f;
    music.master_time = 0.8f;
  }
  // Music that never started is not brought up by this.
  if (e.kind == 57 && music.started) {
    music.master_target = 1.0f;
    music.master_time = 2.0f;
  }
  if (e.kind == 63 && e.code == 6) {
    // The list is called `visited` in the state; here it holds the audio time at which each point
    // was last disturbed.
    auto& disturbed = state.scape.places.visited;
    for (const auto& point : state.points) {
      if (point.kind != 0) continue;
      const double dx = point.position[0] - e.position[0];
      const double dz = point.position[2] - e.position[2];
      // Ground distance below 15; as the test is negated, a NaN distance skips the point.
      if (!(std::sqrt(dx * dx + dz * dz) < 15.0)) continue;
      // An id already listed gets the new time, so each point keeps one entry however often it is
      // disturbed.
      const auto it = std::find_if(disturbed.begin(), disturbed.end(), [&](const auto& d) { return d.first == point.id; });
      if (it != disturbed.end()) {
        it->second = audio_time;
      } else {
        disturbed.emplace_back(point.id, audio_time);
      }
    }
  }
  if (e.kind == 31 && own) {
    state.mute_flag = true;
    state.low_health_off = true;
  }
  // Takes back the mute and the fade that kind 31 set for the player, again only for music that
  // has started.
  if (e.kind == 55 && own) {
    state.mute_flag = false;
    if (music.started) {
      music.master_target = 1.0f;
      music.master_time = 2.0f;
    }
  }
}

}  // namespace

// Derives a voice from the speaker's id alone, so the same id has the same voice on each call and
// nothing needs to be stored.
std::uint32_t voice_look_of(std::uint32_t speaker) {
  std::uint32_t x = speaker ^ 0x9E3769BCu;
  // The xorshift below never leaves 0, and exactly one id gives 0 here. For other ids the mixing
  // steps can be undone, being shifts with XOR and odd multipliers, so they cannot arrive at 0.
  if (x == 0) {
    x = 1;
  } else {
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
  }
  std::array<std::uint32_t, 4> s{};
  // Four draws in a row, one for each part of the look.
  for (std::uint32_t& v : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v = x;
  }
  // One byte for each part, with ranges 0 to 1, 0 to 7, 0 to 2 and 0 to 2 from the lowest up.
  // Parts 1, 5, 2 and 0 give 0x00020501.
  return (s[0] & 1u) | (s[1] & 7u) << 8 | (s[2] % 3u) << 16 | (s[3] % 3u) << 24;
}

// Works without a Pass, so it can be called apart from the event loop. It checks for itself that
// the sender is enabled, and sends nothing for a subject without a view.
void push_subject_cue(std::uint8_t sound, std::uint32_t subject, std::uint32_t player, Views views,
                      MixerClient& sender) {
  if (!sender.enabled) return;
  if (subject == player) return sender.send(sound, base(1.0f));
  if (const EntityView* v = find_view(views, subject)) sender.send(sound, at(v->pos, 1.2, 0.6f));
}

void play_cues(sound_files::SoundState& state, std::uint32_t player, std::span<const CueEvent> events, Views views) {
  // Leaves before touching the sender, which may not exist.
  if (events.empty() || !state.sender) return;
  const auto& shared = state.sender->shared();
  // Relaxed loads are enough: the rate and clock are used only as numbers, not to signal that
  // other data is ready.
  const std::uint32_t rate = shared.rate.load(std::memory_order_relaxed);
  // The clock divided by the rate gives seconds: 96000 at a rate of 48000 is 2. A rate of 0 yields
  // time 0 and not a division by zero.
  const double audio_time =
      rate == 0 ? 0.0 : static_cast<double>(shared.clock.load(std::memory_order_relaxed)) / static_cast<double>(rate);
  Pass pass{state, *state.sender, player, views};
  for (const CueEvent& e : events) {
    const bool creature_kind = e.kind == 5 || e.kind == 20 || e.kind == 21 || e.kind == 23;
    // For kind 5 the creature is the `second` being of the event; for the other three it is the
    // subject.
    const std::uint32_t being = e.kind == 5 ? e.second : e.subject;
    pass.forget();
    const EntityView* v = creature_kind && !views.empty() ? pass.find(being) : nullptr;
    // Either the creature rules or the table, never both. Without a view, or with a kind below 5,
    // the event falls back to the table.
    if (v != nullptr && v->kind >= 5) {
      pass.creature(e, *v);
    } else {
      pass.table(e);
    }
    // Runs for creature events too, after their cue, so the spoken line is sent behind the sound
    // that caused it.
    pass.voice_line(e);
    pass.updates(e, audio_time);
  }
}

namespace {

// The cue fields of the records of the player's acts, the horses and boats, the beasts, the belongings, the
// doors and the rest; none for a record no cue reads.
std::optional<CueEvent> more_cue_fields(const ov_sim::events::Event& event, CueEvent c) {
  namespace player = ov_sim::systems::player;
  namespace combat = ov_sim::systems::combat;
  namespace horse = ov_sim::systems::horse;
  namespace items = ov_sim::systems::items;
  namespace waves = ov_sim::systems::foes::waves;
  const auto place = [&c](double x, double y, double z) { c.position = {x, y, z}; };
  // Some records carry signed ids while the cues compare unsigned ones; a negative id becomes a
  // very large number.
  const auto id = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  if (const auto* e = event.get<player::SwingStarted>()) {
    // Kept apart from the value, since a charge of 0 and no charge at all would otherwise look the
    // same to voice_line.
    c.flag = e->heavy_charge.has_value();
    c.value = e->heavy_charge.value_or(0.0);
    c.subject = e->player;
    c.code = e->combo;
  } else if (const auto* e = event.get<player::ChargeStarted>()) {
    c.subject = e->player;
  } else if (const auto* e = event.get<player::ChargeFull>()) {
    c.subject = e->player;
  } else if (const auto* e = event.get<combat::SwingImpact>()) {
    place(e->x, e->y, e->z);
    c.subject = e->player;
    c.code = e->code;
  } else if (const auto* e = event.get<player::SpellCast>()) {
    c.subject = e->player;
    c.code = e->spell;
  } else if (const auto* e = event.get<player::NoMana>()) {
    c.subject = e->player;
  } else if (const auto* e = event.get<player::NoSpellbook>()) {
    c.subject = e->player;
  } else if (const auto* e = event.get<combat::SkillLevelUp>()) {
    c.subject = e->player;
  } else if (const auto* e = event.get<combat::TitleChanged>()) {
    c.subject = e->player;
  } else if (const auto* e = event.get<player::ProjectileLaunched>()) {
    // Spells have the cast's own sound: only an arrow sounds its loosing.
    c.value = e->power;
    place(e->x, e->y, e->z);
    c.subject = e->owner;
    // Compared by number with the arrow's; the table plays its loosing sound only when this flag
    // is clear.
    c.flag = e->kind != static_cast<std::uint8_t>(ov_sim::fighting::ProjectileKind::Arrow);
  } else if (const auto* e = event.get<ov_sim::systems::foes::spawn::FoeSpawned>()) {
    place(e->x, e->y, e->z);
    c.subject = e->id;
  } else if (event.is<waves::WaveStarted>() || event.is<waves::WaveCleared>() ||
             event.is<waves::FinalWaveCleared>() || event.is<ov_sim::systems::acts::PartyDefeated>() ||
             event.is<ov_sim::systems::foes::camps::CampCleared>() ||
             event.is<ov_sim::systems::travel::WaystoneFound>()) {
    // Heard by kind alone.
  } else if (const auto* e = event.get<horse::Jumped>()) {
    c.subject = id(e->player);
  } else if (const auto* e = event.get<ov_sim::systems::climb::ClimbEvent>()) {
    c.subject = id(e->player);
    c.code = static_cast<std::uint8_t>(e->kind);
  } else if (const auto* e = event.get<ov_sim::systems::collision::Landed>()) {
    c.value = e->speed;
    c.subject = e->id;
  } else if (const auto* e = event.get<ov_sim::systems::collision::Splashed>()) {
    place(e->x, e->y, e->z);
    c.value = e->strength;
    c.subject = e->id;
  } else if (const auto* e = event.get<horse::Dodged>()) {
    c.subject = id(e->player);
  } else if (const auto* e = event.get<horse::ReinsTaken>()) {
    c.subject = e->player;
    c.second = e->horse;
  } else if (const auto* e = event.get<horse::RodeAlong>()) {
    c.subject = e->player;
    c.second = e->horse;
  } else if (const auto* e = event.get<horse::Dismounted>()) {
    c.subject = id(e->rider);
    c.second = id(e->horse);
    c.flag = e->thrown;
  } else if (const auto* e = event.get<horse::HorseCalled>()) {
    c.subject = e->player;
  } else if (const auto* e = event.get<horse::Embarked>()) {
    place(e->x, e->y, e->z);
    c.subject = e->player;
  } else if (const auto* e = event.get<horse::Disembarked>()) {
    place(e->x, e->y, e->z);
    c.subject = e->player;
  } else if (const auto* e = event.get<horse::OarStroke>()) {
    place(e->x, e->y, e->z);
  } else if (const auto* e = event.get<horse::BoatBump>()) {
    place(e->x, e->y, e->z);
    c.value = e->strength;
  } else if (const auto* e = event.get<items::PartnersTended>()) {
    place(e->x, e->y, e->z);
    c.subject = e->player;
    c.second = e->partner;
  } else if (const auto* e = event.get<horse::HorseTrampled>()) {
    c.subject = e->horse;
    c.second = e->target;
  } else if (const auto* e = event.get<ov_sim::systems::acts::Revived>()) {
    c.subject = e->player;
  } else if (const auto* e = event.get<ov_sim::systems::acts::WokeUp>()) {
    c.subject = e->player;
  } else if (const auto* e = event.get<ov_sim::belongings::SackChanged>()) {
    // The count is what the sack held: its coins and its item slots.
    place(e->x, e->y, e->z);
    c.subject = e->knight;
    constexpr std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
    // Tests for overflow without overflowing. With 5 items and coins two below the maximum the sum
    // would wrap round to 2; it is held at the maximum instead. A sum that wrapped to 0 would make
    // a full sack look empty to the table.
    c.count = e->coins > most - e->items ? most : e->coins + e->items;
    c.code = static_cast<std::uint8_t>(e->change);
  } else if (const auto* e = event.get<combat::AnimalHit>()) {
    c.value = e->damage;
    place(e->x, e->y, e->z);
    c.code = e->kind;
  } else if (const auto* e = event.get<combat::WildKilled>()) {
    place(e->x, e->y, e->z);
    c.code = e->kind;
  } else if (const auto* e = event.get<combat::BeastHit>()) {
    c.value = e->damage;
    place(e->x, e->y, e->z);
    c.code = e->kind;
  } else if (const auto* e = event.get<combat::BeastSlain>()) {
    place(e->x, e->y, e->z);
    c.code = e->kind;
  } else if (const auto* e = event.get<ov_sim::systems::life::WildStartled>()) {
    place(e->x, e->y, e->z);
    c.code = static_cast<std::uint8_t>(e->kind);
  } else if (const auto* e = event.get<ov_sim::systems::life::WildSplash>()) {
    place(e->x, e->y, e->z);
    c.code = static_cast<std::uint8_t>(e->kind);
  } else if (const auto* e = event.get<items::LootTaken>()) {
    // Gold chinks; anything else is taken up with a rustle.
    place(e->x, e->y, e->z);
    c.subject = e->player;
    c.flag = e->kind != ov_rules::items::kGold;
  } else if (const auto* e = event.get<items::ItemUsed>()) {
    c.subject = e->player;
    c.item = e->kind;
  } else if (const auto* e = event.get<player::Healed>()) {
    c.value = e->amount;
    place(e->x, e->y, e->z);
    c.subject = e->target;
  } else if (const auto* e = event.get<combat::LightningLeap>()) {
    // The sound comes from where the leap starts, not from where it arrives.
    place(e->from_x, e->from_y, e->from_z);
  } else if (const auto* e = event.get<ov_sim::systems::trader::BoughtFromTrader>()) {
    c.subject = e->player;
  } else if (const auto* e = event.get<ov_sim::systems::trader::SoldToTrader>()) {
    c.subject = e->player;
  } else if (const auto* e = event.get<items::ChestPlaced>()) {
    place(e->x, e->y, e->z);
  } else if (const auto* e = event.get<items::ChestOpened>()) {
    place(e->x, e->y, e->z);
    c.subject = e->player;
  } else if (const auto* e = event.get<ov_sim::systems::travel::JourneyArrived>()) {
    c.subject = e->player;
  } else if (const auto* e = event.get<ov_sim::events::DoorOpened>()) {
    place(e->door.x, e->door.y, e->door.z);
    c.subject = e->door.player;
  } else if (const auto* e = event.get<ov_sim::events::DoorClosed>()) {
    place(e->door.x, e->door.y, e->door.z);
    c.subject = e->door.player;
  } else if (const auto* e = event.get<ov_sim::events::DoorBarred>()) {
    place(e->x, e->y, e->z);
    c.subject = e->player;
  } else if (const auto* e = event.get<ov_sim::events::ContainerSearched>()) {
    place(e->x, e->y, e->z);
    c.subject = e->player;
  } else if (const auto* e = event.get<ov_sim::systems::postings::PostingEvent>()) {
    c.ids = e->players;
    c.code = e->kind;
  } else {
    // Tells the caller to drop the event: no cue, line or state change follows from it.
    return std::nullopt;
  }
  return c;
}

}  // namespace

// Reads the records of blows, wounds and deaths and the replica's own signals here, and hands the
// others to more_cue_fields. Fields a record does not fill keep their defaults.
std::optional<CueEvent> cue_event(const ov_sim::events::Event& event) {
  namespace rec = ov_sim::systems::combat;
  CueEvent c;
  // Set before any branch, so that every result carries it, including the bare copy passed on
  // below.
  c.kind = event.kind();
  if (const auto* e = event.get<rec::BlowLanded>()) {
    c.value = e->damage;
    c.position = {e->x, e->y, e->z};
    c.subject = e->attacker;
    c.second = e->target;
    // Must stay 0 or 1, because the table ORs it into the sound's number.
    c.code = e->ranged ? 1 : 0;
    c.flag = e->marked;
    return c;
  }
  if (const auto* e = event.get<rec::ProjectileHit>()) {
    c.position = {e->x, e->y, e->z};
    c.subject = e->owner;
    c.code = e->code;  // the material struck
    c.type = e->kind;
    return c;
  }
  if (const auto* e = event.get<rec::BlowBlocked>()) {
    // The defender is the subject, so a block or parry sounds where the defender stands and counts
    // as own for the player who made it.
    c.subject = e->defender;
    c.second = e->attacker;
    return c;
  }
  if (const auto* e = event.get<rec::BlowParried>()) {
    c.subject = e->defender;
    c.second = e->attacker;
    return c;
  }
  if (const auto* e = event.get<rec::GuardBroken>()) {
    c.subject = e->defender;
    c.second = e->attacker;
    return c;
  }
  if (const auto* e = event.get<rec::FoeFrozen>()) {
    c.position = {e->x, e->y, e->z};
    c.subject = e->foe;
    return c;
  }
  if (const auto* e = event.get<rec::FoeShattered>()) {
    c.position = {e->x, e->y, e->z};
    c.subject = e->foe;
    c.code = e->fire ? 1 : 0;
    return c;
  }
  if (const auto* e = event.get<rec::FoeRooted>()) {
    c.position = {e->x, e->y, e->z};
    c.subject = e->foe;
    return c;
  }
  if (const auto* e = event.get<rec::PlayerDied>()) {
    c.subject = e->player;
    return c;
  }
  if (const auto* e = event.get<rec::PlayerDowned>()) {
    c.subject = e->player;
    return c;
  }
  if (const auto* e = event.get<rec::PlayerHurt>()) {
    c.subject = e->player;
    c.value = e->damage;
    return c;
  }
  if (const auto* e = event.get<rec::FoeSlain>()) {
    c.position = {e->x, e->y, e->z};
    c.subject = e->foe;
    return c;
  }
  if (const auto* e = event.get<ov_sim::systems::fighters::AttackWindUp>()) {
    c.subject = e->attacker;
    return c;
  }
  if (const auto* e = event.get<ov_sim::systems::fighters::AttackStrike>()) {
    c.subject = e->attacker;
    return c;
  }
  if (const auto* e = event.get<ov_sim::net::replica::BellsRung>()) {
    c.position = {e->x, e->y, e->z};
    // These become the rounds and the single strikes of the bells.
    c.count = e->first;
    c.value = static_cast<double>(e->second);
    return c;
  }
  if (const auto* e = event.get<ov_sim::net::replica::BackInFight>()) {
    c.subject = e->player;
    return c;
  }
  // Has nothing but its kind, yet is kept, so the kind still reaches the later stages.
  if (event.is<ov_sim::net::replica::EmptySignal>()) return c;
  return more_cue_fields(event, c);
}

void play_cues(sound_files::SoundState& state, std::uint32_t player, std::span<const ov_sim::events::Event> events,
               Views views) {
  // A frame raises a handful of events; the fields are read into a small reused list.
  thread_local std::vector<CueEvent> fields;
  // Clearing keeps the storage, so later frames need not allocate again; each thread has a list of
  // its own.
  fields.clear();
  for (const ov_sim::events::Event& event : events) {
    // Events that no cue reads are left out, and the others keep their order, which decides the
    // order of the requests.
    if (auto c = cue_event(event)) fields.push_back(*c);
  }
  play_cues(state, player, std::span<const CueEvent>(fields), views);
}

}  // namespace ov_app::sound
