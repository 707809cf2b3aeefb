// The items panel's texts: the head figures, the page place labels and the details card of the selection
// (`model`), and the card's tree (`details_card`).
#include "ov_app/screens/items.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/progress.hpp"
#include "ov_rules/spellbook.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace ov_app::ui::screens::items {
namespace {

namespace rules = ov_rules::items;
namespace spellbook = ov_rules::spellbook;
using tree::Align;
using tree::Direction;
using tree::NodeKind;
using tree::SizeRule;

// Takes a colour written as 0xRRGGBB and returns it fully opaque with red in the lowest byte:
// 0xF0B050 becomes 0xff50B0F0. The text colours taken from item definitions and tiers pass through
// here before they reach a card.
constexpr std::uint32_t rgb(std::uint32_t hex) {
  return 0xff000000u | ((hex >> 16) & 0xffu) | (hex & 0xff00u) | ((hex & 0xffu) << 16);
}

// Indexed by worn place. Entries 5 and 6 are both trinkets and have to agree with the places that
// `worn_trinket_names` reads. `details_of` checks the index against this table's size before it
// reads a name.
constexpr std::array<std::string_view, 8> kPlaceNames = {"Sword",   "Shield",  "Bow",     "Staff",
                                                         "Armour",  "Trinket", "Trinket", "Book"};
constexpr std::size_t kBookPlace = static_cast<std::size_t>(rules::WornPlace::Book);
constexpr std::size_t kLanternPlace = static_cast<std::size_t>(rules::WornPlace::Lantern);
constexpr std::size_t kPackPlace = static_cast<std::size_t>(rules::WornPlace::Pack);
// The bag places of the pack a knight sets out with.
constexpr std::uint32_t kKnapsackPlaces = 12;

// Folds two checks into one pointer: `kNothing` and numbers that are no item kind both give null,
// and `item_def` is asked only once the kind has passed. Callers can therefore treat an unknown
// kind like an empty place.
const rules::ItemDef* def_of(std::uint8_t kind) {
  return kind != kNothing && rules::is_item_kind(kind) ? &rules::item_def(kind) : nullptr;
}

// The spell of the page in place `q`, or none.
std::optional<spellbook::Spell> page_spell(const ItemsState& s, std::size_t q) {
  // The list may be shorter than the worn book has pages; a place past its end counts as empty,
  // not as an error.
  if (q >= s.pages.size()) return std::nullopt;
  const rules::ItemDef* def = def_of(s.pages[q]);
  return def ? spellbook::spell(def->spell) : std::nullopt;
}

// Without a progress table the level is 0. Code that compares a level with a requirement tests
// `s.progress` first, so that this 0 is not taken for a knight who falls short.
std::uint32_t level(const ItemsState& s, double xp) {
  return s.progress ? ov_rules::progress::level_of(*s.progress, xp) : 0;
}

// The level of the school of `spell` (Combat Magic for spells 0 to 2, Nature Magic for 3 to 5).
std::uint32_t school_level(const ItemsState& s, std::uint8_t spell) { return level(s, s.xp[spell <= 2 ? 3 : 2]); }

// Strength, Dexterity, Intelligence of the four skill levels.
std::array<double, 3> attribute_values(const ItemsState& s) {
  // The order of `s.xp` is fixed: melee, ranged, Nature Magic, Combat Magic. `school_level` relies
  // on the last two indexes as well.
  const double melee = level(s, s.xp[0]), ranged = level(s, s.xp[1]), nature = level(s, s.xp[2]),
               combat = level(s, s.xp[3]);
  // Each skill level adds 0.7 to one attribute and 0.3 to another, and the sum is cut down to a
  // whole number. With melee 5, ranged 2 and no magic: Strength is 14.1, so 14; Dexterity is 12.9,
  // so 12; Intelligence stays 10.
  return {std::floor(10 + 0.7 * melee + 0.3 * ranged + 0.3 * nature),
          std::floor(10 + 0.7 * ranged + 0.3 * melee + 0.3 * combat), std::floor(10 + 0.7 * nature + 0.7 * combat)};
}

// Halves round away from zero, so a mana cost of 11.5 reads "12".
std::string whole(double v) { return fmt::format("{}", static_cast<long long>(ov_base::round_half_away(v))); }

// Sets both colours to muted, so a caller that wants another name colour must set it after this
// call. The tag, lines and actions are left alone, which on a fresh card means no buttons.
void empty_card(ItemDetails& d, std::string name, std::string description = {}) {
  d.name = std::move(name);
  d.description = std::move(description);
  d.name_colour = d.description_colour = kMutedText;
}

// `g` counts from 0, while the player sees places from 1 and keys from 3: `g` = 1 is place 2 on
// key 4. The labels made in `model` use the same offset of 3, so the two must change together.
void page_card(const ItemsState& s, ItemDetails& d, std::size_t g) {
  const auto spell = page_spell(s, g);
  if (!spell) {
    empty_card(d, fmt::format("Place {} of your book: empty", g + 1), "Choose a page in your pack to slot it here.");
    return;
  }
  d.name = std::string(spell->name);
  // Needs no check of its own: a spell was found, so `g` lies inside the list and the kind there
  // is a real item.
  d.name_colour = rgb(rules::item_def(s.pages[g]).colour);
  d.description = std::string(spell->description);
  std::string line;
  school_line(line, spell->index, s.mana_costs[spell->index]);
  line += fmt::format(" \u00b7 key {} \u00b7 hold to charge", g + 3);
  d.lines.emplace_back(std::move(line), kMutedText);
  // The button carries no place; which page comes out follows from the selection at the time of
  // the press.
  d.actions.push_back({"Take out", kFirstAction, 0});
}

// Searches the whole list, including entries past the page count of the worn book.
bool page_in_book(const ItemsState& s, std::uint8_t kind) {
  return std::find(s.pages.begin(), s.pages.end(), kind) != s.pages.end();
}

// The lines of a bag item compared with what is worn, by its kind.
void bag_lines(const ItemsState& s, ItemDetails& d, std::uint8_t kind, const rules::ItemDef& def) {
  // Tested before the general gear branch, which would also accept a book because it has an equip
  // slot.
  if (def.slot == rules::EquipSlot::Book) {
    const rules::ItemDef* worn = def_of(s.worn[kBookPlace]);
    std::string line = worn ? fmt::format("Now: {}, {} pages", worn->name, worn->pages) : std::string("No book worn");
    const std::size_t c = def.pages;
    const std::size_t held = s.pages.size();
    // Works out whether the pages now held fit the new book. `room` counts its free places: those
    // past the end of the list plus the empty ones within its `c` pages. `overflow` counts filled
    // places past `c`. Going from four held places to a six-page book starts with room 2 and has
    // no overflow.
    std::size_t room = held < c ? c - held : 0;
    for (std::size_t q = 0; q < std::min(c, held); ++q) room += s.pages[q] == kNothing ? 1 : 0;
    std::size_t overflow = 0;
    for (std::size_t q = c; q < held; ++q) overflow += s.pages[q] != kNothing ? 1 : 0;
    // Pages past the new book's end are counted against its free places first. Equal numbers mean
    // that all of them fit, and nothing is said; with room 1 and overflow 3 the line speaks of 2
    // pages.
    if (room < overflow) {
      const std::size_t surplus = overflow - room;
      line += fmt::format(" \u00b7 {} page{} would go back to your pack", surplus, surplus == 1 ? "" : "s");
    }
    d.lines.emplace_back(std::move(line), kMutedText);
  } else if (def.category == rules::ItemCategory::Trinket) {
    const auto names = worn_trinket_names(s);
    d.lines.emplace_back(names.empty() ? std::string("Two trinket places free")
                                       : fmt::format("Worn: {}", fmt::join(names, ", ")),
                         kMutedText);
  } else if (def.category == rules::ItemCategory::Gear || def.slot != rules::EquipSlot::None) {
    // Slot values 0 to 4 double as worn place indexes. Lantern and Pack are mapped by name, and a
    // slot that matches none of these leaves `place` empty, so no comparison line is added.
    const auto slot = static_cast<std::uint8_t>(def.slot);
    std::optional<std::size_t> place;
    if (slot <= 4) place = slot;
    if (def.slot == rules::EquipSlot::Lantern) place = kLanternPlace;
    if (def.slot == rules::EquipSlot::Pack) place = kPackPlace;
    if (place) {
      if (const rules::ItemDef* worn = def_of(s.worn[*place])) {
        // The description is put in brackets after the name, so its closing full stops are
        // trimmed. This works on a view and leaves the definition's text unchanged.
        std::string_view what = worn->description;
        while (what.ends_with('.')) what.remove_suffix(1);
        d.lines.emplace_back(worn->effects().empty() ? fmt::format("Now: {}", worn->name)
                                                     : fmt::format("Now: {} ({})", worn->name, what),
                             kMutedText);
      }
    }
  } else if (def.category == rules::ItemCategory::SpellPage) {
    const auto spell = spellbook::spell(def.spell);
    if (!spell) return;
    std::string line = fmt::format("{} \u00b7 ", spell->name);
    school_line(line, spell->index, s.mana_costs[spell->index]);
    d.lines.emplace_back(std::move(line), rgb(def.colour));
    // Shown only when there is a table to compute levels from. With Combat Magic 2 and a page that
    // requires 6, the line reads "Needs Combat Magic 6 to slot (you have 2)".
    if (s.progress && school_level(s, spell->index) < spell->required_level) {
      d.lines.emplace_back(fmt::format("Needs {} {} to slot (you have {})", spellbook::school_name(spell->school),
                                       spell->required_level, school_level(s, spell->index)),
                           kWarnText);
    }
    // The order matters. `free_page_place` has no answer without a book either, so the missing
    // book must be ruled out before the card may say that the book is full.
    if (page_in_book(s, kind)) {
      d.lines.emplace_back("Already in your book.", kMutedText);
    } else if (book_pages(s) == 0) {
      d.lines.emplace_back("Wear a spellbook to slot pages.", kMutedText);
    } else if (!free_page_place(s)) {
      d.lines.emplace_back("Your book is full: swap it for a page.", kMutedText);
    }
  }
}

// Buttons appear in the order they are pushed. Using, equipping and slotting share `kFirstAction`;
// `action` tells them apart by the selected item, not by the code.
void bag_actions(const ItemsState& s, ItemDetails& d, std::uint8_t kind, const rules::ItemDef& def,
                 std::uint32_t count) {
  if (def.category == rules::ItemCategory::Consumable) {
    d.actions.push_back({"Use", kFirstAction, 0});
    d.actions.push_back({"Quick item", kQuickItem, 0});
  }
  if (def.slot != rules::EquipSlot::None || def.category == rules::ItemCategory::Gear ||
      def.category == rules::ItemCategory::Trinket) {
    d.actions.push_back({def.slot == rules::EquipSlot::Lantern ? "Hang at your belt" : "Equip", kFirstAction, 0});
  }
  if (def.category == rules::ItemCategory::SpellPage) {
    const auto spell = spellbook::spell(def.spell);
    const std::uint8_t pages = book_pages(s);
    // The test of `spell` comes first because the rest reads through it. With no progress table
    // the level is not held against the player.
    const bool able = spell && (!s.progress || school_level(s, spell->index) >= spell->required_level);
    if (spell && !page_in_book(s, kind) && pages > 0 && able) {
      // A free place gives one button and no choice; a full book offers a swap for the pages in
      // its first six places. `k` travels as the button's argument to say which page gives way,
      // and places without a known spell get no button.
      if (free_page_place(s)) {
        d.actions.push_back({"Slot in book", kFirstAction, 0});
      } else {
        for (std::uint8_t k = 0; k < std::min<std::uint8_t>(pages, 6); ++k) {
          if (const auto there = page_spell(s, k)) d.actions.push_back({fmt::format("Swap for {}", there->name), kSwapPage, k});
        }
      }
    }
  }
  d.actions.push_back({"Drop one", kDropOne, 0});
  if (count > 1) d.actions.push_back({"Drop all", kDropAll, 0});
}

// A null `stack` means that the item is worn: the title shows no count, "(equipped)" is added, and
// the comparison lines and buttons are left out. `kind` must already be a valid item kind, since
// its definition is fetched unchecked.
void item_card(const ItemsState& s, ItemDetails& d, std::uint8_t kind, const rules::ItemStack* stack) {
  const rules::ItemDef& def = rules::item_def(kind);
  if (def.category == rules::ItemCategory::Trinket) {
    d.tag = "Trinket";
    d.name_colour = rgb(0xF0B050);
  } else if (def.category == rules::ItemCategory::Gear && def.tier >= 1 && def.tier <= 3) {
    // Indexed by tier minus 1, which the condition above keeps within 0 to 2. Gear of another tier
    // keeps the card's default tag and colour.
    static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 3> kTiers = {
        {{"Fine", 0x6FD06A}, {"Superior", 0x5A9CF0}, {"Masterwork", 0xB46CF0}}};
    d.tag = std::string(kTiers[def.tier - 1].first);
    d.name_colour = rgb(kTiers[def.tier - 1].second);
  }
  d.name = stack && stack->count > 1 ? fmt::format("{} \u00d7 {}", def.name, stack->count) : std::string(def.name);
  d.description = std::string(def.description);
  if (def.category == rules::ItemCategory::Goods) d.description += " Trade goods: sell them to a merchant.";
  if (!stack) d.description += " (equipped)";
  // Pushed before the lines from `bag_lines`, so the notice stands first on the card.
  if (stack && stack->state == rules::StackState::Bound) d.lines.emplace_back("Stolen", kWarnText);
  if (stack) bag_lines(s, d, kind, def);
  if (def.requirement && def.requirement->attribute != rules::Attribute::None) {
    const auto a = static_cast<std::size_t>(def.requirement->attribute);
    // The attribute number indexes both the name table and the three values of `attribute_values`;
    // a larger number adds no line.
    if (a < 3) {
      std::string line = fmt::format("Needs {} {}", ov_rules::progress::kAttributeNames[a],
                                     whole(def.requirement->minimum));
      bool short_of = false;
      // Without a progress table the requirement is still shown, but in the muted colour and with
      // no "you have" part.
      if (s.progress) {
        const double have = attribute_values(s)[a];
        line += fmt::format(" (you have {})", whole(have));
        short_of = have < def.requirement->minimum;
      }
      d.lines.emplace_back(std::move(line), short_of ? kWarnText : kMutedText);
    }
  }
  if (stack) bag_actions(s, d, kind, def, stack->count);
}

// Picks the card by the selected group. Bag, book and page return from the switch; any other group
// is read as worn gear, with the selected index as the worn place.
ItemDetails details_of(const ItemsState& s) {
  ItemDetails d;
  const std::uint8_t i = s.selected_index;
  switch (s.selected_group) {
    case kBag:
      // The index is checked before the stack is read. An index past the bag, an empty stack and
      // an unknown kind all end in the same card, which has no actions.
      if (i >= s.bag.size() || s.bag[i].is_empty() || !rules::is_item_kind(s.bag[i].kind)) {
        empty_card(d, "Empty");
      } else {
        item_card(s, d, s.bag[i].kind, &s.bag[i]);
      }
      return d;
    case kBook:
      if (def_of(s.worn[kBookPlace]) == nullptr) {
        empty_card(d, "No spellbook worn");
      } else {
        item_card(s, d, s.worn[kBookPlace], nullptr);
      }
      return d;
    case kPage:
      page_card(s, d, i);
      return d;
    default: break;
  }
  if (i < s.worn.size() && def_of(s.worn[i]) != nullptr) {
    item_card(s, d, s.worn[i], nullptr);
  } else if (i == kLanternPlace) {
    // Reached when no lantern is worn. Whether one lies in the bag only chooses the explanation.
    const bool carried = std::any_of(s.bag.begin(), s.bag.end(), [](const rules::ItemStack& st) {
      return !st.is_empty() && st.kind == rules::kLantern;
    });
    empty_card(d, "Lantern: none at your belt",
               carried ? "The one in your pack lights underground all the same; here it would take no place."
                       : "A general store sells them: one lights a wide circle underground.");
  } else if (i == kPackPlace) {
    empty_card(d, "Knapsack",
               fmt::format("The pack you set out with: {} places. The leatherworkers in the cities sell bigger ones.",
                           kKnapsackPlaces));
    // Has to follow `empty_card`, which has just set the muted colour.
    d.name_colour = kGoldText;
  } else {
    empty_card(d, fmt::format("{}: nothing", i < kPlaceNames.size() ? kPlaceNames[i] : std::string_view("?")));
  }
  return d;
}

}  // namespace

