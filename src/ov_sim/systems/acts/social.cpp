/*
 * Runs each player's social act on `belongings::Social` in two steps that share the tick's input
 * record. The hold goes first and blanks the movement of a player whom an act or the rise from a
 * seat pins, so the acts step then finds a stick at rest and lets the act run on. The acts step
 * ends, stops and starts acts, with `tokens_after_start` as the rate limit. In the other order a
 * pushed stick would end a wave instead of being swallowed.
 */
#include "ov_sim/systems/acts/social.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/systems/acts/internal/tick.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>

namespace ov_sim::systems::acts {

namespace {

// A drop of health smaller than this is no hurt.
constexpr double kHurtMargin = 1e-6;


// The row of a running act; `Social` never holds another code while an act runs.
const ActRow& row_of(std::uint8_t act) {
  // Both callers rule out `kNoAct` before they ask.
  if (act >= kActs.size()) ov_base::fatal("an act code of 0 to 7, not {}", act);
  return kActs[act];
}

// Horse 0 means on foot, and a player without a `Rider` counts the same.
std::uint32_t horse_of(const riding::Rider* rider) { return rider != nullptr ? rider->horse : 0; }

// The presses that end an act whether on foot or in the saddle.
bool presses_another_action(const resources::PlayerInput& in) {
  // The emote choice is not among them, so choosing another act does not by itself break the
  // running one.
  return in.interact_pressed || in.call_horse || in.sheathe || in.weapon_chosen || in.attack || in.attack_pressed ||
         in.block || in.confirm || in.command != resources::kNoCommand || in.offer || in.travel_to.has_value();
}

// A stick that is not exactly at rest moves; a value that is not a number counts as moving.
bool stick_moves(const resources::PlayerInput& in) { return !(in.move_x == 0.0) || !(in.move_y == 0.0); }

// Decides for the acts step whether the act goes on this tick. For a rider the ground, crouching
// and the movement inputs are not asked.
bool act_runs_on(std::uint64_t now, const belongings::Social& social, const components::Body& body,
                 const components::Health& health, const fighting::Combat& combat, std::uint32_t horse,
                 const resources::PlayerInput* input) {
  const std::optional<double> lasts = row_of(social.act).lasts;
  // A wave of 2.4 s begun at tick 0 still runs at tick 71 and ends at tick 72.
  if (lasts && static_cast<double>(now - social.act_started) * kTickSeconds >= *lasts) return false;
  // Mounting, dismounting or changing horses ends the act.
  if (social.act_horse != horse) return false;
  if (social.act_health - kHurtMargin > health.current || combat.state != fighting::code(fighting::ActState::Idle) ||
      combat.blocking) {
    return false;
  }
  const bool on_foot = horse == 0;
  if (on_foot && body.on_ground == 0) return false;
  if (input == nullptr) return !(on_foot && combat.crouching);
  if (presses_another_action(*input)) return false;
  // For the acts that pin the player the hold has already blanked these inputs; a dance is not
  // pinned, so a moving dancer is stopped here.
  if (on_foot && (combat.crouching || stick_moves(*input) || input->jump || input->dodge || input->crouch)) {
    return false;
  }
  return true;
}

// `act` must lie inside the table, which the caller checks. In the saddle the act's row decides
// once the player is idle.
bool may_start(std::uint8_t act, const components::Body& body, const fighting::Combat& combat, std::uint32_t horse,
               const resources::PlayerInput& input) {
  if (combat.state != fighting::code(fighting::ActState::Idle)) return false;
  if (horse != 0) return kActs[act].in_saddle;
  return body.on_ground != 0 && !combat.crouching && !combat.blocking && !stick_moves(input);
}

// The token count after a start now, or none when the limiter refuses it.
std::optional<double> tokens_after_start(const belongings::Social& social, std::uint64_t now) {
  if (!social.limit) return kFirstTokens;
  const std::uint64_t since = now - social.limit->last;
  if (since < kActGap) return std::nullopt;
  // One token grows back in 3 s, up to 4, and a start costs one: starts at ticks 0, 15, 30 and 45
  // leave 3, 2.17, 1.33 and about 0.5. A refusal leaves `limit` alone, so pressing in vain costs
  // nothing.
  const double tokens =
      ov_base::min_num(social.limit->tokens + static_cast<double>(since) * kTickSeconds / kTokenSeconds, kMostTokens);
  if (tokens < 1.0) return std::nullopt;
  return tokens - 1.0;
}

void start_act(events::Events& events, belongings::Social& social, std::uint64_t now, std::uint8_t act,
               double tokens, std::uint32_t id, const components::Body& body, const components::Health& health,
               std::uint32_t horse) {
  social.rising.reset();
  social.limit = belongings::ActLimit{.tokens = tokens, .last = now};
  // The count wraps from 7 to 0; its copy in `act_seq` tells two starts in a row of the same act
  // apart.
  social.act_count = static_cast<std::uint8_t>((social.act_count + 1) % 8);
  social.act = act;
  social.act_started = now;
  social.act_seq = social.act_count;
  social.act_health = health.current;
  social.act_horse = horse;
  events::send(events, SocialActStarted{.x = body.x, .y = body.y, .z = body.z, .player = id, .act = act});
}

// What ends a hold: a hurt below `remembered`, a fight, a raised guard, leaving the ground, another action.
bool hold_broken(const components::Body& body, const components::Health& health, const fighting::Combat& combat,
                 const resources::PlayerInput& input, double remembered) {
  // Stick, jump, dodge and crouch are left out because they are what the hold swallows.
  return health.current < remembered - kHurtMargin || combat.state != fighting::code(fighting::ActState::Idle) ||
         combat.blocking || body.on_ground == 0 || presses_another_action(input);
}

// The emote choice stays, so the acts step can still read it.
void wipe_movement(resources::PlayerInput& input) {
  input.move_x = 0.0;
  input.move_y = 0.0;
  input.sprint = false;
  input.gallop = false;
  input.jump = false;
  input.dodge = false;
  input.crouch = false;
}

// Holds one acting or rising player on the tick's input record.
void hold_player(std::uint64_t now, belongings::Social& social, const components::Body& body,
                 const components::Health& health, const fighting::Combat& combat, bool on_foot,
                 resources::PlayerInput& input) {
  bool rising_holds = false;
  if (social.rising) {
    rising_holds = on_foot && now < social.rising->until && !hold_broken(body, health, combat, input, social.rising->health);
    if (!rising_holds) social.rising.reset();
  }
  // An act begun in the saddle is not held after dismounting; the acts step ends it because the
  // horse changed.
  if (social.act != belongings::kNoAct && on_foot && social.act_horse == 0) {
    const std::optional<double> lasts = row_of(social.act).lasts;
    const bool timed_out = lasts && static_cast<double>(now - social.act_started) / kTicksPerSecond >= *lasts;
    // When this fails the act stays set for the acts step to clear, but movement is already free
    // on this tick.
    if (!timed_out && !hold_broken(body, health, combat, input, social.act_health)) {
      switch (static_cast<Act>(social.act)) {
        case Act::Dance:
          // Movement passes through, so that the acts step sees it and ends the dance.
          return;
        case Act::Sit: {
          const bool chose_sit = input.emote == static_cast<std::uint8_t>(Act::Sit);
          if (chose_sit || stick_moves(input) || input.jump || input.dodge || input.crouch) {
            social.act = belongings::kNoAct;
            // A seat left at tick 100 gives `until` 130: ticks 100 to 129 are wiped and movement
            // returns at 130.
            social.rising = belongings::Rising{.until = now + kRisingTicks, .health = health.current};
            // The seat is already cleared, so a choice left standing could make the acts step sit
            // him down again.
            if (chose_sit) input.emote.reset();
            wipe_movement(input);
          }
          break;
        }
        case Act::Wave:
        case Act::Cheer:
        case Act::Point:
        case Act::Salute:
        case Act::Laugh:
        case Act::Bow:
          wipe_movement(input);
          return;
      }
    }
  }
  if (rising_holds) wipe_movement(input);
}

}  // namespace

void social_acts_system(ov_ecs::Res<SimClock> clock, ov_ecs::Res<resources::Inputs> inputs,
                        ov_ecs::ResMut<events::Events> events, ov_ecs::Res<ids::Ids> ids, ActingPlayers players,
                        ov_ecs::Local<ActScratch> scratch) {
  const std::uint64_t now = clock->ticks;
  auto& list = scratch->list;
  list.clear();
  for (const auto& [id, entity] : ids->map) {
    if (players.get(entity)) list.emplace_back(id, entity);
  }
  for (const auto& [id, entity] : list) {
    auto [player_id, body, health, combat, social, rider] = *players.get(entity);
    const std::uint32_t horse = horse_of(rider);
    const resources::PlayerInput* input = internal::input_of(*inputs, id);
    const std::uint8_t had = social.act;
    if (social.act != belongings::kNoAct) {
      if (act_runs_on(now, social, body, health, combat, horse, input)) {
        // Healing lifts the mark: seated at 100 and healed to 120, a fall to 110 ends the act.
        social.act_health = ov_base::max_num(social.act_health, health.current);
      } else {
        social.act = belongings::kNoAct;
      }
    }
    if (input == nullptr || !input->emote || *input->emote >= kActs.size()) continue;
    const std::uint8_t chosen = *input->emote;
    // Stopping costs no token and raises no event. An act that ended just above no longer matches,
    // so the same choice may start it anew.
    if (had != belongings::kNoAct && social.act == chosen) {
      social.act = belongings::kNoAct;
      continue;
    }
    // A refusal here or by the limiter leaves another running act going.
    if (!may_start(chosen, body, combat, horse, *input)) continue;
    const std::optional<double> tokens = tokens_after_start(social, now);
    if (!tokens) continue;
    start_act(*events, social, now, chosen, *tokens, id, body, health, horse);
  }
}

void hold_for_social_acts(ov_ecs::Res<SimClock> clock, ov_ecs::ResMut<resources::Inputs> inputs,
                          ActingPlayers players) {
  const std::uint64_t now = clock->ticks;
  for (auto [id, body, health, combat, social, rider] : players) {
    if (social.act == belongings::kNoAct && !social.rising) continue;
    resources::PlayerInput* input = internal::input_of(*inputs, id.value);
    // The rise is kept without an input record; its end is a fixed tick, so the wait does not
    // lengthen it.
    if (input == nullptr) continue;
    hold_player(now, social, body, health, combat, horse_of(rider) == 0, *input);
  }
}

}  // namespace ov_sim::systems::acts
