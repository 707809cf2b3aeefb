/*
 * Runs the barber's panel from one `BarberState` kept between frames. `build` follows the knight's
 * looks, refreshes the quote and portraits, lays out the tree and stores the keys of its controls
 * in the state. `apply` then matches the tree's events against those stored keys, so it has to
 * follow the `build` that made them. A changed choice reaches the quote at the next `build`.
 */
#include "ov_app/screens/barber.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace ov_app::ui::screens::barber {
namespace {

namespace looks = ov_rules::looks;
using tree::Align;
using tree::Direction;
using tree::Justify;
using tree::NodeKind;
using tree::SizeRule;
using tree::UiStyle;

// Both tables share the row order of `kFields`, as do `steppers` and the `kCounts` table in
// `apply`; reordering one means reordering all of them.
constexpr std::array<std::string_view, 3> kRowNames = {"Hair", "Hair colour", "Beard"};
constexpr std::array<std::string_view, 3> kParts = {"a new cut", "a new colour", "a new beard"};
constexpr std::uint32_t kQuoteColour = panels::rgb(0xE8DCC0);
constexpr std::uint32_t kShortColour = panels::rgb(0xF0A050);

// The looks with only the barber's three fields set apart from `a`, flags included.
bool same_outside_barber(const Looks& a, const Looks& b) {
  if (a.helmet != b.helmet) return false;
  for (std::size_t f = 0; f < looks::kFieldCount; ++f) {
    if (std::find(kFields.begin(), kFields.end(), f) == kFields.end() && a.fields[f] != b.fields[f]) return false;
  }
  return true;
}

std::string_view option_name(std::size_t field, std::uint8_t value) {
  const auto names = looks::field_options(field);
  // A value beyond the known options shows as "?" instead of reading past the table.
  return value < names.size() ? names[value] : std::string_view("?");
}

// Keeps `kept` while its looks fields equal `of`'s, else describes `of` (flags byte cleared) anew.
void keep_portrait(std::optional<KeptPortrait>& kept, const Looks& of) {
  if (kept && kept->fields == of.fields) return;
  KeptPortrait p;
  p.desc.appearance = of;
  // The key compared above leaves this byte out, so clearing it keeps the description dependent on
  // nothing but the key.
  p.desc.appearance.helmet = 0;
  p.fields = of.fields;
  kept = std::move(p);
}

void space(tree::Builder& b, std::string_view name) {
  b.push(tree::named_key(b.key, name), NodeKind::Space, tree::SpaceData{});
  // Filling the width at zero height pushes the neighbours in a row to its two ends.
  b.last_node().width = SizeRule::fill();
  b.last_node().height = SizeRule::fixed(0);
}

}  // namespace

void open(BarberState& s, const Looks& knight_looks) {
  // The quote is left alone, because `build` compares its stored looks and remakes it when they
  // differ.
  s.last_seen = knight_looks;
  s.chosen = knight_looks;
}

// Counts the changed barber fields to pick a price, then words the result. One change costs its
// own price, while two or three cost the flat `several` price. With `several` = 15 and 20 gold by
// day, a new cut and beard read "A new cut and a new beard: 15 gold (any two or more together)."
// and can be paid.
Quote make_quote(const Looks& last_seen, const Looks& chosen, const std::optional<panels::BarberPrices>& prices,
                 std::uint32_t gold, bool works) {
  Quote q;
  q.last_seen = last_seen;
  q.chosen = chosen;
  q.gold = gold;
  q.works = works;
  std::array<bool, 3> differs{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    differs[i] = chosen.fields[kFields[i]] != last_seen.fields[kFields[i]];
    n += differs[i] ? 1 : 0;
  }
  std::uint32_t price = 0;
  if (prices && n == 1) {
    price = differs[0] ? prices->cut : differs[1] ? prices->colour : prices->beard;
  } else if (prices && n >= 2) {
    price = prices->several;
  }
  // Absent prices leave `price` at 0, so they end here too. The returned quote keeps price 0 and
  // `can_pay` false, which `build` reads as nothing to pay.
  if (!same_outside_barber(last_seen, chosen) || n == 0 || price == 0) {
    q.text = std::string(kChooseText);
    return q;
  }
  std::vector<std::string_view> parts;
  for (std::size_t i = 0; i < 3; ++i) {
    if (differs[i]) parts.push_back(kParts[i]);
  }
  std::string text(parts.front());
  if (parts.size() > 1) {
    std::string head(parts.front());
    // The loop stops before the last part, which is joined with "and": three changes give "a new
    // cut, a new colour and a new beard".
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) head += fmt::format(", {}", parts[i]);
    text = fmt::format("{} and {}", head, parts.back());
  }
  // `toupper` is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  text += fmt::format(": {} gold", price);
  if (n >= 2) text += " (any two or more together)";
  text += ".";
  // Closing hours come before the purse: at night the text never mentions a lack of gold, and
  // `can_pay` stays false however much the knight has.
  if (!works) {
    text += " The barber works by day.";
  } else if (gold >= price) {
    q.can_pay = true;
  } else {
    text += fmt::format(" You have {} gold.", gold);
  }
  q.text = std::move(text);
  // The price is set even when the knight cannot pay, so that `build` can tell this case from an
  // empty choice.
  q.price = price;
  return q;
}

