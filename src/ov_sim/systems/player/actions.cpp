/*
 * Advances each player's combat state by one tick: timed phases end, the held slot changes, and
 * input starts, charges, queues or drops swings, shots, spells, dodges and the guard. The system
 * gathers one player's components into `PlayerRefs` and runs a short-lived `Turn` on them, whose
 * `act` goes through fixed stages and returns at the first that settles the tick. What lasts
 * between ticks is in `Combat`, above all its state, timer and duration. Phase ends come before
 * slots and attacks, so a press acts on the state a phase end has just left.
 */
#include "ov_sim/systems/player/actions.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/progress.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/systems/acts/internal/tick.hpp"
#include "ov_sim/systems/player/jump.hpp"
#include "ov_sim/tick.hpp"

#include <cmath>

namespace ov_sim::systems::player {

namespace {

using fighting::Combat;
using resources::PlayerInput;

// The combo step of the charged swing, the last one there is.
constexpr std::uint8_t kChargedCombo = 3;
// A release this soon after the charge began is a tap: the swing strikes as the combo step it was.
constexpr double kTapTime = 0.1;
// A phase ends when its timer is this close to its duration, so that sums of 1/30 end on the tick they should.
constexpr double kPhaseSlack = 1e-9;

bool in_state(const Combat& c, ActState s) { return c.state == code(s); }

// A duration of 0 makes the state open-ended: `end_phase` passes over it and it lasts until some
// act leaves it. The timer restarts at 0, so time past the end of the previous phase is dropped.
void enter(Combat& c, ActState s, double duration) {
  c.state = code(s);
  c.state_time = 0.0;
  c.state_duration = duration;
}

void to_idle(Combat& c) { enter(c, ActState::Idle, 0.0); }

// Idle with the swing forgotten.
void end_swing(Combat& c) {
  to_idle(c);
  c.combo = 0;
  c.charge = 0.0;
}

// The swing's own bookkeeping, cleared whenever a swing starts: the bodies struck and the impact check. The
// count of shots goes on: it numbers every projectile the knight has launched.
void clear_swing_marks(Combat& c) {
  c.marks.clear();
  c.aux_flag = 0;
}

// One player's acts for the tick.
class Turn {
 public:
  Turn(ActionContext& context, PlayerRefs& p, const PlayerInput* input, bool mounted)
      : c_(context), p_(p), in_(input), mounted_(mounted), t_(*context.fight.tuning) {}

  // `act` returns from many places, so what it gathered is settled here whichever branch ended the
  // tick. A `wind_` with caster 0 holds no heal to apply.
  void run() {
    act();
    if (c_.nature_xp > 0.0) award_nature_experience(c_.fight, p_.entity, c_.nature_xp);
    if (wind_.caster != 0) apply_healing_wind(c_, wind_);
  }

 private:
  ActionContext& c_;
  PlayerRefs& p_;
  // Null when the player gave no input this tick. A held draw or charge is then released as if
  // attack had been let go, and no new act starts, so code must test it before reading a field.
  const PlayerInput* in_;
  // True both on a horse and aboard, while `p_.riding` is true on a horse only. A knight aboard
  // can therefore still charge a heavy swing, but cannot guard, crouch or dodge.
  const bool mounted_;
  const Tuning& t_;
  bool busy_ = false;
  bool block_start_ = false;
  HealingWindArea wind_{};

  Combat& combat() { return p_.combat; }
  events::Events& events() { return *c_.fight.events; }

