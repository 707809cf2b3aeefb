/*
 * Adds a line to the feed, cleaned for display: a repeat raises the count of the existing line,
 * renews its age and moves it to the end, and a new text pushes out the front line when the list
 * is full.
 */
#include "ov_app/play/hud/feed.hpp"

#include "ov_app/ui/text.hpp"

#include <algorithm>

namespace ov_app::play::hud::feed {

void Feed::push(std::string text, std::uint8_t flags) {
  std::string scratch;
  const std::string_view clean = ui::text::clean(text, scratch);
  if (clean.data() != text.data() || clean.size() != text.size()) text = std::string(clean);
  const auto same = std::find_if(lines.begin(), lines.end(), [&](const FeedLine& l) { return l.text == text; });
  if (same != lines.end()) {
    // Moved out first, because `erase` invalidates `same`.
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

}  // namespace ov_app::play::hud::feed
