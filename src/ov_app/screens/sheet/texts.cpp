/*
 * Turns the experience totals into the texts of the character sheet. `refresh_texts` returns at
 * once while the totals are unchanged; otherwise it derives the levels and the title, then writes
 * the skill rows, the attributes with their bonuses and the nearest titles into the caller's
 * `SheetTexts`. The small helpers above it keep odd numbers, such as huge, negative or
 * not-a-number ones, from reaching an integer cast.
 */
#include "ov_app/screens/sheet/texts.hpp"

#include "ov_app/screens/sheet/columns.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_app::ui::screens::sheet {
namespace {

namespace progress = ov_rules::progress;

// A real turned into an integer of T: saturating at the ends, 0 for not-a-number.
template <class T>
T saturate(double v) {
  // Tested first, because a value that is not a number fails both comparisons below and would
  // reach the cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  // The largest 64-bit integers round up when turned into a double, to 2^63 or 2^64, which no
  // longer fit; `>=` catches them before the cast.
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

std::int64_t near(double v) { return saturate<std::int64_t>(std::round(v)); }

// "+{}" at 0 or more, else "−{}" with the minus sign and the absolute value.
std::string signed_text(std::int64_t v) {
  if (v >= 0) return fmt::format("+{}", v);
  // Negated as unsigned, since the lowest 64-bit value has no positive counterpart in the signed
  // type.
  return fmt::format("\u2212{}", std::uint64_t{0} - static_cast<std::uint64_t>(v));
}

// The small nudge lets a sum such as 99.9999999 count as 100 instead of 99; negative amounts
// become 0.
std::uint64_t whole(double v) { return saturate<std::uint64_t>(std::floor(0.000001 + v)); }

double threshold(const std::vector<double>& t, std::uint64_t level) {
  if (t.empty()) return 0.0;
  // A level past the end gives the last threshold, so the step above the top level has a width of
  // 0.
  return t[std::min<std::uint64_t>({level, progress::kMaxLevel, t.size() - 1})];
}

std::uint32_t level_at(const std::vector<double>& t, double x) {
  if (!(x > 0.0) || t.empty()) return 0;
  // Needs ascending thresholds. With {0, 100, 250}, a total of 100 finds 250 as the first one
  // above it, at index 2, and so gives level 1; 99 gives level 0.
  const auto above = std::upper_bound(t.begin(), t.end(), x);
  return static_cast<std::uint32_t>(std::max<std::ptrdiff_t>(above - t.begin() - 1, 0));
}

void title_line(SheetTexts& texts, const progress::Title& title) {
  if (title.dominant == 0) {
    texts.title_line = "Level 0 \u00b7 no skill yet";
    return;
  }
  texts.title_line = fmt::format("Level {} \u00b7 ", title.level);
  bool first = true;
  for (std::size_t s = 0; s < 4; ++s) {
    // Bit s of the mask stands for skill s: a mask of 5 names skills 0 and 2.
    if ((title.dominant >> s & 1) == 0) continue;
    if (!first) texts.title_line += ", ";
    texts.title_line += progress::kSkillNames[s];
    first = false;
  }
}

void next_titles(SheetTexts& texts, const progress::Experience& totals, const progress::SkillLevels& levels,
                 const std::vector<double>& t) {
  texts.candidates.clear();
  for (std::uint8_t k = 0; k < 4; ++k) {
    // Raises one skill at a time, the others unchanged, up to 120 levels, and stops at the first
    // that changes the title. Counting in 64 bits keeps the sum from wrapping.
    for (std::uint64_t c = std::uint64_t{levels[k]} + 1; c <= std::uint64_t{levels[k]} + 120; ++c) {
      progress::SkillLevels raised = levels;
      raised[k] = static_cast<std::uint32_t>(std::min<std::uint64_t>(c, std::numeric_limits<std::uint32_t>::max()));
      const progress::Title title = progress::title_for(raised);
      if (title.text == texts.title_name) continue;
      texts.candidates.push_back({title.text, std::max(threshold(t, c) - totals[k], 0.0), raised[k], k});
      break;
    }
  }
  // Sorted before repeats are dropped, so a title reachable through several skills keeps its
  // cheapest way; cut to three only afterwards, so that three different names can remain.
  sort_titles(texts.candidates);
  std::vector<SheetTexts::Candidate> kept;
  for (const auto& candidate : texts.candidates) {
    const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return k.name == candidate.name; });
    if (!repeated) kept.push_back(candidate);
  }
  if (kept.size() > 3) kept.resize(3);
  texts.next_titles.clear();
  for (const auto& k : kept) {
    texts.next_titles.push_back({k.name, fmt::format("{} to level {} \u00b7 {} xp to go", progress::kSkillNames[k.skill],
                                                     k.level, whole(k.need))});
  }
}

}  // namespace

