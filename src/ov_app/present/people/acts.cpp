/*
 * Chooses a person's act, gesture, dress code, held item and seated lift from plain numbers. No
 * state is kept here: the caller passes the current dress code and the last lift back in. The
 * choices feed one another: `dress_code` or a station gives a code, `holding` turns it into an
 * item, and the item held decides which act `choose_act` finds for a doing code.
 * `corrected_gesture` takes a gesture already chosen and may replace it.
 */
#include "ov_app/present/people/acts.hpp"

#include "ov_base/math.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace ov_app::people::acts {

namespace {

// These codes keep their own act while the person walks. `corrected_gesture` reads the same list
// to keep rain gestures off them.
bool played_moving(std::uint8_t doing) {
  return doing == 13 || doing == 14 || doing == 16 || doing == 33 || doing == 35 || doing == 36;
}

ActChoice doing_act(std::uint8_t doing, std::uint8_t held, bool in_bed) {
  // Plays `act` only with its item in hand: doing code 2 hammers while item 1 is held and
  // otherwise idles.
  const auto holds = [&](std::uint8_t item, std::uint8_t act, std::uint8_t otherwise) -> ActChoice {
    return {held == item ? act : otherwise, kNoGesture};
  };
  switch (doing) {
    case 1: case 31: return {kSit, kNoGesture};
    case 2: return holds(1, kHammer, kIdle);
    case 3: return holds(2, kScythe, kWeed);
    case 4: return holds(3, kSweep, kIdle);
    case 5: return {kIdle, kTalk};
    case 6: return holds(5, kDrink, kSit);
    case 7: return holds(6, kFiddle, kIdle);
    case 8: return {kMend, kNoGesture};
    case 9: return {held == 7 || held == 4 ? kGuard : kIdle, kNoGesture};
    case 10: return {kWeed, kNoGesture};
    case 13: return {kCower, kNoGesture};
    case 14: case 16: return {kIdle, kCarry};
    case 15: return {kSit, kTalk};
    case 17: return {24, kNoGesture};
    // The items that make a person cower here are the same three for which `dress_code` hands out
    // code 2; keep the two lists in step.
    case 18: return {held == 0 || held == 5 || held == 6 ? kCower : kThreaten, kNoGesture};
    case 19: return {in_bed ? kAbed : kSleep, kNoGesture};
    case 20: return {18, kNoGesture};
    case 21: return {19, kNoGesture};
    case 22: return {20, kNoGesture};
    case 23: return {22, kNoGesture};
    case 24: return {23, kNoGesture};
    case 25: return {21, kNoGesture};
    case 26: return {kMourn, kNoGesture};
    case 27: return holds(6, kTune, kIdle);
    case 30: return holds(11, kSticks, kIdle);
    case 32: return holds(9, kChop, kIdle);
    case 33: return {kIdle, kLead};
    case 36: return holds(4, kGuard, kIdle);
    case 39: return {25, kNoGesture};
    case 40: return {26, kNoGesture};
    case 41: return {27, kNoGesture};
    case 42: return {28, kNoGesture};
    case 43: return {29, kNoGesture};
    case 44: return {30, kNoGesture};
    case 45: return {kThrow, kNoGesture};
    // Codes without a case idle. Ground work, code 37, lands here only if `choose_act` has not
    // already picked its act for a standing person.
    default: return {kIdle, kNoGesture};
  }
}

}  // namespace

std::optional<StationAct> station_act(std::string_view word) {
  // Code 6 makes `holding` give item 9, the one doing code 32 also needs for the same act.
  if (word == "hew") return StationAct{kChop, 6};
  if (word == "saw") return StationAct{kSaw, 10};
  if (word == "scrape") return StationAct{kScrape, 11};
  if (word == "hammer") return StationAct{kHammer, std::nullopt};
  if (word == "mend") return StationAct{kMend, std::nullopt};
  if (word == "throw") return StationAct{kThrow, std::nullopt};
  return std::nullopt;
}

std::uint8_t dress_code(std::uint8_t doing, bool standing, bool settled, std::uint8_t held, std::uint8_t current,
                        double moved) {
  // These doing codes settle the dress code whatever the current one is. Only code 7 looks at
  // `standing`: 3 puts item 6 in the hand, 4 holds nothing and sets a carry option.
  switch (doing) {
    case 7: return standing ? 3 : 4;
    case 27: return 3;
    case 30: return 9;
    case 32: return 6;
    case 34: return 5;
    case 35: return 7;
    case 36: return 8;
    case 6: return 1;
    default: break;
  }
  if (doing == 18 && settled && (held == 0 || held == 5 || held == 6)) return 2;
  // A cup once given is kept for a while: standing, until doing code 0 or 5; walking, for less
  // than 3 m from the last stand, so 2.9 keeps it and 3.0 does not.
  if (current == 1) {
    if (standing && doing != 0 && doing != 5) return 1;
    if (!standing && moved < 3.0) return 1;
  }
  return 0;
}

