// This file defines the panel host's state: the stack of panels shown over the world (talk, trade, notice
// board, travelling trader) with the talk's history, prompt and status line, and the three ways the play flow
// changes the stack (`open_panel`, `step_back`, `close_all`). `panels_from_events` turns the frame's events
// into the panels' contents; `panel_rules` then closes or steps back what the situation no longer holds.
// Drawing the panels is the screens' own; this is the store they draw from.
#pragma once

#include "ov_sim/events.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_realm {
struct Realm;
}  // namespace ov_realm

namespace ov_app::ui::screens::panels {

// Panel kinds, the first byte of a stack entry.
inline constexpr std::uint8_t kTalk = 0;
inline constexpr std::uint8_t kTrade = 1;
inline constexpr std::uint8_t kTradeMore = 2;
inline constexpr std::uint8_t kTradeMost = 3;
inline constexpr std::uint8_t kBoard = 4;
inline constexpr std::uint8_t kTrader = 5;

// The talk history holds this many lines.
inline constexpr std::size_t kTalkLines = 3;
// No topic chosen.
inline constexpr std::uint8_t kNoTopic = 255;

// One line of the talk history.
struct TalkEntry {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> span;  // byte offsets of a part to highlight
  std::string text;
  bool from_player = false;
  bool faded = false;
  friend bool operator==(const TalkEntry&, const TalkEntry&) = default;
};

struct PanelHost {
  std::vector<std::uint8_t> stack;  // panel kinds, top last
  std::string status;
  std::vector<TalkEntry> lines;  // oldest first, at most `kTalkLines`
  std::string prompt;
  std::vector<std::uint8_t> choices;  // the replies the person offers
  std::string title;
  std::uint32_t talking = 0;  // 1 while a talk is on
  std::uint32_t partner = 0;  // the person talked to
  std::uint8_t mood = 0;
  std::uint8_t pending_topic = kNoTopic;  // 1..8 chosen in the talk panel
  std::uint32_t board = 0;                // the notice board last opened
  bool changed = false;

  std::optional<std::uint8_t> top() const {
    return stack.empty() ? std::nullopt : std::optional(stack.back());
  }
};

// Opens a panel of `kind`; nothing when that kind is on top.
void open_panel(PanelHost& host, std::uint8_t kind);
// Back to the talk panel when a talk with a prompt is on, else closes all.
void step_back(PanelHost& host);
// Empties the stack and ends the talk.
void close_all(PanelHost& host);

// The question the player's echoed line asks for a topic 1..8; empty for any other.
std::string_view topic_question(std::uint8_t topic);

// The names the events pass needs; an empty text when unknown.
struct PanelNames {
  const ov_realm::Realm* realm = nullptr;
};

// The events pass: the frame's events about `player`, in order.
void panels_from_events(PanelHost& host, std::span<const ov_sim::events::Event> events, std::uint32_t player,
                        const PanelNames& names);

// What the panel rules read of the frame.
struct PanelSituation {
  std::optional<std::uint32_t> board{};  // the board the player stands at
  bool in_trade = false;
  bool partner_known = false;  // the player has a trade-talk entry whose partner can be named
  bool trader_near = false;    // a view, a trader, on foot, at most 3 m
  bool ticked = false;         // the simulation advanced this frame
};

// The panel rules, after the events pass.
void panel_rules(PanelHost& host, const PanelSituation& situation);

// The horizontal distance at which the travelling trader's panel stays open, metres.
inline constexpr double kTraderReach = 3.0;

// Whether the player is near the travelling trader: a view this frame, a trader present, on foot, and at most
// 3 m apart on the ground plane (`dx`, `dz` from the player to the trader).
bool near_trader(bool view, bool trader, bool riding, double dx, double dz);

}  // namespace ov_app::ui::screens::panels
