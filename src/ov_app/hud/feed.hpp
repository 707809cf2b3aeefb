// This file defines the HUD feed: the at most four recent message lines ("The world is paused", refusals,
// notices, chat echoes) shown above the action bar, the banner slot (a title and a sub-line), the danger notice
// and the memories that keep the place-bound hints from repeating every frame. A line already on the list is
// not repeated but moved to the bottom with its count raised.
//
// Once a frame the play flow ages the record (`age_feed`: the clock, the lines' lives, the banner's and the
// danger notice's), raises the frame's notices (`notices::offer_events`), times the travel caption
// (`step_caption`), and then looks for dangerous country (`danger_words`) and a found waystone nearby
// (`waystone_hint`). The HUD draws what the record holds; the record lives for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::play::hud::feed {

// The most lines the feed holds.
inline constexpr std::size_t kMaxLines = 4;
// The style bit of a highlighted line (kept longer).
inline constexpr std::uint8_t kHighlighted = 1;
// How long lines live, seconds: plain and highlighted.
inline constexpr float kLineLife = 3.0f;
inline constexpr float kHighlightedLife = 4.5f;
// How long a banner shows, seconds.
inline constexpr float kBannerLife = 2.6f;
// How long the danger notice shows, seconds.
inline constexpr float kDangerLife = 4.5f;
// The same danger word is not shown again within this many seconds of the feed's clock.
inline constexpr double kDangerRepeat = 60.0;
// The bare-steel warning is not raised again within this many seconds of the feed's clock.
inline constexpr double kSteelRepeat = 90.0;

struct FeedLine {
  std::string text;
  std::uint32_t count = 1;  // times pushed while on the list
  float age = 0;            // seconds since last pushed
  std::uint8_t flags = 0;   // the pushers' style bits, merged by OR on a repeat
  bool highlighted() const { return (flags & kHighlighted) != 0; }
};

// A banner: a title over a sub-line.
struct Banner {
  std::string title;
  std::string sub;
  float age = 0;  // seconds shown
};

// An RGBA colour of the danger notice.
using Colour = std::array<std::uint8_t, 4>;

struct Feed {
  std::vector<FeedLine> lines;  // oldest first, at most `kMaxLines`
  std::optional<Banner> banner;
  double clock = 0.0;  // seconds since the record was made; never reset

  // The danger notice and its memory.
  std::string_view danger_word;  // one of "calm", "wild", "perilous", "deadly"; empty before the first
  std::uint32_t danger_level = 0;
  Colour danger_colour{};
  float danger_age = 0;
  bool danger_shown = false;
  bool danger_seen = false;
  std::uint32_t seen_level = 0;  // the country's level at the last change
  std::uint32_t seen_skill = 0;  // the player's level at the last change
  std::string_view last_word;    // the word last shown, and when (the clock)
  double last_word_time = 0.0;

  // The waystone hint's memory: near a found waystone last frame, and which.
  bool near_waystone = false;
  std::uint32_t near_index = 0;

  // The bare-steel warning's memory.
  bool steel_warned = false;
  double steel_time = 0.0;

  // Adds a message line, taking the text over (outside text is cleaned as the interface's texts are).
  void push(std::string text, std::uint8_t flags);
  // Puts a banner in the banner slot, replacing the one showing, its age from 0.
  void show_banner(std::string title, std::string sub);
};

// Advances the feed's clock by `dt` and ages its lines (removing those that reached their life), the banner
// (gone at 2.6 s) and the danger notice (hidden at 4.5 s).
void age_feed(Feed& feed, float dt);

// The danger thresholds and margin (the tuning's defaults).
struct DangerTuning {
  double wild = 6.0;
  double perilous = 13.0;
  double deadly = 21.0;
  double margin = 5.0;
};

// The word for a country level.
std::string_view danger_word(double level, const DangerTuning& tuning);

// Looks at the country under the player: `skill` is the player's highest skill level, `level` the country's.
// Shows the danger notice on entering dangerous country, and inside it when the danger rises to a new word,
// never the same word twice within 60 s.
void danger_words(Feed& feed, std::uint32_t skill, std::uint32_t level, const DangerTuning& tuning = {});

// The full-screen caption over loading and travel.
struct Caption {
  std::string text;
  bool shown = false;
  bool ending = false;  // the ending mark: the caption may go once the game is ready
  double shown_time = 0.0;
  double hold_time = 0.0;
  double fade = 0.0;  // 0 to 1

  // Shows `text`: on, the ending mark cleared and both times zeroed. The fade goes on from where it stands.
  void set(std::string text);
};

// How long an ending caption stays once the game is ready, its fade time and the longest a caption shows
// without its ending mark, seconds.
inline constexpr double kCaptionHold = 0.35;
inline constexpr double kCaptionFade = 0.45;
inline constexpr double kCaptionLongest = 30.0;

// One frame of the caption's timing: `ready` is the game step's readiness, `start_caption` whether the
// "Loading…" caption of a new game still waits for its ending mark.
void step_caption(Caption& caption, double dt, bool ready, bool start_caption);

// A waystone's position on the ground plane.
struct WaystoneAt {
  double x = 0.0;
  double z = 0.0;
};

// Within this squared distance of a found waystone the player stands near it, m².
inline constexpr double kNearWaystone2 = 64.0;

// The waystone hint: standing within 8 m of a found waystone (`found` holds indices into `waystones`), with
// somewhere else to travel to and no caption on screen, pushes "Waystone · {key} to travel" once per waystone
// approached. `travel_key` is the map key hint of the device in use.
void waystone_hint(Feed& feed, double caption_fade, double x, double z, std::span<const std::uint32_t> found,
                   std::span<const WaystoneAt> waystones, std::string_view travel_key);

}  // namespace ov_app::play::hud::feed
