/*
 * Works out what is shown and logged about an online game: a readable name colour for each member,
 * whole cooldown seconds and a line of network statistics. `party_colours` picks a raw colour for
 * each member, from its knight or by id, and passes it through `lighten` before storing it.
 * `update_stats` keeps its running state in the caller's `NetStats`, so it needs the same object
 * every frame and a clock that doesn't run back.
 */
#include "ov_app/online/upkeep.hpp"

#include "ov_base/numeric.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/lookups.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <vector>

namespace ov_app::online::game {

std::uint32_t fallback_colour(std::uint32_t player) { return kFallbackColours[player % kFallbackColours.size()]; }

std::uint32_t lighten(std::uint32_t rgb) {
  const std::array<double, 3> c = {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0};
  const double luminance = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  if (luminance >= 0.42) return 0xff000000U | (rgb & 0xffffffU);
  // The weights add up to 1, so mixing in a share t of white lifts luminance L to L + t(1 - L),
  // which this t makes 0.42. For 0x0000ff, L is 0.0722 and t about 0.375, giving 0xff6060ff. The
  // divisor is above 0.58 here, so never zero.
  const double t = std::clamp((0.42 - luminance) / (1.0 - luminance), 0.0, 1.0);
  std::uint32_t out = 0xff000000U;
  for (int i = 0; i < 3; ++i) {
    const double channel = std::clamp(ov_base::round_half_away(255.0 * (c[i] + t * (1.0 - c[i]))), 0.0, 255.0);
    out |= static_cast<std::uint32_t>(channel) << (16 - 8 * i);
  }
  return out;
}

void party_colours(party::Party& party, const ov_ecs::World& world) {
  const auto palette = ov_rules::looks::arms_palette();
  const std::size_t visited = std::min(party.members.size(), kColouredMembers);
  std::vector<std::size_t> order(visited);
  for (std::size_t i = 0; i < visited; ++i) order[i] = i;
  // Ids decide who picks first, not list order; `order` holds list positions, so each result still
  // lands at its member's place.
  std::ranges::stable_sort(order, {}, [&](std::size_t i) { return party.members[i].sim_id; });
  std::array<bool, 16> taken{};
  std::vector<std::uint32_t> chosen(party.members.size());
  for (std::size_t i = visited; i < party.members.size(); ++i) chosen[i] = fallback_colour(party.members[i].sim_id);
  for (const std::size_t i : order) {
    const std::uint32_t id = party.members[i].sim_id;
    std::uint32_t colour = fallback_colour(id);
    if (const auto looks = ov_sim::looks_of(world, id)) {
      for (const std::size_t field : {ov_rules::looks::kMainColour, ov_rules::looks::kSecondColour}) {
        const std::uint8_t choice = looks->fields[field];
        // The bound keeps `choice` inside `taken`. Fallback colours are never marked as taken, so
        // two members can share one.
        if (choice < 16 && !taken[choice]) {
          taken[choice] = true;
          colour = palette[choice].rgb;
          break;
        }
      }
    }
    chosen[i] = colour;
  }
  for (std::size_t i = 0; i < party.members.size(); ++i) {
    const std::uint32_t shown = lighten(chosen[i]);
    if (party.members[i].name_colour != shown) party.members[i].name_colour = shown;
  }
}

std::uint32_t cooldown_seconds(double end, double clock) {
  const double seconds = std::ceil(std::max(0.0, end - clock));
  // Saturates, because converting a double beyond the target's range is undefined.
  return seconds >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(seconds);
}

std::optional<std::string> update_stats(NetStats& stats, const StatsFrame& frame) {
  if (!stats.open) {
    stats.open = true;
    stats.start = frame.clock;
  }
  if (frame.counter != stats.last_counter) {
    // A last counter of 0 means no snapshot has been seen, so there is no gap to measure yet. A
    // gap is counted only when the next snapshot arrives.
    if (stats.last_counter != 0) stats.longest_gap = std::max(stats.longest_gap, frame.clock - stats.last_snapshot);
    stats.last_counter = frame.counter;
    stats.last_snapshot = frame.clock;
    stats.snapshots += 1;
    const auto& v = frame.correction;
    const double squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (squared > 0.0) {
      const double length = std::sqrt(squared);
      stats.corrections += 1;
      stats.corrections_sum += length;
      stats.largest_correction = std::max(stats.largest_correction, length);
    }
  }
  if (frame.holds && !frame.host_held) {
    stats.held += frame.dt;
    stats.hold_run += frame.dt;
    stats.longest_hold = std::max(stats.longest_hold, stats.hold_run);
  } else {
    stats.hold_run = 0.0;
  }
  const double elapsed = frame.clock - stats.start;
  if (elapsed < 10.0) return std::nullopt;
  const double mean = stats.corrections == 0 ? 0.0 : stats.corrections_sum / stats.corrections;
  std::string line = fmt::format(
      "online: {:.0f} s: {} snapshots, the longest gap {:.0f} ms; the others held {:.0f} ms (at most {:.0f} ms at "
      "once); {} corrections, mean {:.3f} m, largest {:.3f} m",
      elapsed, stats.snapshots, stats.longest_gap * 1000.0, stats.held * 1000.0, stats.longest_hold * 1000.0,
      stats.corrections, mean, stats.largest_correction);
  // `last_snapshot`, `last_counter` and `hold_run` are kept, so a gap or hold crossing the
  // boundary is measured whole. With 3 s of hold before it and 1 s after, the new window can
  // report 1000 ms held but 4000 ms at once.
  stats.start = frame.clock;
  stats.snapshots = 0;
  stats.corrections = 0;
  stats.longest_gap = 0.0;
  stats.held = 0.0;
  stats.longest_hold = 0.0;
  stats.corrections_sum = 0.0;
  stats.largest_correction = 0.0;
  return line;
}

}  // namespace ov_app::online::game