// Appends to `out` without clearing it, so callers can put a name in front. A result is "Combat
// Magic 6 · 12 mana"; a required level of 0 is left out, and an unknown spell adds nothing.
void school_line(std::string& out, std::uint8_t spell, double mana_cost) {
  const auto s = spellbook::spell(spell);
  if (!s) return;
  out += spellbook::school_name(s->school);
  if (s->required_level > 0) out += fmt::format(" {}", s->required_level);
  out += fmt::format(" \u00b7 {} mana", whole(mana_cost));
}

// Returns none, one or two names in place order, skipping empty places. The views are of the
// definitions' names, not of text held in the state.
std::vector<std::string_view> worn_trinket_names(const ItemsState& s) {
  std::vector<std::string_view> names;
  for (const std::size_t place : {std::size_t{5}, std::size_t{6}}) {
    if (const rules::ItemDef* def = def_of(s.worn[place])) names.push_back(def->name);
  }
  return names;
}

// Rebuilds the texts only when `dirty` is set, then clears it. Code that changes the gold, bag,
// pages, worn gear or selection must set the flag, or the panel keeps the old texts.
// `model_builds` counts real rebuilds, not calls.
void model(ItemsState& s) {
  if (!s.dirty) return;
  s.dirty = false;
  ++s.model_builds;
  s.gold_text = fmt::format("{} gold", s.gold);
  const auto filled = std::count_if(s.bag.begin(), s.bag.end(), [](const rules::ItemStack& st) { return !st.is_empty(); });
  s.places_text = fmt::format("{} of {} places", filled, s.bag.size());
  s.page_labels.clear();
  // Runs over the pages the worn book has, not over the list, so a four-page book with two entries
  // still gets four labels, the last two "empty".
  for (std::uint8_t q = 0; q < book_pages(s); ++q) {
    const auto spell = page_spell(s, q);
    s.page_labels.push_back(fmt::format("{} {}", q + 3, spell ? spell->name : std::string_view("empty")));
  }
  s.details = details_of(s);
}

