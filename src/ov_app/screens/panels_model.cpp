/*
 * Builds the `PanelModel` that the panels are drawn from. `build_model` empties the previous
 * model, lets the builder for the top panel's kind fill it, and adds the status line last. The
 * builders read `PanelState` and write only text, colours and rows; a row carries the
 * `PanelCommand` that stands for choosing it, so nothing is bought, sold or moved here. Haggling
 * has helpers of its own: `haggle_of` turns the shop view into a `Haggle`, from which
 * `haggle_lines` and `haggle_rows` make the keeper's words and the player's steps.
 */
#include "ov_app/screens/panels_model.hpp"

#include "ov_app/screens/panels.hpp"
#include "ov_sim/records/trader_prices.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ov_app::ui::screens::panels {
namespace {

namespace items = ov_rules::items;
using ov_sim::view::ShopView;

// The price `factor` times `base`, rounded up, for a factor above 1.
std::uint32_t raised(double factor, std::uint32_t base) {
  // Written as a negation so that a NaN factor also gives the base price. A factor below 1 does
  // not lower it.
  if (!(factor > 1.0)) return base;
  // A factor of 1.25 on 15 gives 18.75, so 19.
  const double price = std::ceil(factor * static_cast<double>(base));
  // Casting a double beyond the target's range is undefined, so a price too large, infinite or NaN
  // becomes the largest value before the cast.
  if (!(price < 4294967295.0)) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::max(price, 0.0));
}

std::string gold_text(std::uint32_t gold) { return fmt::format("{}", gold); }

void talk_model(const PanelState& s, PanelModel& m) {
  m.title = s.title;
  m.hints = 0;
  m.back_label = "Leave";
  // Other moods leave `right` empty, as `build_model` cleared it.
  if (s.mood == 1) {
    m.right = "cold";
    m.right_colour = rgb(0x9AB0C8);
  } else if (s.mood == 2) {
    m.right = "afraid of you";
    m.right_colour = kWarm;
  }
  static constexpr std::string_view kMine = "\u203a ";
  for (const TalkEntry& said : s.lines) {
    PanelLine line;
    if (said.from_player) {
      line.text = fmt::format("{}{}", kMine, said.text);
      line.size = 13;
      line.colour = kReply;
    } else {
      line.text = said.text;
      line.size = said.faded ? 13 : 16;
      line.colour = said.faded ? kFaint : kCream;
    }
    if (said.span) {
      // Spans count bytes of the bare text, so the mark set before a player's line moves them. In
      // UTF-8 it takes 4 bytes, 3 for the sign and 1 for the space: {10, 16} becomes {14, 20}.
      const std::uint64_t shift = said.from_player ? kMine.size() : 0;
      line.highlight = std::pair<std::uint64_t, std::uint64_t>{said.span->first + shift, said.span->second + shift};
      line.highlight_colour = rgb(0xF2C94C);
    }
    m.lines.push_back(std::move(line));
  }
  // The place in this table is the topic's number, which the row sends back as `.a`. The order
  // therefore has to agree with `topic_question`, which holds topics 1 to 8 without the first
  // entry here.
  static constexpr std::array<std::string_view, 9> kTopics = {
      "Let's trade", "What do you do?", "What's the news?", "Heard anything of note?", "Where's the inn?",
      "Where's the smith?", "Where can I buy things?", "Farewell", "Any work?"};
  for (const std::uint8_t topic : s.choices) {
    // Choices come in as plain bytes; one past the table is dropped instead of read out of bounds.
    if (topic >= kTopics.size()) continue;
    PanelRow row;
    row.title = kTopics[topic];
    row.command = {.kind = CommandKind::Ask, .a = topic};
    m.rows.push_back(std::move(row));
  }
}

// The bag places a pack of `kind` gives; 0 for kinds that are no pack.
std::uint32_t pack_places(items::ItemKind kind) {
  // `kind` has to be below `kItemKindCount`; the caller filters on that first.
  const items::ItemDef& def = items::item_def(kind);
  if (def.places == 0) return 0;
  // Kits are held between 12 and 20: 8 places count as 12, 24 as 20. Any other kind with places
  // counts as 12, whatever its own number says.
  return def.category == items::ItemCategory::Kit ? std::clamp<std::uint32_t>(def.places, 12, 20) : 12;
}