  // Everything up to the experience and the area heal; each return is a branch that is done for the tick.
  void act() {
    Combat& cb = combat();
    // A replica's player holds the combo step as the server sent it; a step past the charged one has no swing
    // times, so it counts as the first.
    if (cb.combo > kChargedCombo) cb.combo = 0;
    // Time is added before phase ends are checked, so a phase entered in this tick ends the tick
    // at 0 and reaches 1/30 s in the next one.
    cb.state_time += kTickSeconds;
    cb.dodge_wait = ov_base::max_num(cb.dodge_wait - kTickSeconds, 0.0);
    // From `kCombatDown` up only the two timers above move. Returning here also keeps these states
    // away from `end_phase`, which is fatal for a timed state it has no case for.
    if (cb.state >= fighting::kCombatDown) {
      cb.crouching = false;
      return;
    }
    end_phase();
    follow_switch();
    if (p_.climber.climb.has_value()) {
      cb.drawing = cb.crouching = cb.blocking = cb.queued = false;
      cb.aux_time = 0.0;
      return;
    }
    if (!crouch_and_water()) return;
    block_start_ = in_ != nullptr && cb.weapon == fighting::kWeaponSword && !mounted_ && !cb.sheathed && in_->block;
    // The guard cuts the recovery short. `jump_and_block` raises the shield only in the idle
    // state, so going idle here lets it rise in this same tick.
    if (block_start_ && in_state(cb, ActState::Recover)) {
      cb.queued = false;
      end_swing(cb);
    }
    if (in_state(cb, ActState::Thrown)) {
      cb.blocking = false;
      return;
    }
    choose_slot();
    if (cb.sheathed) {
      put_away();
      return;
    }
    drawn_acts();
  }

  // The end of a timed phase.
  void end_phase() {
    Combat& cb = combat();
    if (!(cb.state_duration > 0.0 && cb.state_time >= cb.state_duration - kPhaseSlack)) return;
    switch (static_cast<ActState>(cb.state)) {
      case ActState::WindUp:
        // Attack still held when the wind-up ends turns the swing into a charge, and
        // `SwingStarted` waits for the release. On horseback the hold is ignored and the plain
        // strike follows.
        if (in_ != nullptr && in_->attack && !p_.riding) {
          enter(cb, ActState::Charge, 0.0);
          events::send(events(), ChargeStarted{p_.id});
        } else {
          enter(cb, ActState::Strike, tune::swing_times(t_, cb.combo).strike);
          events::send(events(), SwingStarted{std::nullopt, p_.id, cb.combo});
        }
        return;
      case ActState::Strike:
        enter(cb, ActState::Recover, tune::swing_times(t_, cb.combo).recover);
        return;
      case ActState::Recover:
        // The steps run 0, 1, 2 and back to 0, as (2 + 1) % 3 is 0. Step 3, the heavy swing, ends
        // the combo even with a press queued. The marks are cleared so that bodies struck by one
        // step do not carry over to the next.
        if (cb.queued && cb.combo != 3) {
          cb.combo = static_cast<std::uint8_t>((cb.combo + 1) % 3);
          cb.queued = false;
          clear_swing_marks(cb);
          enter(cb, ActState::WindUp, tune::swing_times(t_, cb.combo).wind_up);
        } else {
          end_swing(cb);
        }
        return;
      case ActState::Switch:
        // `follow_switch` sets these halfway through, but it runs after this. A switch that ended
        // on its first tick would be idle by then and lose the chosen slot if it were not set
        // here.
        cb.weapon = cb.next_weapon;
        cb.sheathed = cb.next_sheathed;
        to_idle(cb);
        if (!cb.sheathed && cb.queued) {
          // An attack pressed for the draw acts as soon as the weapon is in hand.
          cb.queued = false;
          // The kept press does nothing for a bow, whose draw needs a fresh press in `bow_acts`.
          if (cb.weapon == fighting::kWeaponSword) {
            start_combo();
          } else if (cb.weapon >= fighting::kWeaponFirstPage) {
            cast_spell(t_, events(), p_);
          }
        }
        return;
      case ActState::Cast:
        // A spell still held when its cast time ends starts to charge: the same state with
        // duration 0, which is how `drawn_acts` tells it from a timed cast. Otherwise it is
        // released with a charge of 0.
        if (in_ != nullptr && in_->attack && held_spell(cb, p_.gear)) {
          enter(cb, ActState::Cast, 0.0);
          cb.charge = 0.0;
          events::send(events(), ChargeStarted{p_.id});
        } else {
          wind_ = release_spell(c_, p_, in_, 0.0);
        }
        return;
      case ActState::Staggered:
      case ActState::Dodge:
      case ActState::Thrown:
        to_idle(cb);
        return;
      case ActState::Idle:
      case ActState::BowDraw:
      case ActState::Charge:
        // Open-ended states; a duration left on them ends nothing.
        return;
    }
    ov_base::fatal("combat state {} has no phase end", cb.state);
  }