Holding holding(std::uint8_t code, std::uint8_t class_item, std::uint8_t sex) {
  switch (code) {
    case 1: return {5, {}, {}, {}};
    // Sex 0 gives item 1 and sex 1 gives item 3.
    case 2: return {static_cast<std::uint8_t>(2 * sex + 1), {}, {}, {}};
    case 3: return {6, 1, {}, {}};
    case 4: return {0, 2, {}, {}};
    // The side option is 0 here, a set value, unlike the empty options that leave the dress's own
    // in place.
    case 5: return {0, {}, 1, 0};
    case 6: return {9, {}, {}, {}};
    case 7: return {10, {}, {}, {}};
    case 8: return {4, {}, {}, {}};
    case 9: return {11, {}, {}, {}};
    case 10: return {12, {}, {}, {}};
    case 11: return {13, {}, {}, {}};
    default: return {class_item, {}, {}, {}};
  }
}

ActChoice choose_act(std::uint8_t doing, bool standing, bool climbing, std::optional<std::uint8_t> station,
                     std::uint8_t held, bool in_bed, std::int32_t seed) {
  // The order is the priority: climbing beats a station, and a station beats the doing code even
  // when the person is not standing.
  if (climbing) return {kClimb, kNoGesture};
  if (station) return {*station, kNoGesture};
  if (standing && doing == kGroundWork) {
    // Unsigned, so a negative seed cannot give a negative remainder: a signed -512 would lead to
    // act 34, which is `kClimb`, while here it gives 36.
    const auto s = static_cast<std::uint32_t>(seed);
    return {static_cast<std::uint8_t>(kGroundOut + (s / 512) % 3), kNoGesture};
  }
  if (standing || played_moving(doing)) return doing_act(doing, held, in_bed);
  return {kIdle, kNoGesture};
}

std::string_view shop_activity(std::string_view trade) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kShops{{
      {"inn", "keep:inn"},           {"shop", "keep:general"},       {"chandlery", "keep:general"},
      {"general store", "keep:general"}, {"mill", "keep:mill"},      {"healer", "keep:herbs"},
      {"herbalist", "keep:herbs"},   {"apothecary", "keep:herbs"},   {"smithy", "keep:smith"},
      {"potter", "keep:pots"},       {"weaver", "keep:cloth"},       {"grocer", "keep:produce"},
      {"bakery", "keep:bread"},      {"bakehouse", "keep:bread"},    {"tannery", "keep:leather"},
      {"armourer", "keep:arms"},     {"weaponsmith", "keep:arms"},
  }};
  // The match is exact, including case. The result views a string literal, so it stays valid after
  // the call.
  for (const auto& [name, activity] : kShops) {
    if (name == trade) return activity;
  }
  return "idle";
}

std::uint8_t corrected_gesture(std::uint8_t gesture, std::uint8_t doing, std::uint8_t role, double speed, bool settled,
                               float rain, std::int32_t seed, double clock, double talk_phase) {
  const bool guard = role == 9 || role == 10;
  const double pace = std::abs(speed);
  // Fleeing replaces whatever gesture came in, whereas rain only fills an empty one.
  if (!guard && pace >= 3.7 && doing != 11) {
    gesture = kFlee;
  } else if (pace != 0.0 && !settled && (doing > 36 || !played_moving(doing)) && gesture == kNoGesture && !guard &&
             (rain >= 0.45f || (rain >= 0.15f && pace > 1.8))) {
    // Reached at any walking pace from rain 0.45, but from 0.15 only above 1.8. Seeds divisible by
    // 3 raise a hand and the others hunch, so a person keeps the same habit.
    gesture = static_cast<std::uint32_t>(seed) % 3 == 0 ? kRainHand : kRainHunch;
  }
  // Comes last, so it overrides the results above. The sine repeats every 20.3 units of `clock`
  // and exceeds 0.35 for about 7.8 of them; `talk_phase` shifts when that falls.
  if (doing == 6 && ov_base::sin((clock + talk_phase) * 0.31) > 0.35) gesture = kTalk;
  return gesture;
}

float lift_step(float lift, std::uint8_t doing, bool standing, float height, float dt) {
  const float target = doing == 31 && standing ? 0.95f - 0.46f * height / 1.72f : 0.0f;
  // The cap at 1 stops a long frame from overshooting: from 0.25 s on, the lift lands on its
  // target. At 1/60 s a frame closes 1/15 of the gap.
  return lift + (target - lift) * std::min(4.0f * dt, 1.0f);
}

std::optional<std::uint8_t> reaction_gesture(std::uint8_t kind) {
  switch (kind) {
    case 0: return kWave;
    case 1: return kNod;
    case 2: return kFlinch;
    case 4: return kShout;
    default: return std::nullopt;
  }
}

}  // namespace ov_app::people::acts