void build(BarberState& s, tree::UiTree& t, const BarberInputs& in, std::array<float, 2> root) {
  // Any change in the knight's looks drops a choice in progress and starts again from the new
  // looks.
  if (in.knight_looks != s.last_seen) open(s, in.knight_looks);
  // The empty check comes first because the later comparisons dereference the quote.
  const bool stale = !s.quote || s.quote->last_seen != s.last_seen || s.quote->chosen != s.chosen ||
                     s.quote->gold != in.gold || s.quote->works != in.works;
  if (stale) {
    s.quote = make_quote(s.last_seen, s.chosen, in.prices, in.gold, in.works);
    ++s.quotes_made;
  }
  keep_portrait(s.now, s.last_seen);
  keep_portrait(s.after, s.chosen);
  // This reference stays valid to the end of the function because nothing below replaces
  // `s.quote`.
  const Quote& q = *s.quote;

  const float w = root[0], h = root[1];
  const bool small = h <= 480;
  const float side = small ? 76.0f : 112.0f;
  const float q_w = std::clamp(w - 32.0f, 200.0f, 720.0f);

  UiStyle root_style;
  root_style.cross = Align::Center;
  root_style.justify = Justify::Center;
  tree::Builder b = t.begin(root, root_style);

  UiStyle panel_style = tree::box_style(Direction::Column, 6, Align::Stretch);
  const float pad = small || w <= 520 ? 12.0f : 24.0f;
  panel_style.pad_left = panel_style.pad_right = panel_style.pad_top = panel_style.pad_bottom = pad;
  panel_style.panel = 1;
  const std::uint64_t panel_key = tree::named_key(b.key, "barber");
  const std::uint32_t panel = b.push(panel_key, NodeKind::Box, panel_style);
  // The lower limit of `q_w` can exceed a narrow screen, so the width is capped again: at w = 200,
  // `q_w` is 200 but the panel is 168 wide.
  b.last_node().width = SizeRule::fixed(std::min(q_w, w - 32.0f));
  const auto saved_panel = b.enter(panel, panel_key);

  b.push(tree::tag_key(b.key, "title"), NodeKind::Heading,
         tree::HeadingData{small ? 20.0f : 26.0f, b.tree->append_text("The barber")});

  const std::uint64_t body_key = tree::named_key(b.key, "body");
  const std::uint32_t body = b.push(body_key, NodeKind::Box, tree::box_style(Direction::Row, 16, Align::Start));
  const auto saved_body = b.enter(body, body_key);

  const std::uint64_t rows_key = tree::named_key(b.key, "rows");
  const std::uint32_t rows = b.push(rows_key, NodeKind::Box, tree::box_style(Direction::Column, 8, Align::Stretch));
  b.fill();
  const auto saved_rows = b.enter(rows, rows_key);
  // Cleared on each build, so that `apply` does not match events against a grid from an earlier
  // frame when this one is too low to show it.
  s.swatches = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint64_t row_key = tree::index_key(tree::named_key(b.key, "head"), i);
    const std::uint32_t row = b.push(row_key, NodeKind::Box, tree::box_style(Direction::Row, 10, Align::Center));
    b.last_node().width = SizeRule::fill();
    const auto saved_row = b.enter(row, row_key);
    b.label(kRowNames[i], 16, 0);
    space(b, "gap");
    s.steppers[i] = b.stepper("step", option_name(kFields[i], s.chosen.fields[kFields[i]]), 140);
    b.leave(saved_row, row);
    if (i == 1 && !small) {
      UiStyle grid = tree::box_style(Direction::Grid, 6, Align::Center);
      grid.columns = 7;
      s.swatches = tree::named_key(b.key, "swatches");
      const std::uint32_t swatches = b.push(s.swatches, NodeKind::Box, grid);
      const auto saved_grid = b.enter(swatches, s.swatches);
      const auto colours = looks::hair_colour_swatches();
      const auto names = looks::field_options(looks::kHairColour);
      for (std::size_t j = 0; j < colours.size(); ++j) {
        const bool selected = s.chosen.fields[looks::kHairColour] == j;
        // `apply` recomputes this key from `s.swatches` and the colour's index, so both places
        // must derive it the same way.
        b.push(tree::index_key(b.key, j), NodeKind::Swatch, tree::SwatchData{panels::rgb(colours[j]), selected});
        b.last_node().tip = b.tree->append_text(names[j]);
      }
      b.leave(saved_grid, swatches);
    }
  }
  // The warning colour marks a priced choice that cannot be paid now, whether for lack of gold or
  // because the barber is not working.
  const bool plain = q.price == 0 || q.can_pay;
  // The text gets what the two portraits and the gaps leave, but at least 160. At 1280 by 720 that
  // is 720 - 224 - 80 = 416.
  b.para(q.text, 14, plain ? kQuoteColour : kShortColour, std::max(q_w - 2 * side - 80.0f, 160.0f));
  b.leave(saved_rows, rows);

  const std::uint64_t heads_key = tree::named_key(b.key, "heads");
  const std::uint32_t heads = b.push(heads_key, NodeKind::Box, tree::box_style(Direction::Row, 12, Align::Start));
  const auto saved_heads = b.enter(heads, heads_key);
  const std::array<std::pair<const std::optional<KeptPortrait>*, std::string_view>, 2> shown = {
      {{&s.now, "Now"}, {&s.after, "After"}}};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::uint64_t head_key = tree::index_key(tree::named_key(b.key, "head"), i);
    const std::uint32_t head = b.push(head_key, NodeKind::Box, tree::box_style(Direction::Column, 4, Align::Center));
    const auto saved_head = b.enter(head, head_key);
    std::optional<std::array<float, 4>> uv;
    // Both portraits were filled by `keep_portrait` above, so the dereference holds. Without a
    // portrait state `uv` stays empty, yet the image still takes its square and the layout does
    // not shift.
    if (in.portraits != nullptr) uv = portrait::portrait_of(*in.portraits, (*shown[i].first)->desc);
    b.image(uv, side, side);
    b.label(shown[i].second, 13, 2);
    b.leave(saved_head, head);
  }
  b.leave(saved_heads, heads);
  b.leave(saved_body, body);

  const std::uint64_t actions_key = tree::named_key(b.key, "actions");
  const std::uint32_t actions = b.push(actions_key, NodeKind::Box, tree::box_style(Direction::Row, 8, Align::Center));
  b.last_node().width = SizeRule::fill();
  const auto saved_actions = b.enter(actions, actions_key);
  s.back = b.button("back", "Back", 0);
  space(b, "gap");
  // The flags apply to what is pushed next, so they are set just for "Pay" and put back straight
  // after.
  b.flags = q.can_pay ? tree::kEnabled : 0;
  s.pay = b.button("pay", "Pay", 1);
  b.flags = tree::kEnabled;
  b.leave(saved_actions, actions);
  b.leave(saved_panel, panel);
  // Focus starts on "Back" while paying is not possible, so it does not land on a disabled button.
  t.default_focus = q.can_pay ? s.pay : s.back;
}

