#include "ov_rules/trade/haggle.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"

#include <fmt/format.h>

#include <cmath>

namespace ov_rules::trade::haggle {
namespace {

constexpr std::string_view kOpening[] = {
    "Well. I could knock off {offer}, for you.",
    "Prices are fair as they stand. {offer} off, and that is kind.",
    "Hm. {offer} off, say?",
    "I'll go {offer} off. Don't tell my neighbours.",
};
constexpr std::string_view kCounter[] = {
    "{asked}? No. {offer}, then.",
    "Not {asked}. I can do {offer}.",
    "{asked} would beggar me. {offer}.",
    "Meet me halfway: {offer}.",
};
constexpr std::string_view kInsulted[] = {
    "{asked}! Are you robbing me? {offer}, and mind your tongue.",
    "Now you insult me. {offer}.",
    "You've a nerve. {offer}, no more.",
};
constexpr std::string_view kGranted[] = {
    "{asked}... Fine. Done.",
    "Done, {asked} off. You drive a hard bargain.",
    "{asked}. Ach, it's yours.",
};
constexpr std::string_view kLastWord[] = {
    "{offer}, and that is my last word.",
    "{offer}. I'll not say it twice.",
    "No further. {offer}, or the price as it was.",
};
constexpr std::string_view kEnough[] = {
    "Then we are done haggling. The price is the price.",
    "Enough. You'll pay what's asked, today.",
    "That's it. No bargain for you today.",
};
constexpr std::string_view kDeal[] = {
    "Done. {off} off for you today.",
    "A bargain, then: {off} off.",
    "Shake on it. {off} off.",
};
constexpr std::string_view kNoDeal[] = {
    "Suit yourself.",
    "As you like. The price stands.",
    "Another time, then.",
};
constexpr std::string_view kNoHaggling[] = {
    "I don't bargain with the likes of you.",
    "The price is the price. For you, it is.",
    "No haggling. Pay or go.",
};

constexpr std::array<std::span<const std::string_view>, kHaggleSituationCount> kLines = {
    kOpening, kCounter, kInsulted, kGranted, kLastWord, kEnough, kDeal, kNoDeal, kNoHaggling,
};

// Replaces the first `placeholder` in `text` with the fraction as a whole percentage.
void fill_percent(std::string& text, std::string_view placeholder, double fraction) {
  const std::size_t at = text.find(placeholder);
  if (at == std::string::npos) return;
  text.replace(at, placeholder.size(), fmt::format("{}%", ov_base::whole_percent(fraction)));
}

}  // namespace

std::span<const std::string_view> haggle_lines(HaggleSituation situation) {
  const auto index = static_cast<std::size_t>(situation);
  if (index >= kLines.size()) ov_base::fatal("haggle situation {} past the {} situations", index, kLines.size());
  return kLines[index];
}

double whole_percent_round(double value) { return ov_base::round_half_up(100.0 * value) / 100.0; }

double asked_discount(double offer, bool much) {
  const double step = much ? 0.1 : 0.04;
  return whole_percent_round(ov_base::min_num(offer + step, 0.3));
}

void haggle_line(HaggleState& state, HaggleSituation situation, double x) {
  const auto lines = haggle_lines(situation);
  const auto n = static_cast<std::int64_t>(lines.size());
  const std::int64_t pick = ov_base::saturating_cast<std::int64_t>(std::floor(static_cast<double>(n) * x));
  std::string line(lines[static_cast<std::size_t>(((pick % n) + n) % n)]);
  fill_percent(line, "{offer}", state.offer);
  fill_percent(line, "{asked}", state.asked);
  fill_percent(line, "{off}", state.off);
  state.situation = situation;
  state.line = std::move(line);
}

void haggle_step(HaggleState& state, HaggleAction action, double x) {
  if (state.stage == HaggleStage::Agreed || state.stage == HaggleStage::Ended) return;
  switch (action) {
    case HaggleAction::Accept:
      state.stage = HaggleStage::Agreed;
      state.off = state.offer;
      haggle_line(state, state.offer > 0.0 ? HaggleSituation::Deal : HaggleSituation::NoDeal, x);
      return;
    case HaggleAction::WalkAway:
      state.stage = HaggleStage::Ended;
      state.off = 0.0;
      haggle_line(state, HaggleSituation::NoDeal, x);
      return;
    case HaggleAction::AskLittleMore:
    case HaggleAction::AskMuchMore:
      break;
    default:
      return;
  }
  const bool much = action == HaggleAction::AskMuchMore;
  state.asked = asked_discount(state.offer, much);
  HaggleSituation situation;
  if (state.stage == HaggleStage::LastWordGiven) {
    state.stage = HaggleStage::Ended;
    state.off = 0.0;
    situation = HaggleSituation::Enough;
  } else if (state.asked <= state.limit + 0.000000001) {
    state.stage = HaggleStage::Agreed;
    state.offer = state.asked;
    state.off = state.asked;
    situation = HaggleSituation::Granted;
  } else {
    const std::uint32_t countered = state.asks;
    state.asks += 1;
    const bool greedy = state.asked > state.limit + 0.1;
    const std::int64_t patience = std::int64_t{state.patience} - 1 - (much ? 1 : 0) - (greedy ? 1 : 0);
    state.patience = ov_base::clamp<std::int64_t>(patience, INT32_MIN, INT32_MAX);
    if (state.patience > 0) {
      const double concession = ov_base::max_num(
          (state.limit - state.offer) * ov_base::pow(0.75, static_cast<double>(countered)) * (much ? 0.3 : 0.55), 0.01);
      state.offer = whole_percent_round(ov_base::min_num(state.limit, state.offer + concession));
      situation = greedy ? HaggleSituation::Insulted : HaggleSituation::Counter;
    } else {
      state.stage = HaggleStage::LastWordGiven;
      state.offer = whole_percent_round(ov_base::max_num(state.offer, state.limit - (greedy ? 0.02 : 0.01)));
      situation = HaggleSituation::LastWord;
    }
  }
  haggle_line(state, situation, x);
}

}  // namespace ov_rules::trade::haggle