void shop_buy_rows(const PanelState& s, const ShopView& shop, const std::optional<Haggle>& haggle, PanelModel& m) {
  const bool open = shop.served;
  m.list_heading = !open ? "Shut now" : shop.fence ? "Buys anything, for a third" : "For sale";
  bool haggled_first = false;
  // In states 0 and 1 a bargain is under way, so its steps go above the goods. The flag keeps them
  // from being added a second time at the end.
  if (open && haggle && haggle->state <= 1) {
    haggle_rows(*haggle, m.rows);
    haggled_first = true;
  }
  for (const ov_sim::view::ShopGoods& good : shop.goods) {
    if (good.kind >= items::kItemKindCount) continue;
    PanelRow row = item_row({.kind = CommandKind::Buy, .a = good.kind}, good.kind);
    const std::uint32_t places = pack_places(good.kind);
    // `bag.size()` counts places, empty ones included. With a bag of 16 places, a pack that gives
    // 12 is no gain and its row is dimmed.
    const bool full = places > 0 && s.bag.size() >= places;
    // Being sold out comes before the other notes. When the shop is shut the price still shows, on
    // a dimmed row.
    if (good.count == 0) {
      row.note = "Sold out";
      row.dimmed = true;
    } else {
      row.note = full ? std::string("Yours holds as much") : fmt::format("{} g", good.price);
      row.dimmed = !open || full || s.gold < good.price;
    }
    m.rows.push_back(std::move(row));
  }
  if (shop.beds != 0) {
    PanelRow row;
    row.title = "A bed for the night";
    row.detail = "Sleep till morning, whole again.";
    row.note = fmt::format("{} g", shop.bed_price);
    row.command = {.kind = CommandKind::Bed};
    row.icon = items::kCandles;
    row.dimmed = s.gold < shop.bed_price || !open;
    m.rows.push_back(std::move(row));
  }
  // The strongbox row is not dimmed when the shop is shut. The barber's row is nested here, so it
  // appears only where there is a strongbox, and it is dimmed when the shop is shut or after
  // hours.
  if (shop.strongbox) {
    PanelRow row;
    row.title = "Your strongbox";
    row.detail = fmt::format("{} gold and {} of {} stacks put by: safe from a death, kept at every inn.", s.stash_gold,
                             s.stash.size(), kStashStacks);
    row.note = "Open";
    row.command = {.kind = CommandKind::OpenStash};
    row.icon = items::kSack;
    m.rows.push_back(std::move(row));
    if (s.barber) {
      PanelRow barber;
      barber.title = "Barber";
      barber.detail = "A new cut, colour or beard, seen to in the inn's back room.";
      barber.command = {.kind = CommandKind::OpenBarber};
      barber.dimmed = !open || shop.after_hours;
      m.rows.push_back(std::move(barber));
    }
  }
  // In effect this adds only the invitation of state 255: for states 2 to 254 `haggle_rows`
  // returns without a row.
  if (open && !haggled_first && haggle) haggle_rows(*haggle, m.rows);
  m.empty_text = "Nothing to sell you. Show what you have.";
}