  // Halfway through a switch the new slot is in hand; outside a switch nothing is on its way.
  void follow_switch() {
    Combat& cb = combat();
    if (in_state(cb, ActState::Switch)) {
      if (cb.state_time >= cb.state_duration * 0.5) {
        cb.weapon = cb.next_weapon;
        cb.sheathed = cb.next_sheathed;
      }
    } else {
      cb.next_weapon = cb.weapon;
      cb.next_sheathed = cb.sheathed;
    }
  }

  // Crouching, and water, which drops a bow draw or a cast and ends the tick's acts. False when done.
  bool crouch_and_water() {
    Combat& cb = combat();
    const bool in_water = p_.footing.swimming;
    if (in_ != nullptr && !mounted_ && in_->crouch) {
      cb.crouching = false;
      if (in_water) return water_cancel();
      cb.crouching = !in_state(cb, ActState::Thrown) && p_.body.on_ground != 0;
      busy_ = false;
      return true;
    }
    cb.crouching = false;
    if (in_water) return water_cancel();
    busy_ = mounted_;
    return true;
  }

  // Only a draw or a cast falls back to idle, with no shot or spell. A swing, dodge or switch
  // keeps its state and still runs out in the water, because `end_phase` comes before this. False
  // tells `act` to stop.
  bool water_cancel() {
    Combat& cb = combat();
    if (in_state(cb, ActState::BowDraw) || in_state(cb, ActState::Cast)) to_idle(cb);
    cb.drawing = cb.queued = cb.blocking = false;
    cb.aux_time = 0.0;
    return false;
  }

  bool kind_allowed(std::uint8_t slot) const {
    const WorldOptions& o = *c_.fight.options;
    if (slot == fighting::kWeaponSword) return o.sword;
    if (slot == fighting::kWeaponBow) return o.bow;
    return o.magic;
  }

  void toggle_sheath() {
    Combat& cb = combat();
    cb.next_weapon = cb.weapon;
    cb.next_sheathed = !cb.sheathed;
    cb.queued = cb.blocking = false;
    enter(cb, ActState::Switch, tune::draw_time(t_));
  }

  void switch_to(std::uint8_t slot) {
    Combat& cb = combat();
    cb.next_weapon = slot;
    cb.next_sheathed = false;
    cb.queued = cb.blocking = false;
    enter(cb, ActState::Switch, cb.sheathed ? tune::draw_time(t_) : tune::slot_switch_time(t_));
  }

  // The slot choice, drawing and sheathing.
  void choose_slot() {
    Combat& cb = combat();
    std::uint8_t target = cb.weapon;
    if (in_ != nullptr && in_->weapon) {
      const std::uint8_t s = *in_->weapon;
      // A choice the world options forbid, one that is not ready, or the sword while mounted
      // leaves `target` at the held slot.
      if (kind_allowed(s) && ov_rules::items::selection_ready(p_.gear.book_places, s) &&
          !(s == fighting::kWeaponSword && mounted_)) {
        target = s;
      }
    }
    const bool sheathe = in_ != nullptr && in_->sheathe;
    const bool idle = in_state(cb, ActState::Idle) && !block_start_;
    // For an idle knight with a sheathed weapon, true means that no switch was asked for, which
    // lets the last test below draw the weapon for an attack or a block.
    bool as_busy = !idle;
    if (idle) {
      if (target == fighting::kWeaponSword && mounted_) {
        if (sheathe) {
          toggle_sheath();
        } else {
          as_busy = true;
        }
      } else if (target != cb.weapon) {
        switch_to(target);
      } else if (!cb.sheathed) {
        if (sheathe) toggle_sheath();
      } else if (in_ != nullptr && in_->weapon_chosen) {
        switch_to(cb.weapon);
      } else if (sheathe) {
        toggle_sheath();
      } else {
        as_busy = true;
      }
    }
    if (as_busy && cb.sheathed && !(cb.weapon == fighting::kWeaponSword && mounted_) && in_ != nullptr &&
        in_state(cb, ActState::Idle) && (in_->attack_pressed || in_->attack || in_->block)) {
      cb.next_weapon = cb.weapon;
      cb.next_sheathed = false;
      // Only a fresh press is kept and acted on when the draw ends; a held attack or a block just
      // brings the weapon to hand.
      cb.queued = in_->attack_pressed;
      cb.blocking = false;
      enter(cb, ActState::Switch, tune::draw_time(t_));
    }
  }