BarberAct apply(BarberState& s, const tree::UiTree& t) {
  static constexpr std::array<std::uint8_t, 3> kCounts = {looks::kRadix[looks::kHairStyle],
                                                          looks::kRadix[looks::kHairColour],
                                                          looks::kRadix[looks::kBeard]};
  BarberAct act;
  bool back_clicked = false, pay_clicked = false;
  for (const tree::UiEvent& e : t.events) {
    if (e.kind == tree::EventKind::ChoiceChanged) {
      for (std::size_t i = 0; i < 3; ++i) {
        // Index 0 steps back and index 1 changes nothing; other indices step forward.
        if (e.key != s.steppers[i] || e.index == 1) continue;
        std::uint8_t& value = s.chosen.fields[kFields[i]];
        const std::uint8_t count = kCounts[i];
        // Adding `count` - 1 steps back without going below zero. With 8 options, 0 goes back to 7
        // and 7 goes forward to 0.
        value = static_cast<std::uint8_t>(e.index == 0 ? (value + count - 1) % count : (value + 1) % count);
      }
    } else if (e.kind == tree::EventKind::Activated) {
      // A zero `s.swatches` means that no grid was built, so no colour keys are derived from it.
      for (std::uint64_t j = 0; s.swatches != 0 && j < kCounts[1]; ++j) {
        if (e.key == tree::index_key(s.swatches, j)) s.chosen.fields[looks::kHairColour] = static_cast<std::uint8_t>(j);
      }
      back_clicked = back_clicked || e.key == s.back;
      pay_clicked = pay_clicked || e.key == s.pay;
    }
  }
  // Leaving wins when both arrive in one frame, so nothing is paid. The decision waits until the
  // loop ends, and a payment therefore carries the choice after all of the frame's events.
  if (t.back || back_clicked) {
    act.close = true;
  } else if (pay_clicked) {
    act.pay = std::array<std::uint8_t, 3>{s.chosen.fields[looks::kHairStyle], s.chosen.fields[looks::kHairColour],
                                          s.chosen.fields[looks::kBeard]};
  }
  return act;
}

}  // namespace ov_app::ui::screens::barber