void shop_sell_rows(const PanelState& s, const ShopView& shop, PanelModel& m) {
  m.list_heading = "What they give for one";
  // The limit of 256 keeps the place within the byte the command carries.
  for (std::size_t i = 0; i < s.bag.size() && i < 256; ++i) {
    const items::ItemStack& place = s.bag[i];
    if (place.is_empty() || place.kind >= items::kItemKindCount) continue;
    // The command names the place in the bag, not the row. With place 1 empty, the second row
    // stands for place 2.
    const auto at = static_cast<std::uint8_t>(i);
    PanelRow row = item_row({.kind = CommandKind::Sell, .a = at}, place.kind);
    row.count = place.count;
    if (place.state == items::StackState::Bound) {
      row.detail = fmt::format("Stolen \u00b7 {}", items::item_def(place.kind).description);
    }
    // Offers run parallel to the bag's places; a place beyond the list counts as an empty offer.
    const ov_sim::view::SellOffer offer = i < shop.offers.size() ? shop.offers[i] : ov_sim::view::kOfferEmpty;
    // The low byte is the verdict, and 0 means they buy it. Otherwise the next byte decides the
    // note, unless the verdict is 2: 0x0101 reads "Stolen here", 0x0102 "Not their trade".
    const std::uint64_t verdict = offer & 0xffu;
    if (verdict == 0) {
      const std::uint32_t price = ov_sim::view::offer_price(offer);
      row.note = fmt::format("{} g", price);
      if (place.count >= 2) {
        // `.b = 1` marks the whole stack. The shift command and the extra button share it, and a
        // single item gets neither, as the plain command already sells it.
        const PanelCommand all{.kind = CommandKind::Sell, .a = at, .b = 1};
        row.shift_command = all;
        // Widened to 64 bits before multiplying, so a large stack at a high price does not wrap.
        row.button_label = fmt::format("All {} for {}", place.count, std::uint64_t{place.count} * price);
        row.button_command = all;
      }
    } else if (verdict != 2 && ((offer >> 8) & 0xffu) != 0) {
      row.note = "Stolen here";
      row.note_colour = kWarm;
      row.dimmed = true;
    } else {
      row.note = "Not their trade";
      row.note_colour = kMuted;
      row.dimmed = true;
    }
    m.rows.push_back(std::move(row));
  }
  m.empty_text = "Your bag is empty.";
}

void shop_model(const PanelState& s, PanelModel& m) {
  m.hints = 1;
  m.back_label = "Back";
  // Without a view there is no keeper, price or tab to show; the panel keeps just its hints, its
  // back label and any status.
  if (!s.shop) return;
  const ShopView& shop = *s.shop;
  // The result points into `shop`, which outlives it here; it must not be kept past this build.
  const std::optional<Haggle> haggle = haggle_of(shop);
  m.title = shop.title;
  m.right = gold_text(s.gold);
  m.right_is_gold = true;

  PanelLine sub{.text = fmt::format("{}, {}", shop.keeper_name, shop.town_name), .size = 13, .colour = kMuted};
  if (shop.after_hours) sub.text += " \u00b7 after hours: dearer";
  if (shop.price_factor > 1.0) {
    sub.text += " \u00b7 ";
    // Measured after the separator, so the dot keeps the line's own colour. The end is taken
    // before anything more is appended, which leaves the later remarks out of the highlight.
    const std::uint64_t start = sub.text.size();
    sub.text += fmt::format("they know of you: prices \u00d7{:.2f}", shop.price_factor);
    sub.highlight = std::pair<std::uint64_t, std::uint64_t>{start, sub.text.size()};
    sub.highlight_colour = kWarm;
  }
  // State 2 with nothing agreed means the haggling ended without a bargain, so there is no
  // discount to name.
  if (haggle && haggle->state == 2 && haggle->agreed > 0) {
    sub.text += fmt::format(" \u00b7 haggled: {} off today", percent(haggle->agreed));
  }
  if (shop.others_at_counter == 1) {
    sub.text += " \u00b7 another knight at the counter";
  } else if (shop.others_at_counter >= 2) {
    sub.text += fmt::format(" \u00b7 {} others at the counter", shop.others_at_counter);
  }
  m.lines.push_back(std::move(sub));
  const bool buy = s.shop_side == 0;
  // Only the "Buy" side of a serving shop shows the keeper's words, the side on which
  // `shop_buy_rows` may offer the steps.
  if (shop.served && buy && haggle) haggle_lines(*haggle, shop.keeper_name, m.lines);
  m.tab1 = "Buy";
  m.tab2 = "Sell";
  m.selected_tab = s.shop_side == 0 ? 0 : 1;
  if (buy) {
    shop_buy_rows(s, shop, haggle, m);
  } else {
    shop_sell_rows(s, shop, m);
  }
}