// Adds the card at the builder's current place: name row, description, lines, then buttons. Button
// keys are appended in the order of `d.actions` and the vector is not cleared here, so key i
// stands for action i only if it came in empty. A null `close_key` means a card without a Close
// button.
void details_card(tree::Builder& b, const ItemDetails& d, float wrap, float control_height,
                  std::vector<std::uint64_t>& action_keys, std::uint64_t* close_key) {
  tree::UiStyle row;
  row.direction = Direction::Row;
  row.spacing = 8;
  row.cross = Align::Center;
  const std::uint64_t name_key = tree::named_key(b.key, "name");
  const std::uint32_t name = b.push(name_key, NodeKind::Box, row);
  b.last_node().width = SizeRule::fill();
  const auto saved_name = b.enter(name, name_key);
  b.para(d.name, 19, d.name_colour, 0);
  if (!d.tag.empty()) b.label(d.tag, 14, 2);
  // The given height applies to the buttons of this card; the builder's own value is put back at
  // the end, so what is built next is unaffected.
  const float saved_height = b.control_height;
  b.control_height = control_height;
  if (close_key != nullptr) {
    // A space without height that takes the free width, pushing Close to the far end of the row.
    b.push(tree::named_key(b.key, "gap"), NodeKind::Space, tree::SpaceData{});
    b.last_node().width = SizeRule::fill();
    b.last_node().height = SizeRule::fixed(0);
    tree::ButtonData close;
    close.style = 2;
    close.text = b.tree->append_text("Close");
    *close_key = tree::named_key(b.key, "close");
    b.push(*close_key, NodeKind::Button, close);
  }
  // The row must be left here, or the description and lines would become part of it.
  b.leave(saved_name, name);
  b.para(d.description, 16, d.description_colour, wrap);
  for (std::size_t i = 0; i < d.lines.size(); ++i) {
    b.para(d.lines[i].first, 15, d.lines[i].second, wrap);
    // The key comes from the line's position, so two lines with equal text still have different
    // keys.
    b.last_node().key = tree::index_key(tree::named_key(b.key, "line"), i);
  }
  // A card without actions gets no button row at all.
  if (!d.actions.empty()) {
    row.spacing = 6;
    const std::uint64_t actions_key = tree::named_key(b.key, "actions");
    const std::uint32_t actions = b.push(actions_key, NodeKind::Box, row);
    const auto saved = b.enter(actions, actions_key);
    for (std::size_t i = 0; i < d.actions.size(); ++i) {
      tree::ButtonData button;
      button.style = 2;
      button.text = b.tree->append_text(d.actions[i].label);
      const std::uint64_t k = tree::index_key(b.key, i);
      b.push(k, NodeKind::Button, button);
      action_keys.push_back(k);
    }
    b.leave(saved, actions);
  }
  b.control_height = saved_height;
}

}  // namespace ov_app::ui::screens::items