  // Sheathed (or sheathing): no guard, no aim; a dodge and a jump are all there is.
  void put_away() {
    Combat& cb = combat();
    cb.drawing = cb.blocking = false;
    cb.aux_time = 0.0;
    if (in_ != nullptr) try_dodge();
    jump();
  }

  void drawn_acts() {
    Combat& cb = combat();
    if (in_state(cb, ActState::Switch)) {
      if (cb.next_sheathed) {
        put_away();
        return;
      }
      jump();
      cb.blocking = false;
      cb.aux_time = 0.0;
      return;
    }
    if (in_state(cb, ActState::Charge) && !heavy_charge()) return;
    // A duration of 0 marks a cast being charged; a timed one is left to `end_phase`. The charge
    // grows with the time held and stops at 1.
    if (in_state(cb, ActState::Cast) && cb.state_duration == 0.0 && held_spell(cb, p_.gear)) {
      const double charge = ov_base::min_num(cb.state_time / tune::spell_charge_time(t_), 1.0);
      if (in_ == nullptr) {
        wind_ = release_spell(c_, p_, in_, charge);
        cb.drawing = false;
        jump_and_block();
        return;
      }
      if (!in_->attack) {
        wind_ = release_spell(c_, p_, in_, charge);
      } else {
        note_charge(charge);
      }
    }
    if (cb.weapon == fighting::kWeaponBow) {
      bow_acts();
    } else {
      hand_acts();
    }
    jump_and_block();
  }

  // A heavy swing charging. True when the tick goes on to the slot acts (the charge was dropped).
  bool heavy_charge() {
    Combat& cb = combat();
    const double charge = ov_base::min_num(cb.state_time / tune::heavy_charge_time(t_), 1.0);
    // The release is tested first, so letting go on the same tick as a block or dodge still
    // strikes.
    if (in_ == nullptr || !in_->attack) {
      release_heavy();
      return false;
    }
    // A block or dodge gives up the swing. Now idle, the knight goes on to `hand_acts` and
    // `jump_and_block`, so the dodge or the shield can come in this same tick.
    if (in_->block || in_->dodge) {
      end_swing(cb);
      return true;
    }
    note_charge(charge);
    cb.blocking = false;
    jump();
    return false;
  }

  void note_charge(double charge) {
    Combat& cb = combat();
    // The stored charge is compared before it is overwritten, so the event is sent on the step
    // from below 1 to 1 and not again while the hold goes on.
    if (charge >= 1.0 && cb.charge < 1.0) events::send(events(), ChargeFull{p_.id});
    cb.charge = charge;
  }

  void release_heavy() {
    Combat& cb = combat();
    if (cb.state_time < kTapTime) {
      // A tap strikes as the combo step it was; its timer runs on from the charge's.
      cb.state = code(ActState::Strike);
      cb.state_duration = tune::swing_times(t_, cb.combo).strike;
      events::send(events(), SwingStarted{std::nullopt, p_.id, cb.combo});
      return;
    }
    cb.combo = 3;
    cb.queued = false;
    clear_swing_marks(cb);
    enter(cb, ActState::Strike, tune::heavy_strike_time(t_));
    // `charge` was last set while attack was still held, so the tick of the release adds nothing
    // to the value sent.
    events::send(events(), SwingStarted{cb.charge, p_.id, 3});
  }

  void start_combo() {
    Combat& cb = combat();
    cb.combo = 0;
    cb.queued = false;
    clear_swing_marks(cb);
    enter(cb, ActState::WindUp, tune::swing_times(t_, 0).wind_up);
  }

