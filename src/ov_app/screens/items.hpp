// This file defines the items panel ("Inventory"): `ItemsState` (the play flow's views of the knight's
// belongings, the texts made from them and the frame's keys), `panel`, which lays out the worn places, the
// pack and the spellbook with a details card, `sheet`, the details card alone at the bottom of a small screen,
// `action`, which turns a card's action into a player act, and `free_page_place`.
//
// The texts: `model` rebuilds the head figures, the page place labels and `ItemDetails` (the card of the
// selection, with the lines that compare it with what is worn and its actions) only when `dirty` is set;
// `details_card` draws the card from them every frame (items_details.cpp).
//
// Selection groups: 0 a worn place (index = the worn place number), 1 a bag place, 2 the worn book, 3 a page
// place of the book.
#pragma once

#include "ov_app/ui/palette.hpp"
#include "ov_app/ui/tree.hpp"
#include "ov_devices/input.hpp"
#include "ov_rules/items.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::ui::screens::items {

// Colours, packed RGBA with red in the lowest byte.
inline constexpr std::uint32_t kGoldText = ui::palette::kGold;
inline constexpr std::uint32_t kCreamText = 0xffc0dce8u;  // #E8DCC0
inline constexpr std::uint32_t kMutedText = 0xff88a8b8u;  // #B8A888
inline constexpr std::uint32_t kWarnText = 0xff6a8affu;   // #FF8A6A

// Selection groups.
inline constexpr std::uint8_t kWorn = 0;
inline constexpr std::uint8_t kBag = 1;
inline constexpr std::uint8_t kBook = 2;
inline constexpr std::uint8_t kPage = 3;

// An empty worn place or page place.
inline constexpr std::uint8_t kNothing = 255;

// Action codes of the card.
inline constexpr std::uint8_t kFirstAction = 0;  // use, equip, put in the book, take out
inline constexpr std::uint8_t kQuickItem = 1;
inline constexpr std::uint8_t kDropOne = 2;
inline constexpr std::uint8_t kDropAll = 3;
inline constexpr std::uint8_t kSwapPage = 4;  // argument: the page place

struct ItemAction {
  std::string label;
  std::uint8_t code = 0;
  std::uint8_t argument = 0;
  friend bool operator==(const ItemAction&, const ItemAction&) = default;
};

// The card of the selection.
struct ItemDetails {
  std::string name;
  std::string tag;  // a tier or "Trinket"; empty for none
  std::uint32_t name_colour = kGoldText;
  std::string description;
  std::uint32_t description_colour = kCreamText;
  std::vector<std::pair<std::string, std::uint32_t>> lines;
  std::vector<ItemAction> actions;
};

// A slot of this frame's tree.
struct SlotKey {
  std::uint64_t key = 0;
  std::uint8_t group = 0;
  std::uint8_t index = 0;
};

struct ItemsState {
  tree::UiTree tree;
  tree::UiTree sheet_tree;
  // The views the play flow fills.
  std::vector<ov_rules::items::ItemStack> bag;
  std::vector<std::uint8_t> pages;  // the page kind in each place of the book; `kNothing` for an empty place
  std::uint32_t gold = 0;
  std::optional<std::uint8_t> quick_marked;  // the bag place marked as the quick item
  std::array<std::uint8_t, ov_rules::items::kWornPlaceCount> worn{kNothing, kNothing, kNothing, kNothing, kNothing,
                                                                   kNothing, kNothing, kNothing, kNothing, kNothing};
  std::array<double, 4> xp{};              // Melee, Ranged, Nature Magic, Combat Magic
  std::optional<std::vector<double>> progress;  // the levels' thresholds, ascending; none without the rules
  std::array<double, 6> mana_costs{};      // by spell
  // The texts, made by `model`.
  std::string gold_text;
  std::string places_text;
  std::vector<std::string> page_labels;
  ItemDetails details;
  std::string hint;  // for keyboard, mouse and touch
  // This frame's keys.
  std::vector<SlotKey> slot_keys;
  std::vector<std::uint64_t> action_keys;
  std::uint64_t close_key = 0, sheet_close_key = 0;
  // The selection.
  std::uint8_t selected_group = kBag;
  std::uint8_t selected_index = 0;
  bool dirty = true;
  std::uint32_t model_builds = 0;  // how often the texts were made
};

// Input methods.
inline constexpr std::uint8_t kKeyboard = 0;
inline constexpr std::uint8_t kPad = 1;
inline constexpr std::uint8_t kTouch = 2;
// The method of the device the player uses.
std::uint8_t method_of(ov_platform::input::InputDevice device);

// Builds the panel's tree for a root of `root` and returns the selected slot's key (the default focus).
std::uint64_t panel(ItemsState& state, std::array<float, 2> root, std::uint8_t method);
// Builds the small-screen details sheet and returns the key its focus goes to.
std::uint64_t sheet(ItemsState& state, std::array<float, 2> root, std::uint8_t method);

// A player act for the simulation: the act code and its payload.
struct ItemAct {
  std::uint8_t act = 0;
  std::uint8_t a = 0, b = 0;
  friend bool operator==(const ItemAct&, const ItemAct&) = default;
};
// The act of a card action on the selection; none where the selection holds nothing to act on.
std::optional<ItemAct> action(const ItemsState& state, std::uint8_t code, std::uint8_t argument);

// The page places of the worn book; 0 without one.
std::uint8_t book_pages(const ItemsState& state);

// The first free place of the worn book (empty or past the end of `pages`); none without one.
std::optional<std::uint8_t> free_page_place(const ItemsState& state);

// Rebuilds the texts when `dirty` is set, and clears it.
void model(ItemsState& state);
// Pushes the card into the builder's parent; the action buttons' keys go to `action_keys`, a "Close" button
// is pushed when `close_key` is given.
void details_card(tree::Builder& b, const ItemDetails& details, float wrap, float control_height,
                  std::vector<std::uint64_t>& action_keys, std::uint64_t* close_key);
// Appends a spell's school line ("Combat Magic 6 · 12 mana") to `out`.
void school_line(std::string& out, std::uint8_t spell, double mana_cost);
// The names of the trinkets worn in places 5 and 6, in that order.
std::vector<std::string_view> worn_trinket_names(const ItemsState& state);

}  // namespace ov_app::ui::screens::items
