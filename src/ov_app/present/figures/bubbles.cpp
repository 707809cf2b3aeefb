/*
 * Turns spoken lines into timed speech bubbles. Once per simulation tick the speech events are
 * filtered by distance, addressee and facing, and the lines that pass go to `push`, which picks a
 * slot, sets the lifetime and breaks the text into lines. Ageing runs on every call, after the
 * pushes, so a new bubble already ages by the current frame's step. The slots carry the state from
 * frame to frame, and the frame's `dt` is left in `Bubbles` for the drawing's fade.
 */
#include "ov_app/present/figures/bubbles.hpp"

#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/ui/text.hpp"
#include "ov_base/utf8.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_sim/clock.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::bubbles {
namespace {

float width_of(std::string_view text) {
  return ov_render::overlay::text_width(0, kTextSize, text).first;
}

// Breaks `b.text` into lines of at most `kLineLimit`, the fourth cut short to leave room for "…".
void break_lines(Bubble& b) {
  // Greedy filling: a word joins the current line if the line's width, a space and the word stay
  // within the limit. With 10 units used and a space of 0.5, a word of 5.5 still fits and one of 6
  // starts a new line.
  const std::string_view text = b.text;
  const float s = width_of(" ");
  const float e = width_of(ui::text::kEllipsis);
  b.line_count = 0;
  b.truncated = false;
  std::size_t start = 0;  // the current line's first byte
  std::size_t end = 0;    // the end of its last word
  float c = 0;            // its width
  bool first = true;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t word_end = text.find(' ', pos);
    if (word_end == std::string_view::npos) word_end = text.size();
    const float g = width_of(text.substr(pos, word_end - pos));
    if (first) {
      start = pos;
      first = false;
    } else {
      // The last line gives up the ellipsis's width from the start, because at this point it is
      // not known whether more words follow.
      const float limit = b.line_count == kMaxLines - 1 ? kLineLimit - e : kLineLimit;
      // With `c` at 0 the line holds nothing yet, so a word is never split or moved on, however
      // wide it is.
      if (c > 0 && s + c + g > limit) {
        // Leaving the loop here keeps `start`, `end` and `c` on the words that did fit, which are
        // stored after the loop. It also keeps `line_count` within the array.
        if (b.line_count == kMaxLines - 1) {
          b.truncated = true;
          break;
        }
        b.lines[b.line_count++] = {static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end), c};
        start = pos;
        c = 0;
      }
    }
    c = c == 0 ? g : s + c + g;
    end = word_end;
    pos = word_end + 1;
  }
  if (c > 0) {
    b.lines[b.line_count++] = {static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end),
                               b.truncated ? c + e : c};
  }
}

}  // namespace

void Bubbles::push(std::uint32_t speaker_kind, std::uint32_t speaker, std::string_view text, bool gold) {
  std::string scratch;
  const std::string_view trimmed = ov_base::trim(ui::text::clean(text, scratch));
  if (trimmed.empty()) return;
  // The slot is chosen in this order: the speaker's own, then a free one, then the one shown
  // longest. A speaker therefore never holds two bubbles.
  Bubble* chosen = nullptr;
  for (Bubble& b : slots) {
    if (b.speaker_kind == speaker_kind && b.speaker == speaker) {
      chosen = &b;
      break;
    }
  }
  if (chosen == nullptr) {
    for (Bubble& b : slots) {
      if (!b.in_use()) {
        chosen = &b;
        break;
      }
    }
  }
  if (chosen == nullptr) {
    chosen = &slots[0];
    for (Bubble& b : slots) {
      if (b.age > chosen->age) chosen = &b;
    }
  }
  Bubble& b = *chosen;
  // Must be worked out before the slot's fields are overwritten, since it compares the new speaker
  // with the old one.
  const bool refresh = b.speaker_kind == speaker_kind && b.speaker == speaker && b.age < b.lifetime;
  b.speaker_kind = speaker_kind;
  b.speaker = speaker;
  b.text.assign(trimmed);
  b.gold = gold;
  const float chars = static_cast<float>(ui::text::char_count(b.text));
  // A plain text of 20 characters stays 1.6 + 1.2 = 2.8 s, a gold one 3.3 s; plain texts reach the
  // cap of 8 s at 107 characters.
  b.lifetime = std::min(1.6f + 0.06f * chars + (gold ? 0.5f : 0.0f), 8.0f);
  if (refresh) {
    // An age of 0.2 s is the end of the fade-in (`kFadeIn`), so a speaker's next line replaces the
    // last without a flicker; `visibility` is kept for the same reason.
    b.age = 0.2f;
  } else {
    b.age = 0;
    b.visibility = 0.0f;
  }
  break_lines(b);
}

void Bubbles::age(float dt) {
  for (Bubble& b : slots) {
    if (!b.in_use()) continue;
    b.age += dt;
    // Only the kind marks a slot as free; the old text and speaker stay until the slot is reused.
    if (b.age >= b.lifetime) b.speaker_kind = kFreeSlot;
  }
}

bool shows_line(std::uint8_t kind, std::uint32_t addressee, std::uint32_t player, double dx, double dz,
                double heading) {
  const double d = std::hypot(dx, dz);
  if (kind == 4) return d < kLoudReach;
  if (d >= kSayReach) return false;
  if (addressee != 0) return addressee == player;
  // The speaker looks along (-sin, -cos) of the heading, so heading 0 faces -z: a camera at `dz` =
  // -5 gives 1 and is shown, one straight to the side gives 0 and is not. The lower bound on `d`
  // avoids dividing by zero.
  return -(dx * std::sin(heading) + dz * std::cos(heading)) / std::max(d, 0.000001) > kFacing;
}

void show_spoken_lines(Bubbles& bubbles, std::span<const ov_sim::events::Event> events,
                       std::span<const ov_sim::view::PersonView> people, std::uint32_t player, double camera_x,
                       double camera_z, std::uint64_t tick, float dt) {
  // Several frames may fall within one tick and see the same events; without this test each of
  // them would push the lines again and keep resetting their age.
  if (bubbles.tick != tick) {
    bubbles.tick = tick;
    for (const ov_sim::events::Event& event : events) {
      const auto* line = event.get<ov_sim::events::PersonCall>();
      if (line == nullptr || !line->text) continue;
      const auto speaker = std::find_if(people.begin(), people.end(), [&](const ov_sim::view::PersonView& p) {
        return p.realm_index == line->speaker;
      });
      if (speaker == people.end()) continue;
      if (!shows_line(line->kind, line->body, player, camera_x - speaker->x, camera_z - speaker->z,
                      speaker->heading)) {
        continue;
      }
      bubbles.push(kPersonSpeaker, line->speaker, *line->text, line->kind == 4);
    }
  }
  bubbles.dt = dt;
  bubbles.age(dt);
}

void update_bubbles(ov_ecs::World& play_world, float dt, double camera_x, double camera_z) {
  const auto& host = play_world.resource<play::sim_host::SimHost>();
  const std::uint64_t tick = host.sim.world.resource<ov_sim::SimClock>().ticks;
  show_spoken_lines(play_world.resource_mut<Bubbles>(), host.events, host.current.people, host.player, camera_x,
                    camera_z, tick, dt);
}

}  // namespace ov_app::bubbles