void trader_model(const PanelState& s, PanelModel& m) {
  m.title = "The trader";
  m.hints = 1;
  m.back_label = "Leave";
  m.right = gold_text(s.gold);
  m.right_is_gold = true;
  // The title, the purse and the back label are set before this, so the panel is still readable
  // without the trader's view.
  if (!s.trader) return;
  const TraderPanel& t = *s.trader;
  if (t.open && t.price_factor > 1.0) {
    m.lines.push_back({.text = fmt::format("He knows of you: prices \u00d7{:.2f}", t.price_factor), .size = 13,
                       .colour = kWarm});
  } else if (!t.open) {
    m.lines.push_back({.text = "Shut while the fight is on", .size = 13, .colour = kMuted});
  }
  m.tab1 = "Buy";
  m.tab2 = "Sell";
  m.selected_tab = s.shop_side == 0 ? 0 : 1;
  if (s.shop_side == 0) {
    m.list_heading = t.open ? "For sale" : "Shut now";
    // Each entry is a kind and its price before the factor. The command carries only the position
    // in this table, so changing the order changes what a `BuySupply` command refers to.
    static constexpr std::array<std::pair<items::ItemKind, std::uint32_t>, 4> kSupplies = {
        {{items::kHealthPotion, 20}, {items::kManaPotion, 20}, {items::kTonic, 15}, {items::kMeatLarge, 10}}};
    for (std::size_t i = 0; i < kSupplies.size(); ++i) {
      PanelRow row = item_row({.kind = CommandKind::BuySupply, .a = static_cast<std::uint8_t>(i)}, kSupplies[i].first);
      // At a factor of 1.25 a potion at 20 costs 25 and the tonic at 15 costs 19. The purse is
      // compared with this raised price, the same one the note shows.
      const std::uint32_t price = raised(t.price_factor, kSupplies[i].second);
      row.note = fmt::format("{} g", price);
      row.dimmed = s.gold < price || !t.open;
      m.rows.push_back(std::move(row));
    }
    for (std::size_t j = 0; j < t.offers.size() && j < 256; ++j) {
      const TraderOffer& offer = t.offers[j];
      if (offer.kind >= items::kItemKindCount) continue;
      PanelRow row = item_row({.kind = CommandKind::BuyOffer, .a = static_cast<std::uint8_t>(j)}, offer.kind);
      const std::uint32_t price = raised(t.price_factor, item_value(offer.kind));
      // A bought offer keeps its row, dimmed, and the offers after it keep their positions, which
      // is what their commands name.
      if (offer.bought) {
        row.note = "Bought";
        row.dimmed = true;
      } else {
        row.note = fmt::format("{} g", price);
        row.dimmed = s.gold < price || !t.open;
      }
      if (j == 0) row.section = "On offer";
      m.rows.push_back(std::move(row));
    }
  } else {
    m.list_heading = "What he gives for one";
    for (std::size_t i = 0; i < s.bag.size() && i < 256; ++i) {
      const items::ItemStack& place = s.bag[i];
      if (place.is_empty() || place.kind >= items::kItemKindCount) continue;
      const auto at = static_cast<std::uint8_t>(i);
      PanelRow row = item_row({.kind = CommandKind::SellTrader, .a = at}, place.kind);
      row.count = place.count;
      const bool stolen = place.state == items::StackState::Bound;
      if (stolen) row.detail = fmt::format("Stolen: half \u00b7 {}", items::item_def(place.kind).description);
      // Worked out from the stack alone: `price_factor` raises what the player pays and is not
      // applied to what he gives.
      const std::uint32_t price = ov_sim::systems::trader::sale_price(place);
      row.note = fmt::format("{} g", price);
      if (place.count >= 2) {
        const PanelCommand all{.kind = CommandKind::SellTrader, .a = at, .b = 1};
        row.shift_command = all;
        row.button_label = fmt::format("All {} for {}", place.count, std::uint64_t{place.count} * price);
        row.button_command = all;
      }
      m.rows.push_back(std::move(row));
    }
  }
  m.empty_text = "Your bag is empty.";
}

