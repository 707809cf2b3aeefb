// This file defines the notice maker: `make_notice` turns one event of the simulation's log into the short text
// the HUD feed shows for the player (a line, an emphasised line or a banner of a title and a sub-line), or into
// nothing when the event does not concern the player; `show_notice` hands the result to the feed. The helpers
// (`skill_rise_line`, `barber_notice`, `law_notice`, `map_key_hint`, `place_found_hint`) are the pieces several
// notices share; the feed's upkeep, which decides which events are offered, is `hud::feed::upkeep`.
//
//   const NoticeContext context = ...;               // labels, realm, experience, prices, device, panel
//   for (const ov_sim::events::Event& event : frame_events) {
//     show_notice(feed, make_notice(event, player, context));
//   }
#pragma once

#include "ov_app/hud/feed.hpp"
#include "ov_devices/input.hpp"
#include "ov_realm/realm.hpp"
#include "ov_rules/progress.hpp"
#include "ov_sim/events.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ov_sim::events {
struct LawNotice;
}  // namespace ov_sim::events

namespace ov_app::play::notices {

// What a notice is: nothing, a plain feed line, an emphasised feed line (shown longer) or a banner.
enum class NoticeKind : std::uint8_t { None, Line, Emphasised, Banner };

// One notice: `text` is the line or the banner's title, `sub` the banner's sub-line.
struct Notice {
  NoticeKind kind = NoticeKind::None;
  std::string text;
  std::string sub;

  static Notice none() { return {}; }
  static Notice line(std::string text) { return {NoticeKind::Line, std::move(text), {}}; }
  static Notice emphasised(std::string text) { return {NoticeKind::Emphasised, std::move(text), {}}; }
  static Notice banner(std::string title, std::string sub) {
    return {NoticeKind::Banner, std::move(title), std::move(sub)};
  }
  friend bool operator==(const Notice&, const Notice&) = default;
};

// The barber's three prices, coins.
struct BarberPrices {
  std::uint32_t cut = 0;
  std::uint32_t colour = 0;
  std::uint32_t beard = 0;
};

// What the notice maker knows of the frame besides the event. Borrowed pointers and spans live for the frame.
struct NoticeContext {
  std::string map_label;       // the display name of the `map` key ("M"), "—" when unbound
  std::string interact_label;  // the label of `interact` on the device in use
  std::string sheathe_label;   // the display name of the `sheathe` key
  const ov_realm::Realm* realm = nullptr;                    // none before the realm is read
  std::optional<ov_rules::progress::Experience> experience;  // the player's four totals, when known
  std::span<const double> curve;                             // the experience thresholds of levels 0 to 1000
  std::array<double, 3> position{};                          // the player's, metres
  BarberPrices barber;
  ov_platform::input::InputDevice device = ov_platform::input::InputDevice::KeyboardMouse;
  bool panel_open = false;  // a talk or trade panel shows
  bool engaged = true;      // the player is engaged in a fight (set when unknown)
};

// The notice of `event` for the player `player` (a simulation id); none for events about others, except the
// chest, camp, waystone and mark finds, which name nobody.
Notice make_notice(const ov_sim::events::Event& event, std::uint32_t player, const NoticeContext& context);

// Raises a notice on the feed: a line pushed plain, an emphasised line highlighted, a banner in the banner slot
// with its age restarted. Nothing for none.
void show_notice(hud::feed::Feed& feed, Notice notice);

// "Melee rose to level 4", followed by " · Strength 13, Dexterity 11" for the attributes whose whole value
// the rise lifted, when the player's totals are known.
std::string skill_rise_line(std::uint8_t skill, std::uint32_t level,
                            const std::optional<ov_rules::progress::Experience>& experience,
                            std::span<const double> curve);

// The barber's answer: outcome 0 refused, 2 done (the work named by its price), any other too poor.
std::string barber_notice(std::uint32_t price, std::uint8_t outcome, const BarberPrices& prices);

// The line of a law notice, or none for the kinds that show nothing. People are named from `realm` when it
// has them, else "Someone".
std::optional<std::string> law_notice(const ov_sim::events::LawNotice& notice, const ov_realm::Realm* realm);

// How the player opens travel on the map: the map key's label, "hold View" on a pad, "open the map" on touch.
std::string map_key_hint(ov_platform::input::InputDevice device, std::string_view map_label);

// What follows a found place's name: " (M: map)", " (hold View: map)" on a pad, nothing on touch.
std::string place_found_hint(ov_platform::input::InputDevice device, std::string_view map_label);

// The bare-steel warning, before the sheathe hint.
inline constexpr std::string_view kBareSteel = "Folk shy from bare steel, and think the worse of you for it.";

// Whether `event` is the player walking in town with a drawn weapon (the standing lost for violence or steel).
bool bare_steel(const ov_sim::events::Event& event, std::uint32_t player);

// The events stage of the feed's upkeep: every event of the frame, in order, offered to `make_notice` and
// raised; when the player is not engaged in a fight, the bare-steel event is answered here, at most once per
// 90 s of the feed's clock.
void offer_events(hud::feed::Feed& feed, std::span<const ov_sim::events::Event> events, std::uint32_t player,
                  const NoticeContext& context);

}  // namespace ov_app::play::notices
