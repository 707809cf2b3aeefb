#include "ov_app/hud/feed.hpp"

#include "ov_app/ui/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_app::play::hud::feed {

void Feed::push(std::string text, std::uint8_t flags) {
  std::string scratch;
  const std::string_view clean = ui::text::clean(text, scratch);
  if (clean.data() != text.data() || clean.size() != text.size()) text = std::string(clean);
  const auto same = std::find_if(lines.begin(), lines.end(), [&](const FeedLine& l) { return l.text == text; });
  if (same != lines.end()) {
    FeedLine line = std::move(*same);
    lines.erase(same);
    line.count += 1;
    line.age = 0;
    line.flags |= flags;
    lines.push_back(std::move(line));
    return;
  }
  if (lines.size() >= kMaxLines) lines.erase(lines.begin());
  lines.push_back({std::move(text), 1, 0.0f, flags});
}

void Feed::show_banner(std::string title, std::string sub) {
  banner = Banner{std::move(title), std::move(sub), 0.0f};
}

void age_feed(Feed& feed, float dt) {
  feed.clock += dt;
  for (FeedLine& line : feed.lines) line.age += dt;
  // A line stays while its life is greater than its age.
  std::erase_if(feed.lines, [](const FeedLine& line) {
    return line.age >= (line.highlighted() ? kHighlightedLife : kLineLife);
  });
  if (feed.banner) {
    feed.banner->age += dt;
    if (feed.banner->age >= kBannerLife) feed.banner.reset();
  }
  if (feed.danger_shown) {
    feed.danger_age += dt;
    feed.danger_shown = feed.danger_age < kDangerLife;
  }
}

std::string_view danger_word(double level, const DangerTuning& tuning) {
  if (level >= tuning.deadly) return "deadly";
  if (level >= tuning.perilous) return "perilous";
  if (level >= tuning.wild) return "wild";
  return "calm";
}

namespace {

// The margin as a whole number of levels: not below 0, saturating at the top.
std::uint32_t margin_levels(double margin) {
  if (!(margin > 0.0)) return 0;
  if (margin >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(margin);
}

// Country is dangerous from the player's level plus the margin up: at the margin 5, level 13 is dangerous for
// a player of level 8, and level 15 not for one of level 11. The sum is taken in 64 bits, since a saturated
// margin plus any level would wrap in 32.
bool dangerous(std::uint32_t level, std::uint32_t skill, std::uint32_t margin) {
  return std::uint64_t{level} >= std::uint64_t{skill} + margin;
}

}  // namespace

void danger_words(Feed& feed, std::uint32_t skill, std::uint32_t level, const DangerTuning& tuning) {
  const std::uint32_t margin = margin_levels(tuning.margin);
  if (feed.danger_seen && feed.seen_level == level && feed.seen_skill == skill) return;
  const bool had = feed.danger_seen;
  const std::uint32_t before_level = feed.seen_level;
  const std::uint32_t before_skill = feed.seen_skill;
  feed.danger_seen = true;
  feed.seen_level = level;
  feed.seen_skill = skill;
  if (!dangerous(level, skill, margin)) return;
  const std::string_view word = danger_word(level, tuning);
  // Inside dangerous country only a rise to a new word is told.
  if (had && dangerous(before_level, before_skill, margin)) {
    if (level <= before_level || danger_word(before_level, tuning) == word) return;
  }
  if (feed.last_word == word && feed.clock - feed.last_word_time < kDangerRepeat) return;
  feed.last_word = word;
  feed.last_word_time = feed.clock;
  feed.danger_word = word;
  feed.danger_level = level;
  const std::int64_t d = std::int64_t{level} - std::int64_t{skill};
  feed.danger_colour = d >= 6 ? Colour{255, 90, 72, 255} : d >= 3 ? Colour{255, 216, 74, 255} : Colour{244, 240, 230, 255};
  feed.danger_age = 0;
  feed.danger_shown = true;
}

void Caption::set(std::string t) {
  text = std::move(t);
  shown = true;
  ending = false;
  shown_time = 0.0;
  hold_time = 0.0;
}

void step_caption(Caption& caption, double dt, bool ready, bool start_caption) {
  if (caption.shown) {
    caption.shown_time += dt;
    if (caption.ending && ready) {
      caption.hold_time += dt;
      if (caption.hold_time > kCaptionHold) caption.shown = false;
    } else if (caption.shown_time > kCaptionLongest && !start_caption) {
      caption.shown = false;
    }
  }
  caption.fade = caption.shown ? std::min(caption.fade + dt / kCaptionFade, 1.0)
                               : std::max(caption.fade - dt / kCaptionFade, 0.0);
}

void waystone_hint(Feed& feed, double caption_fade, double x, double z, std::span<const std::uint32_t> found,
                   std::span<const WaystoneAt> waystones, std::string_view travel_key) {
  std::optional<std::uint32_t> nearest;
  if (caption_fade <= 0.0) {  // a not-a-number fade counts as showing
    double best = kNearWaystone2;
    for (const std::uint32_t index : found) {
      if (index >= waystones.size()) continue;
      const double dx = waystones[index].x - x;
      const double dz = waystones[index].z - z;
      const double d2 = dx * dx + dz * dz;
      if (d2 <= best) {  // a later waystone at the same distance wins
        best = d2;
        nearest = index;
      }
    }
  }
  if (nearest && found.size() >= 2 && (!feed.near_waystone || feed.near_index != *nearest)) {
    feed.push(fmt::format("Waystone \u00b7 {} to travel", travel_key), 0);
  }
  feed.near_waystone = nearest.has_value();
  if (nearest) feed.near_index = *nearest;
}

}  // namespace ov_app::play::hud::feed