void stash_model(const PanelState& s, PanelModel& m) {
  m.title = "Your strongbox";
  m.hints = 2;
  m.back_label = "Back";
  m.right = gold_text(s.gold);
  m.right_is_gold = true;
  m.lines.push_back({.text = fmt::format("{} of {} stacks \u00b7 safe from a death \u00b7 kept at every inn",
                                         s.stash.size(), kStashStacks),
                     .size = 13,
                     .colour = kMuted});
  m.tab1 = "Take out";
  m.tab2 = "Put in";
  m.selected_tab = s.stash_side == 0 ? 0 : 1;
  if (s.stash_side == 0) {
    PanelRow gold;
    const std::uint32_t k = s.stash_gold;
    gold.title = fmt::format("{} gold", k);
    gold.icon = items::kGold;
    if (k > 0) {
      // The plain choice moves at most 10 gold, the shift choice all of it. With 37 put by, the
      // row offers 10 and the button "Take all 37"; with 7 both commands take 7, so no button is
      // added.
      const std::uint32_t a = std::min<std::uint32_t>(k, 10);
      gold.detail = fmt::format("Take out {}", a);
      gold.note = "Take";
      gold.command = {.kind = CommandKind::TakeOut, .value = a};
      gold.shift_command = {.kind = CommandKind::TakeOut, .value = k};
      if (k > 10) {
        gold.button_label = fmt::format("Take all {}", k);
        gold.button_command = gold.shift_command;
      }
    } else {
      gold.detail = "No gold put by yet";
      // The row stays to show that gold can be kept here, but with nothing to take it has no
      // action.
      gold.acts = false;
    }
    m.rows.push_back(std::move(gold));
    for (std::size_t i = 0; i < s.stash.size() && i < 256; ++i) {
      const items::ItemStack& stack = s.stash[i];
      if (stack.kind >= items::kItemKindCount) continue;
      // `.a = 1` marks a stack, where the gold commands leave `.a` unset; `.b` is its place and
      // `.value` the number to move. Taking out moves the whole stack at once.
      PanelRow row = item_row(
          {.kind = CommandKind::TakeOut, .a = 1, .b = static_cast<std::uint8_t>(i), .value = stack.count}, stack.kind);
      row.note = "Take";
      row.count = stack.count;
      m.rows.push_back(std::move(row));
    }
    if (s.stash.empty()) {
      m.lines.push_back(
          {.text = "Nothing put by. What you leave here is safe from a death, and waits for you at any inn.",
           .size = 13,
           .colour = kFaint});
    }
  } else {
    const std::uint32_t g = s.gold;
    // An empty purse gets no row, unlike the empty strongbox on the other side.
    if (g > 0) {
      const std::uint32_t a = std::min<std::uint32_t>(g, 10);
      PanelRow gold;
      gold.title = fmt::format("Put in {} gold", a);
      gold.detail = fmt::format("Of the {} you carry", g);
      gold.command = {.kind = CommandKind::PutIn, .value = a};
      gold.shift_command = {.kind = CommandKind::PutIn, .value = g};
      gold.icon = items::kGold;
      // True only above 10 gold; up to there the plain choice already puts in everything.
      if (a < g) {
        gold.button_label = fmt::format("All {}", g);
        gold.button_command = gold.shift_command;
      }
      m.rows.push_back(std::move(gold));
    }
    for (std::size_t i = 0; i < s.bag.size() && i < 256; ++i) {
      const items::ItemStack& place = s.bag[i];
      if (place.is_empty() || place.kind >= items::kItemKindCount) continue;
      const auto at = static_cast<std::uint8_t>(i);
      // Putting in moves one item by default, and the shift command or the button moves the stack.
      // Taking out has no such split.
      PanelRow row = item_row({.kind = CommandKind::PutIn, .a = 1, .b = at, .value = 1}, place.kind);
      row.note = "Put in";
      row.count = place.count;
      if (place.count >= 2) {
        const PanelCommand all{.kind = CommandKind::PutIn, .a = 1, .b = at, .value = place.count};
        row.shift_command = all;
        row.button_label = fmt::format("All {}", place.count);
        row.button_command = all;
      }
      m.rows.push_back(std::move(row));
    }
    m.empty_text = "Nothing to put by.";
  }
}