  void bow_acts() {
    Combat& cb = combat();
    if (in_ == nullptr) {
      cb.drawing = false;
      if (in_state(cb, ActState::BowDraw)) shoot();
      return;
    }
    cb.drawing = in_->block;
    // The dodge comes before the release, so it drops the draw without a shot even when attack is
    // let go on the same tick.
    if (try_dodge()) return;
    if (in_state(cb, ActState::Idle) && in_->attack_pressed) {
      enter(cb, ActState::BowDraw, 0.0);
    } else if (in_state(cb, ActState::BowDraw) && !in_->attack) {
      shoot();
    }
  }

  void hand_acts() {
    Combat& cb = combat();
    cb.drawing = false;
    // The order of these tests matters: `try_dodge` reads the input without a null check, and a
    // dodge made here uses up the attack press.
    if (in_ == nullptr || try_dodge() || !in_->attack_pressed) return;
    if (cb.weapon == fighting::kWeaponSword) {
      if (in_state(cb, ActState::WindUp) || in_state(cb, ActState::Strike) || in_state(cb, ActState::Recover)) {
        cb.queued = true;
      } else if (in_state(cb, ActState::Idle)) {
        start_combo();
      }
    } else if (cb.weapon >= fighting::kWeaponFirstPage && in_state(cb, ActState::Idle)) {
      cast_spell(t_, events(), p_);
    }
  }

  bool try_dodge() {
    Combat& cb = combat();
    const ActState s = static_cast<ActState>(cb.state);
    // A swing can be dodged out of only while it recovers; wind-up and strike have to run out.
    // From a bow draw or a cast the dodge abandons the shot or spell.
    const bool may = s == ActState::Idle || s == ActState::Recover || s == ActState::BowDraw || s == ActState::Cast;
    if (!in_->dodge || busy_ || p_.body.on_ground == 0 || cb.dodge_wait > 0.0 || !may) return false;
    double mx = in_->move_x;
    double my = in_->move_y;
    // A stick at rest steps straight back.
    if (std::hypot(mx, my) < 0.01) my = -1.0;
    // The length is at least 0.01, or at least 1 after the line above, so the divisions never meet
    // 0.
    const double length = std::hypot(mx, my);
    mx /= length;
    my /= length;
    const double s_h = ov_base::sin(p_.body.heading);
    const double c_h = ov_base::cos(p_.body.heading);
    // Turns the stick from the knight's frame to the world's. At heading 0, forward (0, 1) gives x
    // 0 and z -1, and right (1, 0) gives x 1 and z 0.
    cb.dodge_x = c_h * mx - s_h * my;
    cb.dodge_z = -s_h * mx - c_h * my;
    cb.dodge_wait = t_.dodge_time + t_.dodge_cooldown;
    cb.queued = cb.blocking = false;
    enter(cb, ActState::Dodge, t_.dodge_time);
    events::send(events(), horse::Dodged{static_cast<std::int32_t>(p_.id)});
    return true;
  }

  void shoot() {
    Combat& cb = combat();
    const double yaw0 = in_ != nullptr ? in_->yaw : p_.body.heading;
    double yaw = p_.riding ? mounted_aim(t_, yaw0, p_.horse_heading) : yaw0;
    double pitch = ov_base::clamp(in_ != nullptr ? in_->pitch : p_.look.pitch, -1.45, 1.45);
    // The factors of gear and progress multiply, and a smaller `k` is a faster draw: with `k` 0.8,
    // holding for 0.4 of the base draw time gives a draw of 0.5.
    const double k =
        ov_rules::items::gear_bonuses(p_.gear.worn).draw_time *
        ov_rules::progress::combat_stats(*c_.fight.curve, p_.gear.experience, combat::tune::base_health(t_),
                                         combat::tune::base_mana(t_))
            .draw_time;
    const double time = cb.state_time;
    const double draw = ov_base::min_num(time / k / tune::bow_draw_time(t_), 1.0);
    const double frac = ov_base::max_num(tune::bow_min_draw(t_), draw);
    if (time > t_.sway_start) {
      // The sway grows from nothing at `sway_start` to the full angle at `sway_full`, turned from
      // degrees to radians. Crouching and aiming each scale it, so both together scale it twice.
      double a = ov_base::min_num((time - t_.sway_start) / (t_.sway_full - t_.sway_start), 1.0) * t_.sway_angle *
                 ov_base::kPi / 180.0;
      if (cb.crouching) a *= tune::steady_factor(t_);
      if (cb.drawing) a *= tune::steady_factor(t_);
      // The id shifts the waves, so knights drawing in step sway differently, yet the same id and
      // hold time give the same sway.
      const double n = static_cast<double>(p_.id);
      yaw += ov_base::sin(1.9 * time + n) * a;
      pitch += ov_base::sin(2.1 * n + 1.3 * time) * a * 0.7;
    }
    launch_projectile(c_, p_, fighting::ProjectileKind::Arrow, frac,
                      t_.arrow_speed_min + (t_.arrow_speed_max - t_.arrow_speed_min) * frac,
                      tune::arrow_lifetime(t_), yaw, pitch);
    enter(cb, ActState::Recover, tune::bow_recover_time(t_));
  }

