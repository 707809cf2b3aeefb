// This file defines the barber's panel, the one panel the panel host draws without a `PanelModel`:
// `BarberState` (the looks last seen and the looks being chosen, the quote and the two portraits, kept
// between frames), `make_quote`, which prices and words a choice, `build`, which lays out the panel (the three
// steppers, the hair colour swatches, the quote, "Now" and "After" heads, "Back" and "Pay"), and `apply`,
// which reads the frame's events into the choice, a close or a payment. The host (panels_run.cpp) calls them
// in that order each frame the barber is on top.
#pragma once

#include "ov_app/ui/portrait.hpp"
#include "ov_app/screens/panels_model.hpp"
#include "ov_app/ui/tree.hpp"
#include "ov_rules/looks.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ov_app::ui::screens::barber {

using Looks = ov_rules::looks::Looks;

// What a choice costs and how it reads, with the inputs it was made from.
struct Quote {
  std::string text;
  std::uint32_t price = 0;
  bool can_pay = false;
  // The key: the quote is made anew when any of these differs.
  Looks last_seen;
  Looks chosen;
  std::uint32_t gold = 0;
  bool works = false;
};

// A portrait kept while its looks fields stay the same.
struct KeptPortrait {
  portrait::PortraitDesc desc;
  std::array<std::uint8_t, ov_rules::looks::kFieldCount> fields{};
};

// The barber's state in the panel host, for the whole game.
struct BarberState {
  Looks last_seen;  // the knight's looks when the barber last looked
  Looks chosen;     // the looks being chosen
  std::optional<Quote> quote;
  std::optional<KeptPortrait> now, after;
  std::uint32_t quotes_made = 0;  // how often a quote was made (it is remade only when its key changes)
  // This frame's keys.
  std::array<std::uint64_t, 3> steppers{};
  std::uint64_t swatches = 0;  // the swatch grid; 0 when not shown
  std::uint64_t back = 0, pay = 0;
};

// What the barber reads of the panel host each frame.
struct BarberInputs {
  Looks knight_looks;
  std::optional<panels::BarberPrices> prices;
  std::uint32_t gold = 0;
  bool works = false;  // a barber is at the shop at hand, which trades now
  portrait::PortraitState* portraits = nullptr;  // borrowed for the call; none draws empty heads
};

// The three looks fields the barber changes, in row order, with their row names.
inline constexpr std::array<std::size_t, 3> kFields = {ov_rules::looks::kHairStyle, ov_rules::looks::kHairColour,
                                                       ov_rules::looks::kBeard};

// The text a quote shows when there is nothing to pay for.
inline constexpr std::string_view kChooseText = "Choose a new cut, colour or beard.";

// Resets the choice to the knight's looks, as on opening.
void open(BarberState& state, const Looks& knight_looks);

// The quote of `chosen` against `last_seen` (its key filled in).
Quote make_quote(const Looks& last_seen, const Looks& chosen, const std::optional<panels::BarberPrices>& prices,
                 std::uint32_t gold, bool works);

// Follows the knight's looks, remakes the quote and the portraits when their keys changed, and builds the
// frame's tree at `root`.
void build(BarberState& state, tree::UiTree& tree, const BarberInputs& in, std::array<float, 2> root);

// What the frame's input asks of the host.
struct BarberAct {
  bool close = false;
  std::optional<std::array<std::uint8_t, 3>> pay;  // hair, hair colour, beard
};

// Reads the tree's events (after `handle_input`) into the choice; a close or a payment is for the host.
BarberAct apply(BarberState& state, const tree::UiTree& tree);

}  // namespace ov_app::ui::screens::barber
