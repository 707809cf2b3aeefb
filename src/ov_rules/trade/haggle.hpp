// This file defines haggling: the player and a trader bargain over a discount on a purchase, one button
// at a time, and the trader answers every step with a line. Discounts are fractions of the price (0.15 is
// 15 %). The shop system opens a haggle (first offer, limit and patience, then the opening line) and
// calls `haggle_step` for each button pressed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ov_rules::trade::haggle {

// What the trader's current line answers.
enum class HaggleSituation : std::uint8_t {
  Opening = 0,
  Counter = 1,
  Insulted = 2,
  Granted = 3,
  LastWord = 4,
  Enough = 5,
  Deal = 6,
  NoDeal = 7,
  NoHaggling = 8,
};
inline constexpr std::size_t kHaggleSituationCount = 9;

// A button of the haggling screen.
enum class HaggleAction : std::uint8_t {
  None = 0,
  AskLittleMore = 1,
  AskMuchMore = 2,
  Accept = 3,
  WalkAway = 4,
};

// Where a haggle stands.
enum class HaggleStage : std::uint8_t {
  Open = 0,
  LastWordGiven = 1,
  Agreed = 2,
  Ended = 3,  // without a deal
};

// One open haggle.
struct HaggleState {
  std::string line;           // the trader's current line
  double offer = 0.0;         // the discount the trader offers now
  double asked = 0.0;         // the discount the player asked for last
  double off = 0.0;           // the agreed discount once the haggle is over (0 when none)
  double limit = 0.0;         // the largest discount the trader would grant
  std::uint32_t asks = 0;     // asks the trader has countered
  std::int32_t patience = 0;  // what is left of the trader's patience
  HaggleStage stage = HaggleStage::Open;
  HaggleSituation situation = HaggleSituation::Opening;
};

// The trader's lines for a situation, with placeholders "{offer}", "{asked}" and "{off}".
std::span<const std::string_view> haggle_lines(HaggleSituation situation);

// A fraction rounded to a whole percentage, half up, and given back as a fraction (0.145 → 0.15).
double whole_percent_round(double value);

// The discount an ask asks for when the trader offers `offer`: 0.04 more for a little, 0.1 more for much
// (`much`), at most 0.3, to whole hundredths half up. The haggling screen shows both before the player asks.
double asked_discount(double offer, bool much);

// Sets the state's situation and its line: line number floor(n × x) mod n of the situation's n lines,
// with the first "{offer}", "{asked}" and "{off}" written as whole percentages ("15%").
void haggle_line(HaggleState& state, HaggleSituation situation, double x);

// Advances the haggle by the player's action and sets the trader's answer, drawn with x. Nothing happens
// once the haggle is agreed or ended, or for `None`.
void haggle_step(HaggleState& state, HaggleAction action, double x);

}  // namespace ov_rules::trade::haggle
