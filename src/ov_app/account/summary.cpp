/*
 * Turns a world's options into one line by collecting a short text for each option that differs
 * from its usual value, in a fixed order, and joining them. Options that have no effect in the
 * world's game type, or under its other settings, are passed over. The name of the game type goes
 * on last: in front for waves, at the end for exploration.
 */
#include "ov_app/account/summary.hpp"

#include <fmt/format.h>

#include <string_view>
#include <vector>

namespace ov_app::account {

std::string options_summary(const ov_sim::WorldOptions& o) {
  using ov_sim::GameType;
  std::vector<std::string> parts;
  switch (o.preset) {
    case ov_sim::Preset::Easy: parts.emplace_back("Easy"); break;
    case ov_sim::Preset::Hard: parts.emplace_back("Hard"); break;
    case ov_sim::Preset::Brutal: parts.emplace_back("Brutal"); break;
    case ov_sim::Preset::Custom: parts.emplace_back("Custom difficulty"); break;
    case ov_sim::Preset::Normal: break;
  }
  // The full range 0 to 100 adds nothing. A maximum of 100 or more counts as no upper limit, and
  // is tested before equality, so 3 to 250 gives "levels 3 and up" and 100 to 100 gives "levels
  // 100 and up", not "level 100 only".
  if (o.levelMin != 0 || o.levelMax < 100) {
    if (o.levelMax >= 100) {
      parts.push_back(fmt::format("levels {} and up", o.levelMin));
    } else if (o.levelMin == o.levelMax) {
      parts.push_back(fmt::format("level {} only", o.levelMin));
    } else {
      parts.push_back(fmt::format("levels {}–{}", o.levelMin, o.levelMax));
    }
  }
  const bool exploration = o.type == GameType::Exploration;
  // Comeback is named for exploration only and the first and last wave for the other type only, so
  // a value left over from the other type does not show.
  if (exploration) {
    switch (o.comeback) {
      case ov_sim::Comeback::Slow: parts.emplace_back("slow comeback"); break;
      case ov_sim::Comeback::Fast: parts.emplace_back("fast comeback"); break;
      case ov_sim::Comeback::Never: parts.emplace_back("enemies never come back"); break;
      case ov_sim::Comeback::Normal: break;
    }
  } else {
    if (o.startWave != 1) parts.push_back(fmt::format("starts at wave {}", o.startWave));
    if (o.endWave != 0) parts.push_back(fmt::format("ends at wave {}", o.endWave));
  }
  if (!o.revives) parts.emplace_back("no revives");
  if (o.respawn == ov_rules::options::Respawn::Never) parts.emplace_back("no respawns");
  if (o.afterDefeat == ov_rules::options::AfterDefeat::End) parts.emplace_back("ends on defeat");
  if (o.friendlyFire) parts.emplace_back("friendly fire");
  const std::vector<std::pair<bool, std::string_view>> weapons = {{o.sword, "sword"}, {o.bow, "bow"}, {o.magic, "magic"}};
  std::vector<std::string_view> allowed;
  std::vector<std::string_view> barred;
  for (const auto& [on, name] : weapons) (on ? allowed : barred).push_back(name);
  // The shorter wording is chosen: one weapon allowed is named itself, and with two allowed the
  // single barred one is named, so `barred[0]` exists there. All three allowed adds nothing.
  if (allowed.size() == 1) {
    parts.push_back(fmt::format("{} only", allowed[0]));
  } else if (allowed.size() == 2) {
    parts.push_back(fmt::format("no {}", barred[0]));
  } else if (allowed.empty()) {
    parts.push_back(fmt::format("no {}", fmt::join(barred, " or ")));
  }
  if (!o.horses) parts.emplace_back("no horses");
  if (!o.healthRegen) parts.emplace_back("no health regeneration");
  if (!exploration) {
    if (o.joining == ov_rules::options::Joining::BetweenWaves) parts.emplace_back("joins between waves");
    if (o.joining == ov_rules::options::Joining::Locked) parts.emplace_back("locked after start");
  }
  if (o.kicks == ov_sim::Kicks::Vote) parts.emplace_back("kick votes");
  switch (o.timeOfDay) {
    case ov_sim::TimeOfDay::Day: parts.emplace_back("always day"); break;
    case ov_sim::TimeOfDay::Night: parts.emplace_back("always night"); break;
    // The day's length is named only while the time of day moves; under a fixed day or night it is
    // ignored.
    case ov_sim::TimeOfDay::Cycle:
      if (o.dayLength == ov_rules::options::DayLength::Short) parts.push_back(fmt::format("{}-min days", 12));
      if (o.dayLength == ov_rules::options::DayLength::Long) parts.push_back(fmt::format("{}-min days", 48));
      break;
  }
  if (o.weather == ov_rules::weather::Climate::Clear) parts.emplace_back("always clear");
  if (o.weather == ov_rules::weather::Climate::Rainy) parts.emplace_back("rainy");
  if (!o.funMode) parts.emplace_back("Classic mode");
  if (!o.chat) parts.emplace_back("chat off");
  if (o.pausing == ov_sim::Pausing::None) parts.emplace_back("no pauses");
  if (o.pausing == ov_sim::Pausing::Host) parts.emplace_back("only the host pauses");

  const std::string joined = fmt::format("{}", fmt::join(parts, " · "));
  if (exploration) {
    // The list can be empty only with fun mode on, since turning it off adds "Classic mode" above.
    // That part then stands in for the closing "Plum".
    if (parts.empty()) return "Plum";
    return o.funMode ? fmt::format("{} · {}", joined, "Plum") : joined;
  }
  // The empty list has its own case, so that no separator trails after "Waves".
  return parts.empty() ? std::string("Waves") : fmt::format("Waves · {}", joined);
}

}  // namespace ov_app::account