  void jump() {
    const climb::ClimbContext climb{**c_.fight.ground, c_.open_doors, c_.edges, t_, events(), c_.solids, c_.segments};
    climb::PlayerRefs refs{p_.id, p_.body, p_.look, p_.combat, p_.climber, p_.footing};
    jump_or_climb(climb, refs, in_, busy_);
  }

  void jump_and_block() {
    jump();
    Combat& cb = combat();
    if (block_start_ && in_state(cb, ActState::Idle)) {
      // `blocking` still tells whether the shield was already up: a guard just raised starts at 0
      // and one kept up gains a tick. Setting the flag first would start a new guard at 1/30 s.
      cb.aux_time = cb.blocking ? cb.aux_time + kTickSeconds : 0.0;
      cb.blocking = true;
    } else {
      cb.blocking = false;
      cb.aux_time = 0.0;
    }
  }
};

}  // namespace

void player_actions_system(combat::FightParam fight, ov_ecs::Res<resources::Inputs> inputs,
                           ov_ecs::ResMut<fighting::Projectiles> projectiles,
                           ov_ecs::Res<ground::OpenDoors> open_doors,
                           ov_ecs::Res<climb::edges::ClimbEdges> edges, ActorsQuery actors, HorseBodies horses,
                           ov_ecs::Local<ActionScratch> scratch) {
  ActionScratch& s = *scratch;
  s.order.clear();
  for (const auto& pair : fight.ids.read().map) s.order.push_back(pair);
  ActionContext context{fight, *projectiles, *open_doors, *edges, s.solids, s.segments, s.order};
  for (const auto& [id, entity] : s.order) {
    const auto player = fight.players.get(entity);
    const auto actor = actors.get(entity);
    if (!player || !actor) continue;
    const riding::Rider* rider = std::get<3>(*actor);
    bool riding = false;
    double horse_heading = 0.0;
    // A horse id that no longer leads to a horse's body does not count as riding.
    if (rider != nullptr && rider->horse != 0) {
      if (const auto horse = combat::entity_of(fight, rider->horse)) {
        if (const auto body = horses.get(*horse)) {
          riding = true;
          horse_heading = std::get<0>(*body).heading;
        }
      }
    }
    const auto aboard_row = fight.aboard.get(entity);
    const bool aboard = aboard_row && std::get<0>(*aboard_row).aboard != 0;
    const auto wounds = fight.wounds.get(entity);
    PlayerRefs refs{.id = id,
                    .entity = entity,
                    .body = std::get<1>(*player),
                    .health = std::get<2>(*player),
                    .combat = std::get<3>(*player),
                    .vitals = std::get<4>(*player),
                    .gear = std::get<5>(*player),
                    .climber = std::get<1>(*actor),
                    .look = std::get<2>(*actor),
                    .wounds = wounds ? &std::get<0>(*wounds) : nullptr,
                    .footing = std::get<0>(*actor),
                    .riding = riding,
                    .horse_heading = horse_heading,
                    .aboard = aboard};
    // The context is shared by all the players of the tick, so experience earned by the one before
    // must not reach this one.
    context.nature_xp = 0.0;
    Turn(context, refs, acts::internal::input_of(*inputs, id), riding || aboard).run();
    Combat& combat = refs.combat;
    combat.exploration_seen = combat.exploration;
    combat.weapon_seen = combat.weapon;
  }
}

}  // namespace ov_sim::systems::player