void watch_model(const PanelState& s, PanelModel& m) {
  m.hints = 3;
  m.back_label = "Leave";
  m.empty_text = "Nothing pinned here today. Come back tomorrow.";
  // The empty text is set before this, so a board without a view still reads as one with nothing
  // pinned.
  if (!s.board_view) return;
  const ov_sim::systems::postings::BoardView& board = *s.board_view;
  m.title = board.watch_only == 1 ? fmt::format("The watch of {}: bounties", board.town)
                                  : fmt::format("Notice board \u00b7 {}", board.town);
  m.right = fmt::format("Yours: {} of {} open", board.open_count, board.open_limit);
  m.right_colour = kMuted;
  if (board.headline) m.lines.push_back({.text = *board.headline, .size = 13, .colour = rgb(0xFF9A7A)});
  // Indexed by `availability`: 0 to 2 are reasons for refusal, and any higher value means the
  // notice can be taken.
  static constexpr std::array<std::string_view, 3> kRefusals = {
      "Not for one the watch wants", "For one the town knows better", "Five open already"};
  for (const ov_sim::systems::postings::BoardEntry& notice : board.entries) {
    PanelRow row;
    row.title = notice.title;
    const bool bounty = notice.kind <= 1;
    row.tag = bounty ? "Bounty" : notice.kind == 2 ? "Letter" : "Goods";
    row.tag_colour = bounty ? rgb(0xE88A6A) : notice.kind == 2 ? rgb(0x9AB8E0) : rgb(0xB8D08A);
    row.command = {.kind = CommandKind::Inform};
    row.note = fmt::format("{} gold", notice.pay);
    // A `reward` outside the item kinds stands for no item, and the note then names the gold
    // alone.
    if (notice.reward < items::kItemKindCount) {
      row.note += fmt::format(" + {}", items::item_def(notice.reward).name);
    }
    const double level = notice.level;
    if (s.danger.show) {
      std::string_view word = "calm";
      row.side_colour = rgb(0x8AD08A);
      // Tested from the highest limit down, so the first match is the worst that applies; this
      // relies on the limits rising from `wild` to `deadly`. A limit counts as reached when equal:
      // with limits 5, 10 and 15, level 10 reads "perilous".
      if (level >= s.danger.deadly) {
        word = "deadly";
        row.side_colour = rgb(0xFF6A5A);
      } else if (level >= s.danger.perilous) {
        word = "perilous";
        row.side_colour = rgb(0xF0A050);
      } else if (level >= s.danger.wild) {
        word = "wild";
        row.side_colour = rgb(0xE8D070);
      }
      row.side_text = fmt::format("Lv {} \u00b7 {}", notice.level, word);
    } else {
      row.side_text = fmt::format("Lv {}", notice.level);
    }
    // Has to follow the block above, since it replaces the colour chosen there from the level.
    if (notice.availability == 0) row.side_colour = kWarm;
    const PanelCommand drop{.kind = CommandKind::DropNotice, .value = notice.id};
    // State 2 is finished and 1 is taken; any other value is a notice the player does not hold. A
    // finished one keeps the `Inform` command set above, and only its button acts on it.
    if (notice.line_state == 2) {
      row.detail = fmt::format("Done: paid in {}", notice.town);
      row.title_colour = rgb(0x8AD08A);
      row.button_label = "Drop";
      row.button_command = drop;
    } else if (notice.line_state == 1) {
      std::string days;
      // Without a day count the text stays empty, and the detail reads "Taken" with no time limit.
      if (notice.days_left) {
        days = *notice.days_left == 0   ? std::string(" \u00b7 last day")
               : *notice.days_left == 1 ? std::string(" \u00b7 1 day left")
                                        : fmt::format(" \u00b7 {} days left", *notice.days_left);
      }
      if (notice.kind == 3) {
        // A missing need counts as 1 and a missing stock as 0, so the row starts at 0/1, dimmed.
        const std::uint32_t need = notice.need.value_or(1);
        const std::uint32_t have = notice.have.value_or(0);
        // Capped at the need: carrying 7 of 5 reads 5/5.
        row.detail = fmt::format("Taken{} \u00b7 hand over {}/{}", days, std::min(have, need), need);
        row.command = {.kind = CommandKind::HandOver, .value = notice.id};
        row.dimmed = have < need;
      } else {
        row.detail = fmt::format("Taken{} \u00b7 {}", days, notice.body);
      }
      row.button_label = "Drop";
      row.button_command = drop;
    } else {
      row.command = {.kind = CommandKind::TakeNotice, .value = notice.id};
      // A refused notice still shows its text after the reason, and is dimmed.
      if (notice.availability < kRefusals.size()) {
        row.detail = fmt::format("{} \u00b7 {}", kRefusals[notice.availability], notice.body);
        row.dimmed = true;
      } else {
        row.detail = notice.body;
      }
    }
    m.rows.push_back(std::move(row));
  }
}

}  // namespace