void refresh_texts(const progress::Experience& totals, const progress::ProgressTable& curve, double base_health,
                   double base_mana, SheetTexts& texts) {
  // Only the totals are compared, so a new curve or new base values alone do not rebuild the
  // texts.
  if (texts.seen && std::equal(totals.begin(), totals.end(), texts.seen_xp.begin())) return;
  texts.seen_xp = totals;
  texts.seen = true;
  const std::vector<double>& t = curve.thresholds;
  const progress::SkillLevels levels = progress::skill_levels(t, totals);
  const progress::Title title = progress::title_for(levels);
  // Must be set before `next_titles` runs, which compares each raised title with it.
  texts.title_name = title.text;
  title_line(texts, title);

  for (std::size_t s = 0; s < 4; ++s) {
    const double x = std::max(totals[s], 0.0);
    const std::uint32_t level = level_at(t, totals[s]);
    const double lo = threshold(t, level);
    const double hi = threshold(t, std::uint64_t{level} + 1);
    SkillRow& row = texts.skill_rows[s];
    row.level_text = fmt::format("{}", level);
    // With thresholds 100 and 250 and a total of 160, the bar stands at 60 / 150 = 0.4 and the
    // text reads "60 / 150". At the top level the step is 0 wide, and the test avoids dividing by
    // it.
    row.fraction = hi - lo > 0.0 ? static_cast<float>(std::min((x - lo) / (hi - lo), 1.0)) : 0.0f;
    row.amount_text = fmt::format("{} / {}", whole(x - lo), whole(hi - lo));
  }

  const double l0 = levels[0], l1 = levels[1], l2 = levels[2], l3 = levels[3];
  // Levels 10, 5, 0, 0 give strength 10 + 7 + 1.5 = 18.5, cut to 18, dexterity 16 and intelligence
  // 10.
  const double strength = std::floor(10 + 0.7 * l0 + 0.3 * l1 + 0.3 * l2);
  const double dexterity = std::floor(10 + 0.3 * l0 + 0.7 * l1 + 0.3 * l3);
  const double intelligence = std::floor(10 + 0.7 * l2 + 0.7 * l3);
  texts.attribute_texts = {fmt::format("{}", saturate<std::int64_t>(strength)),
                           fmt::format("{}", saturate<std::int64_t>(dexterity)),
                           fmt::format("{}", saturate<std::int64_t>(intelligence))};

  const auto& f = curve.params;
  // Bonuses count from the starting value of 10, so they are zero when all levels are 0.
  const double s = strength - 10, d = dexterity - 10, i = intelligence - 10;
  const double drawn = 1 - f[12] * d;
  // `f[13]` is the lowest draw factor allowed; if one of the two is not a number, the other is
  // used.
  const double draw = std::isnan(drawn) ? f[13] : std::isnan(f[13]) ? drawn : std::max(drawn, f[13]);
  texts.bonus_lines = {
      fmt::format("{}% melee damage \u00b7 {} health", signed_text(near(((1 + f[9] * s) - 1) * 100)),
                  signed_text(near((base_health + s * f[10]) - base_health))),
      fmt::format("{}% bow damage \u00b7 draws {}% faster", signed_text(near(((1 + f[11] * d) - 1) * 100)),
                  near((1 - draw) * 100)),
      fmt::format("{}% spell power \u00b7 {} mana \u00b7 mana back {}% faster",
                  signed_text(near(((1 + f[16] * i) - 1) * 100)), signed_text(near((base_mana + i * f[14]) - base_mana)),
                  near(((1 + f[15] * i) - 1) * 100)),
  };
  next_titles(texts, totals, levels, t);
}

}  // namespace ov_app::ui::screens::sheet
