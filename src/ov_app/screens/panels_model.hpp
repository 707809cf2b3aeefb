// This file defines the content records of the panel host's top panel: `PanelModel` with its `PanelLine`s and
// `PanelRow`s, the `PanelCommand` a row carries, and the records the model reads besides the simulation's own
// views (the travelling trader at hand, the board's danger words). The builder that fills a model from the
// panel state (`build_model`) is declared with the state in panels.hpp; the row helpers (`item_row`,
// `item_value`, `haggle_row`, `haggle_rows`) are here.
//
// Colours are packed RGBA with red in the lowest byte, as everywhere in the interface.
#pragma once

#include "ov_app/ui/palette.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/view/shop_view.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::ui::screens::panels {

// An opaque colour from 0xRRGGBB.
constexpr std::uint32_t rgb(std::uint32_t hex) {
  return 0xff000000u | ((hex >> 16) & 0xffu) | (hex & 0xff00u) | ((hex & 0xffu) << 16);
}

using ui::palette::kGold;
inline constexpr std::uint32_t kCream = rgb(0xE8DCC0);
inline constexpr std::uint32_t kMuted = rgb(0xB8A888);
inline constexpr std::uint32_t kFaint = rgb(0x9A8A70);
inline constexpr std::uint32_t kWarm = rgb(0xFF8A6A);
inline constexpr std::uint32_t kReply = rgb(0xB8C8A0);

// Command kinds of a row (`PanelCommand::kind`).
enum class CommandKind : std::uint8_t {
  Ask = 0,         // a: topic
  Buy = 1,         // a: item kind
  Sell = 2,        // a: bag place, b: 1 the whole stack
  Bed = 3,
  Haggle = 4,      // a: haggle step 0..4
  OpenStash = 5,
  OpenBarber = 6,
  TakeNotice = 7,  // value: notice id
  HandOver = 8,    // value: notice id
  DropNotice = 9,  // value: notice id
  BuySupply = 10,  // a: supply 0..3
  BuyOffer = 11,   // a: offer index
  SellTrader = 12, // a: bag place, b: 1 the whole stack
  TakeOut = 13,    // a: 0 gold, 1 a stack; b: stack index; value: amount
  PutIn = 14,      // a: 0 gold, 1 a stack; b: bag place; value: amount
  Inform = 15,     // nothing
  None = 255,
};

struct PanelCommand {
  CommandKind kind = CommandKind::None;
  std::uint8_t a = 0, b = 0, c = 0;
  std::uint32_t value = 0;
  bool none() const { return kind == CommandKind::None; }
  friend bool operator==(const PanelCommand&, const PanelCommand&) = default;
};

struct PanelLine {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> highlight{};  // byte range [start, end) of `text`
  std::uint32_t highlight_colour = 0;
  std::string text{};
  float size = 14;
  std::uint32_t colour = kCream;
  friend bool operator==(const PanelLine&, const PanelLine&) = default;
};

struct PanelRow {
  std::string title{};
  std::string detail{};
  std::string note{};       // a price, a state word or a button word
  std::string side_text{};  // under the note (a notice's level)
  std::optional<std::string> button_label{};
  PanelCommand button_command{};
  PanelCommand command{};
  PanelCommand shift_command{};  // used while Shift is held; none = the command
  std::string_view tag{};
  std::optional<std::string_view> section{};  // a heading above the row
  std::uint32_t tag_colour = kMuted;
  std::uint32_t title_colour = kCream;
  std::uint32_t count = 0;  // shown as "×" and the number when above 1
  std::uint32_t note_colour = kGold;
  std::uint32_t side_colour = kMuted;
  bool dimmed = false;
  bool acts = true;  // reacts to clicks and digit keys
  ov_rules::items::ItemKind icon = ov_rules::items::kNoItem;
  friend bool operator==(const PanelRow&, const PanelRow&) = default;
};

struct PanelModel {
  std::string title{};
  std::string right{};
  std::vector<PanelLine> lines{};
  std::string list_heading{};
  std::vector<PanelRow> rows{};
  std::string_view empty_text{};
  std::string_view back_label{};
  std::optional<std::string_view> tab1{};  // absent: no two-sided switch
  std::string_view tab2{};
  std::uint8_t selected_tab = 0;
  std::uint32_t right_colour = kGold;
  bool right_is_gold = false;  // drawn with the gold icon
  std::uint8_t hints = 0;      // key hint set: 0 talk, 1 shop and trader, 2 stash, 3 notice board
};

// The travelling trader at hand, as the play flow reads it from the trader and the player's dealings.
struct TraderOffer {
  ov_rules::items::ItemKind kind = ov_rules::items::kNoItem;
  bool bought = false;
};
struct TraderPanel {
  bool open = true;  // false while a fight is on
  double price_factor = 1.0;
  std::vector<TraderOffer> offers{};
};

// Whether the board shows danger words, and the levels from which a task counts as wild, perilous, deadly.
struct BoardDanger {
  bool show = false;
  double wild = 0, perilous = 0, deadly = 0;
};

// The barber's prices: a new cut, a colour, a beard, any two or more.
struct BarberPrices {
  std::uint32_t cut = 0, colour = 0, beard = 0, several = 0;
};

// The stash holds at most this many stacks.
inline constexpr std::uint32_t kStashStacks = 40;

// The base of every item row: the kind's name, description and icon, the title coloured by category and tier.
PanelRow item_row(PanelCommand command, ov_rules::items::ItemKind kind);
// What one item of `kind` is worth to the travelling trader.
std::uint32_t item_value(ov_rules::items::ItemKind kind);

// The haggle record of a shop, read from the shop view. `state` 255 is "not started".
struct Haggle {
  const std::vector<std::string>* tells = nullptr;
  std::string_view quote{};
  double offer = 0, agreed = 0, ask = 0, push = 0;
  std::uint8_t mood = 0;
  std::uint8_t state = 255;
};
// The haggle record of `shop`; none when the keeper does not bargain here now.
std::optional<Haggle> haggle_of(const ov_sim::view::ShopView& shop);
// The mood word of a haggle mood 0..3.
std::string_view haggle_mood_word(std::uint8_t mood);
// A fraction as a whole percentage: 0.12 gives "12%".
std::string percent(double fraction);

PanelRow haggle_row(std::uint8_t step, std::string title, std::string_view detail, std::string note);
// Appends the haggling rows of `haggle`'s state to `rows`; nothing for states 2 to 254.
void haggle_rows(const Haggle& haggle, std::vector<PanelRow>& rows);
// Appends the haggle lines shown under a shop's subtitle; `keeper` names the keeper.
void haggle_lines(const Haggle& haggle, std::string_view keeper, std::vector<PanelLine>& lines);

}  // namespace ov_app::ui::screens::panels