PanelRow item_row(PanelCommand command, items::ItemKind kind) {
  PanelRow row;
  row.command = command;
  // An unknown kind gives a row with its command and no text, and `item_def` is not asked about
  // it.
  if (kind >= items::kItemKindCount) return row;
  const items::ItemDef& def = items::item_def(kind);
  row.title = def.name;
  row.detail = def.description;
  row.icon = kind;
  if (def.category == items::ItemCategory::Trinket) {
    row.title_colour = rgb(0xF0B050);
  } else if (def.category == items::ItemCategory::Gear) {
    static constexpr std::array<std::uint32_t, 4> kTiers = {rgb(0xE8DCC0), rgb(0x6FD06A), rgb(0x5A9CF0),
                                                            rgb(0xB46CF0)};
    // Tiers above 3 share the last colour, so the index stays inside the table.
    row.title_colour = kTiers[std::min<std::size_t>(def.tier, 3)];
  }
  return row;
}

std::uint32_t item_value(items::ItemKind kind) { return ov_sim::systems::trader::item_value(kind); }

std::optional<Haggle> haggle_of(const ShopView& shop) {
  // No list at all means there is no haggling here; a list that is present but empty still gives a
  // `Haggle`.
  if (!shop.haggle_lines) return std::nullopt;
  Haggle h;
  // Borrowed from `shop`, so the result is valid only as long as that view is alive and unchanged.
  h.tells = &*shop.haggle_lines;
  h.quote = shop.haggle_word;
  h.offer = shop.haggle_at;
  h.agreed = shop.haggle_agreed;
  h.ask = shop.haggle_step_small;
  h.push = shop.haggle_step_big;
  h.mood = shop.haggle_mood;
  // Before the day's first exchange the view shows an open standing with no word of the keeper's yet.
  h.state = shop.haggle_state == 0 && shop.haggle_word.empty() ? 255 : shop.haggle_state;
  return h;
}

std::string_view haggle_mood_word(std::uint8_t mood) {
  static constexpr std::array<std::string_view, 4> kWords = {"patient", "willing to listen", "getting short with you",
                                                            "at their last word"};
  // Moods above 3 read as the last one.
  return kWords[std::min<std::size_t>(mood, 3)];
}

std::string percent(double fraction) {
  const double v = std::round(fraction * 100.0);
  // Halves round away from zero: 0.125 gives "13%". Infinity and NaN read "0%", and the clamp
  // keeps the cast within the range of the integer.
  return fmt::format("{}%", std::isfinite(v) ? static_cast<long long>(std::clamp(v, -1e15, 1e15)) : 0);
}

PanelRow haggle_row(std::uint8_t step, std::string title, std::string_view detail, std::string note) {
  PanelRow row;
  row.title = std::move(title);
  row.detail = detail;
  row.note = std::move(note);
  // The step is all the command tells. As `haggle_rows` numbers them, 0 begins, 1 asks, 2 pushes
  // hard, 3 takes the offer and 4 leaves it.
  row.command = {.kind = CommandKind::Haggle, .a = step};
  row.icon = items::kGold;
  return row;
}

void haggle_rows(const Haggle& h, std::vector<PanelRow>& rows) {
  // State 255 comes from `haggle_of`: no word has been exchanged yet, so the only step is to
  // begin.
  if (h.state == 255) {
    rows.push_back(haggle_row(0, "Haggle", "Talk the price down: read the signs, ask, and know when to stop.", "?"));
    return;
  }
  // From state 2 on the haggling is over and there are no steps left to offer.
  if (h.state > 1) return;
  // With nothing won so far there is nothing to take; leaving stays possible through the last row.
  if (h.offer > 0) {
    rows.push_back(haggle_row(3, fmt::format("Take it: {} off", percent(h.offer)),
                              "Off all you buy today; half of it more for what you sell.", percent(h.offer)));
  }
  // In state 1 the same step 1 is offered under a warning, and the hard push is gone.
  if (h.state == 1) {
    rows.push_back(haggle_row(1, "Push on", "Past their last word: they may break it off.", percent(h.ask)));
  } else {
    rows.push_back(haggle_row(1, fmt::format("Ask {}", percent(h.ask)), "A little more. Costs a little patience.",
                              percent(h.ask)));
    rows.push_back(haggle_row(2, fmt::format("Push hard: {}", percent(h.push)),
                              "Quick if they are soft; costs twice the patience, more if it insults them.",
                              percent(h.push)));
  }
  rows.push_back(haggle_row(4, "Leave it", "Pay the price as it stands.", ""));
}

