/*
 * Lays out the inventory and its details sheet as node trees, and turns a choice made on the
 * details card into a player act. Both layouts are built anew on each call from the bag, worn and
 * page views in the shared state, and the keys of the slots and buttons are written back there.
 * The focus is found from those keys, so the slots are pushed first. The act functions read the
 * same selection and views but change nothing; the act itself is left to the caller.
 */
#include "ov_app/screens/items.hpp"

#include "ov_app/ui/kit.hpp"

#include <algorithm>
#include <string_view>

namespace ov_app::ui::screens::items {
namespace {

namespace rules = ov_rules::items;
using tree::Align;
using tree::Direction;
using tree::Justify;
using tree::NodeKind;
using tree::SizeRule;
using tree::UiStyle;

struct Sizes {
  bool small;
  float slot, grid, body, book, cell, page;
  std::uint8_t columns;
};

Sizes sizes_of(const ItemsState& s, std::array<float, 2> root) {
  // Either side is enough: a root of 1280 by 480 is small by its height alone. The column count
  // depends on the bag instead: 16 places make four rows of 4, and 17 change the grid to 5
  // columns.
  const bool small = root[0] <= 520 || root[1] <= 480;
  return {small,
          small ? 42.0f : 46.0f,
          small ? 4.0f : 6.0f,
          small ? 14.0f : 22.0f,
          small ? 216.0f : 276.0f,
          small ? 46.0f : 52.0f,
          small ? 68.0f : 86.0f,
          static_cast<std::uint8_t>(s.bag.size() > 16 ? 5 : 4)};
}

// Pushes an empty node that takes up width only. The key comes from the name, so two spaces under
// one parent need different names.
void space(tree::Builder& b, std::string_view name, SizeRule width) {
  b.push(tree::named_key(b.key, name), NodeKind::Space, tree::SpaceData{});
  b.last_node().width = width;
  b.last_node().height = SizeRule::fixed(0);
}

void heading(tree::Builder& b, std::string_view text, float size) {
  b.push(tree::tag_key(b.key, "title"), NodeKind::Heading, tree::HeadingData{size, b.tree->append_text(text)});
}

void section_label(tree::Builder& b, std::string_view text) {
  b.label(text, 16, 1);
  b.last_node().as<tree::LabelData>().align = 0;
}

// Pushes a slot of `group`/`index` and records its key.
std::uint64_t slot(ItemsState& s, tree::Builder& b, std::uint8_t group, std::uint8_t index, std::uint8_t kind,
                   std::uint32_t count, float side, bool key_by_index) {
  tree::SlotData d;
  d.item = kind;
  d.count = count;
  // The book group has a single slot, so its index is not compared.
  d.selected = s.selected_group == group && (group == kBook || s.selected_index == index);
  // Bag slots are siblings under one grid and need the index to tell their keys apart. A worn or
  // page slot is alone in its own column, whose key already differs, so the plain name will do.
  const std::uint64_t k = key_by_index ? tree::index_key(tree::named_key(b.key, "slot"), index)
                                       : tree::named_key(b.key, "slot");
  b.push(k, NodeKind::Slot, d);
  b.last_node().width = SizeRule::fixed(side);
  b.last_node().height = SizeRule::fixed(side);
  s.slot_keys.push_back({k, group, index});
  return k;
}

// A labelled place: a column holding the slot and its name under it.
void place(ItemsState& s, tree::Builder& b, std::size_t at, float width, std::uint8_t group, std::uint8_t index,
           std::uint8_t kind, float side, std::string_view name) {
  // Keyed by the position in the grid, because names can repeat: two worn places are both called
  // "Trinket".
  const std::uint64_t k = tree::index_key(tree::named_key(b.key, "place"), at);
  const std::uint32_t column = b.push(k, NodeKind::Box, tree::box_style(Direction::Column, 1, Align::Center));
  b.last_node().width = SizeRule::fixed(width);
  const auto saved = b.enter(column, k);
  slot(s, b, group, index, kind, 0, side, false);
  b.label(name, 13, 2);
  b.leave(saved, column);
}

// Gives `kNothing` both for an empty stack and for a place past the end of the bag, so a selection
// that outlived a smaller bag is harmless to look up.
std::uint8_t kind_at(const ItemsState& s, std::size_t place) {
  if (place >= s.bag.size() || s.bag[place].is_empty()) return kNothing;
  return s.bag[place].kind;
}

// Searches the slots pushed this frame; 0 means the selection has none, as with bag index 20 when
// the bag holds 16 places.
std::uint64_t selected_key(const ItemsState& s) {
  for (const SlotKey& k : s.slot_keys) {
    if (k.group == s.selected_group && (k.group == kBook || k.index == s.selected_index)) return k.key;
  }
  return 0;
}

}  // namespace

std::uint64_t panel(ItemsState& s, std::array<float, 2> root, std::uint8_t method) {
  const Sizes z = sizes_of(s, root);
  // The keys are pushed again during the build, so those of the last frame have to go first. On a
  // small root no card is drawn here, and `action_keys` stays empty.
  s.slot_keys.clear();
  s.action_keys.clear();
  UiStyle root_style;
  root_style.panel = 3;
  root_style.cross = Align::Center;
  root_style.justify = Justify::Center;
  tree::Builder b = s.tree.begin(root, root_style);
  // Touch gets controls 44 high; the value is put back to 0 before the panel is closed.
  b.control_height = method == kTouch ? 44.0f : 0.0f;

  // The three columns, the gaps and 16 of padding on each side. At the large sizes with 4 bag
  // columns this is 276 + 12 + 204 + 44 + 208 + 32 = 776, and a narrower root limits it to its own
  // width less 16.
  const float width = std::min(root[0] - 16,
                               z.book + 2 * z.grid + 3 * (22 + z.slot) + 2 * z.body + z.cell * z.columns + 32);
  const float pad_y = z.small ? 8.0f : 12.0f;
  const kit::OpenPanel box = kit::open_panel(b, width, z.small ? 4.0f : 8.0f, 16, pad_y);

  // The head.
  const std::uint64_t head_key = tree::named_key(b.key, "head");
  const std::uint32_t head = b.push(head_key, NodeKind::Box, tree::box_style(Direction::Row, 8, Align::Center));
  const auto saved_head = b.enter(head, head_key);
  heading(b, "Inventory", z.small ? 18.0f : 22.0f);
  space(b, "gap", SizeRule::fill());
  b.push(tree::tag_key(b.key, "icon"), NodeKind::Icon, tree::IconData{kGoldText, 31});
  b.last_node().width = SizeRule::fixed(15);
  b.last_node().height = SizeRule::fixed(15);
  b.label(s.gold_text, 16, 1);
  space(b, "gold gap", SizeRule::fixed(8));
  b.label(s.places_text, 14, 2);
  space(b, "places gap", SizeRule::fixed(8));
  {
    tree::ButtonData d;
    d.style = 2;
    d.text = b.tree->append_text("Close");
    s.close_key = tree::named_key(b.key, "close");
    b.push(s.close_key, NodeKind::Button, d);
  }
  b.leave(saved_head, head);

  // The body: the worn places, the pack and the spellbook side by side when the panel holds them; on a
  // narrow window a column that does not fit goes onto a row of its own under the others, so that nothing is
  // cut off at the panel's edge, and the rows scroll when they are taller than the window. The columns keep
  // their keys either way.
  const std::uint64_t body_key = tree::named_key(b.key, "body");
  const float inner = width - 32;
  const std::array<float, 3> widths = {3 * (22 + z.slot) + 2 * z.grid,
                                       static_cast<float>(z.columns) * z.slot + static_cast<float>(z.columns - 1) * z.grid,
                                       z.book};
  // At the large sizes with 4 bag columns the sum is 216 + 202 + 276 + 44 = 738, against an inner
  // width of 744 when the panel has its full 776. These widths must agree with the sizes the
  // columns below really use, or a column would be cut off or wrapped too early.
  const bool side_by_side = widths[0] + widths[1] + widths[2] + 2 * z.body <= inner;
  const std::uint32_t body =
      b.push(body_key, side_by_side ? NodeKind::Box : NodeKind::Scroll,
             tree::box_style(side_by_side ? Direction::Row : Direction::Column, z.body, Align::Start));
  if (!side_by_side) {
    // The rows under one another may be taller than the window: the body scrolls within what the head, the
    // hint line and the panel's margins leave of it.
    const float head = std::max(b.control_height, 32.0f);
    // A small root 640 high with no touch height leaves 640 - 16 - 16 - 32 - 17 - 16 = 543. One
    // 200 high would leave 103, so the floor of 120 applies.
    b.last_node().height = SizeRule::fixed(std::max(root[1] - 16 - 2 * pad_y - head - 17 - 16, 120.0f));
  }
  const auto saved_body = b.enter(body, body_key);
  // The three columns are closures so that both layouts below can push the same content; each runs
  // once a frame.
  const auto worn_column = [&] {
    const std::uint64_t k = tree::named_key(b.key, "worn");
    const std::uint32_t column = b.push(k, NodeKind::Box, tree::box_style(Direction::Column, 4, Align::Start));
    const auto saved = b.enter(column, k);
    section_label(b, "Worn");
    UiStyle grid = tree::box_style(Direction::Grid, z.grid, Align::Center);
    grid.columns = 3;
    const std::uint64_t gk = tree::named_key(b.key, "grid");
    const std::uint32_t g = b.push(gk, NodeKind::Box, grid);
    const auto saved_grid = b.enter(g, gk);
    // The first number is the worn place, which is also the index into `worn`; the order is the
    // one on the screen, so place 9 comes sixth, before 5.
    static constexpr std::array<std::pair<std::uint8_t, std::string_view>, 9> kPlaces = {
        {{0, "Sword"}, {1, "Shield"}, {2, "Bow"}, {3, "Staff"}, {4, "Armour"}, {9, "Pack"}, {5, "Trinket"},
         {6, "Trinket"}, {8, "Lantern"}}};
    for (std::size_t i = 0; i < kPlaces.size(); ++i) {
      place(s, b, i, 22 + z.slot, kWorn, kPlaces[i].first, s.worn[kPlaces[i].first], z.slot, kPlaces[i].second);
    }
    b.leave(saved_grid, g);
    b.leave(saved, column);
  };
  const auto bag_column = [&] {
    const std::uint64_t k = tree::named_key(b.key, "bag");
    const std::uint32_t column = b.push(k, NodeKind::Box, tree::box_style(Direction::Column, 4, Align::Start));
    const auto saved = b.enter(column, k);
    section_label(b, "Pack");
    UiStyle grid = tree::box_style(Direction::Grid, z.grid, Align::Start);
    grid.columns = z.columns;
    const std::uint64_t gk = tree::named_key(b.key, "grid");
    const std::uint32_t g = b.push(gk, NodeKind::Box, grid);
    const auto saved_grid = b.enter(g, gk);
    // Slot indices are one byte, so the loop stops at 256 places; a further one would wrap round
    // and repeat an index.
    for (std::size_t p = 0; p < s.bag.size() && p < 256; ++p) {
      const auto& stack = s.bag[p];
      const auto index = static_cast<std::uint8_t>(p);
      slot(s, b, kBag, index, stack.is_empty() ? kNothing : stack.kind, stack.is_empty() ? 0 : stack.count, z.slot,
           true);
      // With no quick item marked the optional is empty and equals no index, so no slot gets the
      // mark.
      b.last_node().as<tree::SlotData>().mark = s.quick_marked == index;
    }
    b.leave(saved_grid, g);
    b.leave(saved, column);
  };
  const auto book_column = [&] {
    const std::uint64_t k = tree::named_key(b.key, "book");
    const std::uint32_t column = b.push(k, NodeKind::Box, tree::box_style(Direction::Column, 4, Align::Start));
    const auto saved = b.enter(column, k);
    section_label(b, "Spellbook");
    const std::uint64_t wk = tree::named_key(b.key, "worn");
    const std::uint32_t worn = b.push(wk, NodeKind::Box, tree::box_style(Direction::Row, 8, Align::Center));
    const auto saved_worn = b.enter(worn, wk);
    slot(s, b, kBook, 0, s.worn[static_cast<std::size_t>(rules::WornPlace::Book)], 0, z.slot, false);
    const std::uint8_t pages = book_pages(s);
    b.para(pages > 0 ? "Pages: hold the key to cast" : "No book worn", 14, kMutedText, 2 * z.page);
    b.leave(saved_worn, worn);
    UiStyle grid = tree::box_style(Direction::Grid, z.grid, Align::Start);
    grid.columns = 3;
    const std::uint64_t gk = tree::named_key(b.key, "pages");
    const std::uint32_t g = b.push(gk, NodeKind::Box, grid);
    const auto saved_grid = b.enter(g, gk);
    for (std::uint8_t q = 0; q < pages; ++q) {
      // The book decides how many places are drawn. `pages` and `page_labels` may be shorter, and
      // the places past their ends are drawn empty or without a caption.
      const std::uint8_t kind = q < s.pages.size() ? s.pages[q] : kNothing;
      const std::string_view label = q < s.page_labels.size() ? std::string_view(s.page_labels[q]) : "";
      place(s, b, q, z.page, kPage, q, kind, z.slot, label);
    }
    b.leave(saved_grid, g);
    b.leave(saved, column);
  };
  if (side_by_side) {
    worn_column();
    bag_column();
    book_column();
  } else {
    // Rows filled in order while the next column fits beside the ones before it.
    std::size_t row_index = 0;
    std::size_t i = 0;
    while (i < widths.size()) {
      const std::uint64_t row_key = tree::index_key(tree::named_key(body_key, "row"), row_index++);
      const std::uint32_t row = b.push(row_key, NodeKind::Box, tree::box_style(Direction::Row, z.body, Align::Start));
      // Entered under the body's key, so the columns' keys are those of the side-by-side layout.
      const auto saved_row = b.enter(row, body_key);
      float used = 0;
      // The first column of a row is pushed without a test, so the loop moves on even when a
      // column is wider than the panel. With a root 620 wide and 700 high the inner width is 572:
      // worn and pack take 216 + 22 + 202 = 440 and share a row, the book would bring it to 738
      // and starts the next.
      do {
        used += (used > 0 ? z.body : 0.0f) + widths[i];
        if (i == 0) worn_column();
        if (i == 1) bag_column();
        if (i == 2) book_column();
        ++i;
      } while (i < widths.size() && used + z.body + widths[i] <= inner);
      b.leave(saved_row, row);
    }
  }
  b.leave(saved_body, body);
  // The details card goes under the three columns: the panel's width holds the columns alone, and the card
  // wraps at the panel's inner width.
  if (!z.small) {
    UiStyle details = tree::box_style(Direction::Column, 4, Align::Stretch);
    details.pad_top = details.pad_bottom = 6;
    const std::uint64_t k = tree::named_key(b.key, "details");
    const std::uint32_t column = b.push(k, NodeKind::Box, details);
    b.last_node().width = SizeRule::fill();
    // A fixed height keeps the panel the same size as the selection, and with it the length of the
    // card's text, changes.
    b.last_node().height = SizeRule::fixed(140);
    const auto saved = b.enter(column, k);
    // No close key is passed, since the head already has a "Close" button.
    details_card(b, s.details, width - 32, b.control_height, s.action_keys, nullptr);
    b.leave(saved, column);
  }

  if (method == kPad) {
    UiStyle hint = tree::box_style(Direction::Row, 6, Align::Center);
    hint.justify = Justify::Center;
    const std::uint64_t k = tree::named_key(b.key, "hint");
    const std::uint32_t row = b.push(k, NodeKind::Box, hint);
    const auto saved = b.enter(row, k);
    static constexpr std::array<std::pair<std::uint8_t, std::string_view>, 5> kHints = {
        {{0, "use"}, {3, "quick item"}, {2, "drop one"}, {5, "sheet"}, {1, "close"}}};
    for (std::size_t i = 0; i < kHints.size(); ++i) {
      b.push(tree::index_key(b.key, i), NodeKind::PadButton, tree::PadButtonData{kHints[i].first});
      b.label(kHints[i].second, 13, 4);
      // Offset by 100 so that the spaces' keys do not meet those of the button glyphs, which use 0
      // to 4 under the same parent.
      b.push(tree::index_key(b.key, 100 + i), NodeKind::Space, tree::SpaceData{});
      b.last_node().width = SizeRule::fixed(6);
      b.last_node().height = SizeRule::fixed(0);
    }
    b.leave(saved, row);
  } else if (!s.hint.empty()) {
    b.label(s.hint, 13, 4);
  }
  b.control_height = 0;
  b.leave(box.saved, box.index);

  const std::uint64_t focus = selected_key(s);
  // A key of 0 means no slot was found, and is passed on as no default focus instead of as a key.
  s.tree.default_focus = focus == 0 ? std::nullopt : std::optional(focus);
  return focus;
}

// Shares `action_keys` with the panel, and each clears them, so the keys belong to whichever was
// built last. When both are built in one frame on a small root, the sheet has to come second.
std::uint64_t sheet(ItemsState& s, std::array<float, 2> root, std::uint8_t method) {
  UiStyle root_style;
  root_style.panel = 8;
  root_style.cross = Align::Center;
  root_style.justify = Justify::End;
  tree::Builder b = s.sheet_tree.begin(root, root_style);
  b.control_height = method == kTouch ? 44.0f : 0.0f;
  const float width = std::min(root[0], 720.0f);
  UiStyle style = tree::box_style(Direction::Column, 4, Align::Stretch);
  style.pad_left = style.pad_right = 16;
  style.pad_top = style.pad_bottom = 10;
  style.panel = 2;
  const std::uint64_t k = tree::named_key(b.key, "sheet");
  const std::uint32_t column = b.push(k, NodeKind::Box, style);
  b.last_node().width = SizeRule::fixed(width);
  const auto saved = b.enter(column, k);
  s.action_keys.clear();
  details_card(b, s.details, width - 32, b.control_height, s.action_keys, &s.sheet_close_key);
  b.leave(saved, column);
  b.control_height = 0;
  // The card may have no actions, as for an empty selection; the focus then goes to "Close", which
  // `details_card` has just pushed and keyed.
  const std::uint64_t focus = s.action_keys.empty() ? s.sheet_close_key : s.action_keys.front();
  s.sheet_tree.default_focus = focus;
  return focus;
}

std::uint8_t book_pages(const ItemsState& s) {
  // An empty place holds 255, so the kind is checked before its definition is looked up.
  const std::uint8_t book = s.worn[static_cast<std::size_t>(rules::WornPlace::Book)];
  return rules::is_item_kind(book) ? rules::item_def(book).pages : 0;
}

std::optional<std::uint8_t> free_page_place(const ItemsState& s) {
  const std::uint8_t capacity = book_pages(s);
  for (std::uint8_t q = 0; q < capacity; ++q) {
    // The length is tested first, so a short `pages` is not read past its end. With three places
    // in the book, one filled page gives place 1, three filled pages give none, and without a book
    // the loop does not run.
    if (q >= s.pages.size() || s.pages[q] == kNothing) return q;
  }
  return std::nullopt;
}

// The selection is checked again here, since the card's texts may be older than the bag: a place
// that has become empty gives no act.
std::optional<ItemAct> action(const ItemsState& s, std::uint8_t code, std::uint8_t argument) {
  const std::uint8_t p = s.selected_index;
  if (s.selected_group == kBag) {
    const std::uint8_t kind = kind_at(s, p);
    if (kind == kNothing || !rules::is_item_kind(kind)) return std::nullopt;
    switch (code) {
      case kQuickItem: return ItemAct{3, p, 0};
      case kDropOne: return ItemAct{7, p, 0};
      case kDropAll: return ItemAct{7, p, 1};
      // The page place is the one the card's button carries, so this works on a full book, where
      // the first action finds no free place.
      case kSwapPage: return ItemAct{13, p, argument};
      // What the first action does depends on the item, and is settled below the switch.
      case kFirstAction: break;
      default: return std::nullopt;
    }
    const rules::ItemDef& def = rules::item_def(kind);
    if (def.category == rules::ItemCategory::Gear || def.category == rules::ItemCategory::Trinket) {
      return ItemAct{4, p, 0};
    }
    if (def.category == rules::ItemCategory::SpellPage) {
      const auto free = free_page_place(s);
      // Without a worn book, or with a full one, there is no place to put the page.
      if (!free) return std::nullopt;
      return ItemAct{13, p, *free};
    }
    // Items of other categories that still have an equip slot are equipped; only what is left
    // after that is used, as act 0.
    if (def.slot != rules::EquipSlot::None) return ItemAct{4, p, 0};
    return ItemAct{0, p, 0};
  }
  // Here the selected index is a page place, and taking the page out is the one act it has. A worn
  // place or the book itself falls through to none.
  if (s.selected_group == kPage && code == kFirstAction && p < s.pages.size() && s.pages[p] != kNothing) {
    return ItemAct{14, p, 0};
  }
  return std::nullopt;
}

std::uint8_t method_of(ov_platform::input::InputDevice device) {
  // A device that is neither a gamepad nor keyboard and mouse counts as touch, and so gets the
  // taller controls.
  return device == ov_platform::input::InputDevice::Gamepad         ? kPad
         : device == ov_platform::input::InputDevice::KeyboardMouse ? kKeyboard
                                                                    : kTouch;
}

}  // namespace ov_app::ui::screens::items