void haggle_lines(const Haggle& h, std::string_view keeper, std::vector<PanelLine>& lines) {
  // This takes in 255, where there is neither a quote nor an offer yet, so only the keeper's mood
  // is told.
  if (h.state >= 5) {
    lines.push_back({.text = fmt::format("{} looks {}.", keeper, haggle_mood_word(h.mood)), .size = 14});
  } else {
    static constexpr std::array<std::uint32_t, 5> kStateColours = {rgb(0xE8DCC0), rgb(0xE0B060), rgb(0x8AD06A),
                                                                   rgb(0xFF8A6A), rgb(0xFF8A6A)};
    // The branch above took every state from 5 up, so the index stays within the five colours. A
    // further state needs a colour here as well.
    const std::uint32_t colour = kStateColours[h.state];
    if (!h.quote.empty()) lines.push_back({.text = fmt::format("\u201c{}\u201d", h.quote), .size = 15, .colour = colour});
    std::string status;
    switch (h.state) {
      case 2:
        status = h.agreed > 0 ? fmt::format("Agreed: {} off for the day", percent(h.agreed))
                              : std::string("No bargain: the price stands");
        break;
      case 3: status = "No bargain today"; break;
      case 4: status = "They will not haggle with you"; break;
      // Reached by states 0 and 1, while the bargain is still open.
      default: status = fmt::format("Their offer: {} off \u00b7 {}", percent(h.offer), haggle_mood_word(h.mood));
    }
    lines.push_back({.text = std::move(status), .size = 13});
  }
  // The signs follow in every state, joined into one line; `tells` may be null in a `Haggle` that
  // was not made by `haggle_of`.
  if (h.tells != nullptr && !h.tells->empty()) {
    std::string joined;
    for (const std::string& tell : *h.tells) {
      if (!joined.empty()) joined += " \u00b7 ";
      joined += tell;
    }
    lines.push_back({.text = std::move(joined), .size = 13, .colour = kMuted});
  }
}

void build_model(PanelState& s) {
  // Moving the old model out lets its strings and vectors keep their memory for the new content.
  // Until it is moved back below, `s.model` holds no usable content, so the builders must work on
  // `m` alone.
  PanelModel m = std::move(s.model);
  m.title.clear();
  m.right.clear();
  m.lines.clear();
  m.list_heading.clear();
  m.rows.clear();
  m.empty_text = {};
  m.back_label = {};
  // The builders set only what they need, so whatever is not reset here would show through from
  // the panel before: a talk after a shop would keep the "Buy" and "Sell" tabs. A new model field
  // needs its reset in this list.
  m.tab1.reset();
  m.tab2 = {};
  m.selected_tab = 0;
  m.right_colour = kGold;
  m.right_is_gold = false;
  m.hints = 0;
  // An empty stack is built as a talk, and so is a kind without a case of its own.
  switch (s.top().value_or(kTalk)) {
    case kShop: shop_model(s, m); break;
    case kStash: stash_model(s, m); break;
    // Nothing is filled in for the barber, so the model holds only the status line, if there is
    // one.
    case kBarber: break;
    case kWatch: watch_model(s, m); break;
    case kTrader: trader_model(s, m); break;
    default: talk_model(s, m); break;
  }
  // Added after the builder has run, so the status is the last line in every panel.
  if (!s.status.empty()) m.lines.push_back({.text = s.status, .size = 14, .colour = kReply});
  s.model = std::move(m);
  // The kept tree remembers this count, so raising it makes a tree built from the earlier model no
  // longer match.
  ++s.model_builds;
}

}  // namespace ov_app::ui::screens::panels
