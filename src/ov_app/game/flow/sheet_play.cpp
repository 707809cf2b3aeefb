/*
 * Keeps the knight's sheet up to date, steps it and draws it while it is open. Each frame
 * `sheet_frame` gathers pointers into the world, `refresh_sheet` copies what it needs from them
 * into the `SheetScreen`, and `step_sheet` turns the figure, builds the tree and reads the clicks
 * out of it. The `SheetScreen` carries the state from frame to frame, among it the keys and layout
 * of the last tree, which the next frame's drag is tested against. A helmet click goes back to the
 * world as a command, and `draw_sheet` paints whatever tree the last step left.
 */
#include "ov_app/game/flow/sheet_play.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/sync_portraits.hpp"
#include "ov_app/game/flow/commands.hpp"
#include "ov_app/sim_link/feed_state.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/ui/draw.hpp"
#include "ov_app/ui/kit.hpp"
#include "ov_app/ui/layout.hpp"
#include "ov_app/screens/sheet/columns.hpp"
#include "ov_app/screens/sheet/figure.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/level_curve.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/item_commands.hpp"
#include "ov_sim/tuning.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::play::sheet_play {

namespace tree = ui::tree;
namespace sheet = ui::screens::sheet;
using tree::Align;
using tree::Direction;
using tree::Justify;
using tree::NodeKind;
using tree::SizeRule;
using tree::UiStyle;

namespace {

// The pad button bit that closes the sheet in `step_sheet`, as the close button does.
constexpr std::uint32_t kPadView = 1u << 8;
constexpr std::uint32_t kHelpColour = 0xff708a9au;
constexpr float kScrollBar = 12;    // the width a scroll box's bar takes from its content
constexpr float kEdge = 8;          // kept free above and under a sheet that scrolls
constexpr float kLeastScroll = 96;  // the shortest the scrolling part gets

// The sheet's sizes, normal or compact.
struct Sizes {
  // `sizes_of` fills these by position, so a new or moved field must be matched in both of its
  // lists.
  float panel, figure_width, figure_height, gap, margin_x, margin_y;
};

// The compact sheet is wider than the normal one but lower: 860 against 800 across, with a figure
// of 168 instead of 252 high.
Sizes sizes_of(bool small) { return small ? Sizes{860, 120, 168, 10, 12, 8} : Sizes{800, 180, 252, 16, 18, 14}; }

// The key comes from the name under the current parent, so two spaces in one box need different
// names, as "space" and "space2" in the body.
void space(tree::Builder& b, std::string_view name, SizeRule width, SizeRule height) {
  b.push(tree::named_key(b.key, name), NodeKind::Space, tree::SpaceData{});
  b.last_node().width = width;
  b.last_node().height = height;
}

// The sheet's columns from its texts, in the sizes of a normal or a compact sheet.
sheet::SheetColumns columns_of(const sheet::SheetTexts& texts, bool small, float body_width) {
  sheet::SheetColumns c = sheet::column_sizes(small, body_width);
  // Runs over the column's skill slots and indexes the texts with the same number, so `skill_rows`
  // must hold at least as many rows as `skills`.
  for (std::size_t i = 0; i < c.skills.size(); ++i) {
    c.skills[i] = {texts.skill_rows[i].level_text, texts.skill_rows[i].amount_text, texts.skill_rows[i].fraction};
  }
  c.attribute_values = texts.attribute_texts;
  c.attribute_effects = texts.bonus_lines;
  // Emptied first, so that the list holds the titles of the texts and nothing that came with the
  // column sizes.
  c.next_titles.clear();
  for (const sheet::NextTitle& t : texts.next_titles) c.next_titles.emplace_back(std::string(t.name), t.line);
  return c;
}

// The rectangle is x, y, width, height, and its far edges are outside: with {10, 20, 100, 50} an x
// of 10 is in and an x of 110 is out.
bool inside(const std::array<float, 4>& rect, const std::array<float, 2>& p) {
  return p[0] >= rect[0] && p[0] < rect[0] + rect[2] && p[1] >= rect[1] && p[1] < rect[1] + rect[3];
}

// The pointer held this frame in interface units, and whether its press began this frame or it is a touch.
struct Held {
  // In interface units, the same as the node rectangles it is tested against.
  std::array<float, 2> at{};
  bool starts = false;
};

// The first touch wins over the mouse, and nothing held gives no value. A touch reports `starts`
// in every frame it lasts, so a finger that slides onto the picture begins a turn there, while a
// mouse button pressed elsewhere does not.
std::optional<Held> pointer_held(const ui::UiInput& input) {
  // Pixels are divided by the scale, so pixel 300 at scale 2 is unit 150. A scale of zero or less
  // counts as 1, which keeps the division sound.
  const float scale = input.pixel_scale > 0.0f ? input.pixel_scale : 1.0f;
  const auto& in = input.state;
  if (!in.touches.empty()) return Held{{in.touches[0].position[0] / scale, in.touches[0].position[1] / scale}, true};
  if ((in.buttons_held & 1u) != 0 && in.pointer) {
    return Held{{(*in.pointer)[0] / scale, (*in.pointer)[1] / scale}, (in.buttons_pressed & 1u) != 0};
  }
  return std::nullopt;
}

}  // namespace

// Height alone decides, in interface units, and 480 itself is still compact.
bool compact(std::array<float, 2> root) { return root[1] <= 480.0f; }

// Leaves 24 units of the window's width free, but the floor of 280 has the last word: a normal
// sheet is 800 in a root of 1280, 616 in one of 640, and 280 in one of 290.
float panel_width(float root_width, bool small) {
  return std::max(std::min(sizes_of(small).panel, root_width - 24.0f), 280.0f);
}

std::array<std::uint8_t, 5> worn_tiers(const ov_rules::items::Gear& gear) {
  using ov_rules::items::WornPlace;
  // The order fixes which tier stands at which index of the result, so whoever reads the array
  // depends on it.
  constexpr std::array<WornPlace, 5> kPlaces{WornPlace::Armour, WornPlace::Sword, WornPlace::Shield, WornPlace::Bow,
                                             WornPlace::Staff};
  std::array<std::uint8_t, 5> out{};
  for (std::size_t i = 0; i < kPlaces.size(); ++i) {
    const ov_rules::items::ItemKind kind = gear.worn_at(kPlaces[i]);
    // An empty place has no item kind to look up; it is checked before `item_def` and counts as
    // tier 0.
    out[i] = ov_rules::items::is_item_kind(kind) ? ov_rules::items::item_def(kind).tier : 0;
  }
  return out;
}

// Without a known weapon the knight is shown with sword and shield. Any value other than the
// sword's or the bow's falls through to the staff.
std::vector<ui::portrait::HeldItem> held_items(const ov_rules::items::Gear& gear, std::optional<std::uint8_t> weapon) {
  using ov_rules::items::WornPlace;
  std::vector<ui::portrait::HeldItem> held;
  // Adds nothing when the place is empty, so the list may come out shorter than the weapon
  // suggests, or empty.
  const auto hold = [&](WornPlace place, std::uint32_t grip, bool glows) {
    const ov_rules::items::ItemKind kind = gear.worn_at(place);
    if (!ov_rules::items::is_item_kind(kind)) return;
    ui::portrait::HeldItem item{.grip = grip};
    // The item's own colour is passed on for the staff alone; the other items keep the default of
    // `HeldItem`.
    if (glows) item.colour = ov_rules::items::item_def(kind).colour;
    held.push_back(item);
  };
  const std::uint8_t selected = weapon.value_or(ov_sim::fighting::kWeaponSword);
  if (selected == ov_sim::fighting::kWeaponSword) {
    hold(WornPlace::Sword, ui::portrait::kGripBlade, false);
    hold(WornPlace::Shield, ui::portrait::kGripShield, false);
  } else if (selected == ov_sim::fighting::kWeaponBow) {
    hold(WornPlace::Bow, ui::portrait::kGripUpright, false);
  } else {
    hold(WornPlace::Staff, ui::portrait::kGripUpright, true);
  }
  return held;
}

// Each missing source leaves its part of the screen as it was, so a frame without the knight's
// entity keeps the last texts, gear and looks.
void refresh_sheet(flow::SheetScreen& screen, const SheetSource& source) {
  if (source.gear != nullptr) {
    if (source.curve != nullptr) {
      sheet::refresh_texts(source.gear->experience, *source.curve, source.base_health, source.base_mana, screen.texts);
    }
    // The figure's gear is made again only when what the knight wears or the hand he holds changed.
    const std::array<std::uint8_t, 5> tiers = worn_tiers(*source.gear);
    std::vector<ui::portrait::HeldItem> held = held_items(*source.gear, source.weapon);
    // The weapon is compared as well as the held items, because a change from one empty place to
    // another gives the same empty list and `weapon_seen` must still follow.
    if (tiers != screen.figure.worn || source.weapon != screen.weapon_seen || held != screen.figure.held) {
      screen.figure.worn = tiers;
      screen.figure.held = std::move(held);
      screen.weapon_seen = source.weapon;
    }
  }
  // Compared with the looks last seen, not with the switch. A click on the helmet switch therefore
  // stands while the world still reports the old looks, and the world's value takes over as soon
  // as its looks change.
  if (source.looks != nullptr && (!screen.looks_seen || !(*screen.looks_seen == *source.looks))) {
    screen.looks_seen = *source.looks;
    screen.show_helmet = source.looks->helmet != 0;
  }
  if (screen.looks_seen) screen.figure.looks = *screen.looks_seen;
  // Must come after the looks are copied, since the copy brings the world's helmet value and would
  // undo a fresh click.
  screen.figure.looks.helmet = screen.show_helmet ? 1 : 0;
}

namespace {

// Builds the sheet's tree; with `main_height` above 0 the figure and the body scroll within that height, the
// body narrower by the scroll bar's width.
void build_tree(flow::SheetScreen& screen, std::array<float, 2> root, std::uint8_t method,
                ui::portrait::PortraitState* portraits, float main_height) {
  const bool small = compact(root);
  const bool scrolls = main_height > 0.0f;
  const Sizes z = sizes_of(small);
  const float width = panel_width(root[0], small);
  // The column is at least 150 wide, so the compact figure's 120 is raised to 150, while the
  // normal one keeps its 180.
  const float figure = std::max(z.figure_width, 150.0f);
  // What the margins, the figure and the gap leave. A normal sheet of 800 gives 800 - 36 - 180 -
  // 16 = 568, or 556 when it scrolls; on a very narrow panel it stops at 0.
  const float body_width = std::max(width - 2 * z.margin_x - figure - z.gap - (scrolls ? kScrollBar : 0.0f), 0.0f);
  const sheet::SheetTexts& texts = screen.texts;

  UiStyle root_style;
  root_style.panel = 3;
  root_style.cross = Align::Center;
  root_style.justify = Justify::Center;
  tree::Builder b = screen.tree.begin(root, root_style);
  b.control_height = method == kTouch ? 44.0f : 0.0f;

  // `build_sheet` finds this panel again by the key "panel" under the root, and the row by "main"
  // under the panel, so those names have to agree.
  const ui::kit::OpenPanel panel = ui::kit::open_panel(b, width, small ? 4.0f : 8.0f, z.margin_x, z.margin_y);

  // The head: the word "Character" (the knight's name and title on a compact sheet) and the close button.
  {
    const std::uint64_t k = tree::named_key(b.key, "head");
    const std::uint32_t head = b.push(k, NodeKind::Box, tree::box_style(Direction::Row, 8, Align::Center));
    const auto in_head = b.enter(head, k);
    if (small) {
      if (!screen.knight_name.empty()) b.label(screen.knight_name, 21, 1);
      b.label(texts.title_name, screen.knight_name.empty() ? 21 : 14, 1);
      b.label(texts.title_line, 14, 2);
    } else {
      b.push(tree::tag_key(b.key, "title"), NodeKind::Heading, tree::HeadingData{22, b.tree->append_text("Character")});
    }
    // Takes the free width of the row and so pushes the close button to its far end.
    space(b, "space", SizeRule::fill(), SizeRule::fixed(0));
    screen.close_key = b.button("close", "Close", 2);
    b.leave(in_head, head);
  }

  // On a window too short for the whole sheet the figure and the body scroll under the head. The row is
  // entered under the key of "main" either way, so its nodes keep their keys.
  const std::uint64_t main_key = tree::named_key(b.key, "main");
  std::uint32_t scroll = tree::kNone;
  tree::Builder::Saved in_scroll{};
  if (scrolls) {
    scroll = b.push(main_key, NodeKind::Scroll, tree::box_style(Direction::Column, 0, Align::Start));
    // The full inner width of the panel: figure, gap, body and the bar's 12 together, for instance
    // 180 + 16 + 556 + 12 = 764.
    b.last_node().width = SizeRule::fixed(width - 2 * z.margin_x);
    b.last_node().height = SizeRule::fixed(main_height);
    in_scroll = b.enter(scroll, main_key);
  }
  // When scrolling, the scroll box already has `main_key`, so the row needs a key of its own.
  const std::uint32_t main = b.push(scrolls ? tree::named_key(main_key, "row") : main_key, NodeKind::Box,
                                    tree::box_style(Direction::Row, z.gap, Align::Start));
  const auto in_main = b.enter(main, main_key);

  // The knight, turned by a drag of his picture, and the helmet switch under him.
  {
    const std::uint64_t k = tree::named_key(b.key, "figure");
    const std::uint32_t box = b.push(k, NodeKind::Box, tree::box_style(Direction::Column, 6, Align::Center));
    b.last_node().width = SizeRule::fixed(figure);
    const auto in_figure = b.enter(box, k);
    // Kept on the screen because the next `step_sheet` looks up the picture's rectangle by it to
    // see where a drag begins.
    screen.picture_key = tree::named_key(b.key, "picture");
    const std::uint32_t picture =
        b.push(screen.picture_key, NodeKind::Box, tree::box_style(Direction::Column, 0, Align::Center));
    b.last_node().width = SizeRule::fixed(figure);
    b.last_node().height = SizeRule::fixed(z.figure_height);
    const auto in_picture = b.enter(picture, screen.picture_key);
    std::optional<std::array<float, 4>> uv;
    if (portraits != nullptr && portraits->large[sheet::kSheetSlot].ready) {
      uv = sheet::figure_uv(figure, z.figure_height);
    }
    // Until the portrait is ready the image goes in without a picture area but at the same size,
    // so nothing moves when it arrives.
    b.image(uv, figure, z.figure_height);
    b.leave(in_picture, picture);
    screen.helmet_key = b.button("helmet", screen.show_helmet ? "Show helmet: on" : "Show helmet: off");
    b.leave(in_figure, box);
  }

  // The body: the name and title, the two columns and the help (only the columns on a compact sheet).
  {
    const std::uint64_t k = tree::named_key(b.key, "body");
    const std::uint32_t box =
        b.push(k, NodeKind::Box, tree::box_style(Direction::Column, small ? 18.0f : 4.0f, Align::Stretch));
    b.last_node().width = SizeRule::fixed(body_width);
    const auto in_body = b.enter(box, k);
    const sheet::SheetColumns cols = columns_of(texts, small, body_width);
    const UiStyle cols_style = small ? tree::box_style(Direction::Row, 18, Align::Start)
                                     : tree::box_style(Direction::Column, 4, Align::Stretch);
    if (small) {
      sheet::columns(b, cols_style, cols);
    } else {
      // The knight by his name, his title under it; without a name the title heads the body.
      if (!screen.knight_name.empty()) b.label(screen.knight_name, 26, 1);
      b.label(texts.title_name, screen.knight_name.empty() ? 26 : 18, 1);
      b.label(texts.title_line, 14, 2);
      space(b, "space", SizeRule::fixed(0), SizeRule::fixed(6));
      sheet::columns(b, cols_style, cols);
      space(b, "space2", SizeRule::fixed(0), SizeRule::fixed(6));
      b.para(kHelp, 13, kHelpColour, body_width);
    }
    b.leave(in_body, box);
  }
  // Boxes are left in the reverse order of entering: first the row, then the scroll box around it.
  b.leave(in_main, main);
  if (scrolls) b.leave(in_scroll, scroll);

  // Stands outside the scrolling part, so `build_sheet` counts its height among what the scroll
  // box must leave free.
  if (!screen.hint.empty()) b.label(screen.hint, 13, 4);
  b.control_height = 0;
  b.leave(panel.saved, panel.index);
  screen.tree.default_focus = screen.close_key;
}

// The played knight's name: his entry's in an online game's party, the chosen knight's in a local game.
std::string played_knight_name(const GameState& game, std::uint32_t player) {
  if (game.online.state) {
    const auto* members = game.play_world.get_resource<party::Party>();
    const party::PartyMember* own = members != nullptr ? members->member(player) : nullptr;
    // Without an entry in the party the name is empty, and `build_tree` then shows the title
    // larger in its place.
    return own != nullptr ? own->name : std::string();
  }
  return game.play_world.resource<feed::FeedState>().knight_name;
}

}  // namespace

void build_sheet(flow::SheetScreen& screen, std::array<float, 2> root, std::uint8_t method,
                 ui::portrait::PortraitState* portraits) {
  build_tree(screen, root, method, portraits, 0.0f);
  // Laid out once to see whether it fits: a sheet taller than the window less its edges is built again with
  // the figure and the body scrolling in what the head, the hint and the margins leave.
  ui::layout::layout_tree(screen.tree);
  const tree::UiTree& t = screen.tree;
  const std::optional<std::uint32_t> panel = t.find(tree::named_key(tree::kRootKey, "panel"));
  const std::optional<std::uint32_t> main = t.find(tree::named_key(tree::named_key(tree::kRootKey, "panel"), "main"));
  if (!panel || !main) return;
  // Both heights are read before the second build replaces the tree. With a root 600 high, a panel
  // of 700 and a main row of 560, the limit is 584 and the rest 140, so the scrolling part gets
  // 444.
  const float tall = t.node(*panel).rect[3];
  if (tall <= root[1] - 2 * kEdge) return;
  const float rest = tall - t.node(*main).rect[3];
  // In a very low window the least height wins, and the sheet may then be taller than the space
  // within its edges.
  build_tree(screen, root, method, portraits, std::max(root[1] - 2 * kEdge - rest, kLeastScroll));
}

// The order matters: a drag is tested on the last frame's layout, the figure is updated before the
// tree that shows it, and the clicks are read after `handle_input` has worked on the new tree.
SheetStep step_sheet(flow::SheetScreen& screen, const ui::UiInput& input, std::array<float, 2> root,
                     std::uint8_t method, ui::portrait::PortraitState* portraits) {
  SheetStep out;
  const float dt = std::max(input.dt, 0.0f);
  screen.clock += dt;
  // Turning: the right stick, or a drag that began on the picture as laid out last frame.
  if (input.state.pad_state && std::abs(input.state.pad_state->sticks[2]) > 0.2f) {
    screen.figure_turn += input.state.pad_state->sticks[2] * 2.4f * dt;
  }
  if (const std::optional<Held> held = pointer_held(input)) {
    if (screen.dragging) {
      // Once begun, a drag goes on outside the picture too. Moving 100 units adds 1.2 to the turn.
      screen.figure_turn += (held->at[0] - screen.drag_from[0]) * 0.012f;
      // Moved along each frame, so that only the step since the last frame is added.
      screen.drag_from = held->at;
    } else if (held->starts && screen.picture_key != 0) {
      // The key is 0 until a tree has been built, and the lookup can still fail, so both are
      // checked before the rectangle is read.
      if (const auto at = screen.tree.find(screen.picture_key); at && inside(screen.tree.node(*at).rect, held->at)) {
        screen.dragging = true;
        screen.drag_from = held->at;
      }
    }
  } else {
    screen.dragging = false;
  }

  if (portraits != nullptr) {
    screen.figure_result =
        sheet::figure(portraits->large[sheet::kSheetSlot], screen.figure, screen.figure_turn, screen.clock);
  }
  build_sheet(screen, root, method, portraits);
  ui::handle_input(screen.tree, input);

  const auto clicked = [&](std::uint64_t key) {
    return key != 0 && tree::event_of(screen.tree, key, tree::EventKind::Activated) != nullptr;
  };
  if (clicked(screen.helmet_key)) {
    // The tree of this frame is already built, so the button's text follows in the next one.
    screen.show_helmet = !screen.show_helmet;
    screen.figure.looks.helmet = screen.show_helmet ? 1 : 0;
    // Set for both states: 0 is a request to hide the helmet, while no value means that nothing
    // was clicked.
    out.helmet = screen.show_helmet ? 1 : 0;
  }
  const std::uint32_t pad_pressed = input.state.pad_state ? input.state.pad_state->pressed : 0;
  if (screen.tree.back || clicked(screen.close_key) || (pad_pressed & kPadView) != 0) {
    out.close = true;
    screen.open = false;
    screen.dragging = false;
    // Focus on a clean start: interaction, hover and scroll positions live in the tree object and
    // would otherwise carry over to the next opening. The figure's turn is kept.
    ui::reset_interaction(screen.tree);
    screen.tree.hover.reset();
    screen.tree.scrolls.clear();
    if (portraits != nullptr) ui::portrait::release_large(*portraits, sheet::kSheetSlot);
  }
  return out;
}

void sheet_frame(GameState& game, sim_host::SimHost& host, const ov_platform::input::InputFrame* input,
                 std::array<float, 2> window, float pixel_scale, double dt) {
  flow::SheetScreen& screen = game.screens.sheet;
  if (!screen.open) {
    // Closed by another way than its own step (the screen toggles): nothing is to paint the knight.
    if (auto* portraits = game.play_world.get_resource_mut<ui::portrait::PortraitState>();
        portraits != nullptr && portraits->large[sheet::kSheetSlot].present) {
      ui::portrait::release_large(*portraits, sheet::kSheetSlot);
    }
    return;
  }
  // Written as a negated comparison so that a scale that is not a number is turned away too; the
  // scale divides the window's size below.
  if (input == nullptr || game.play.mode != AppMode::Play || !(pixel_scale > 0.0f)) return;
  const ov_ecs::World& world = host.sim.world;
  // Holds pointers into the world, good for this frame only; `refresh_sheet` copies what the
  // screen keeps.
  SheetSource source;
  if (const std::optional<ov_ecs::EntityRef> knight = ov_sim::find_entity(world, host.player)) {
    source.gear = knight->get<ov_sim::fighting::Gear>();
    source.looks = knight->get<ov_rules::looks::Looks>();
    if (const auto* combat = knight->get<ov_sim::fighting::Combat>()) source.weapon = combat->weapon;
  }
  source.curve = world.get_resource<ov_sim::LevelCurve>();
  if (const auto* tuning = world.get_resource<ov_sim::Tuning>()) {
    source.base_health = tuning->player_health;
    source.base_mana = tuning->player_mana;
  }
  refresh_sheet(screen, source);
  screen.knight_name = played_knight_name(game, host.player);
  const std::uint8_t method = ui::screens::items::method_of(game.controls.device);
  // A window of 1280 by 800 pixels at scale 2 gives a root of 640 by 400, which makes the sheet
  // compact.
  const std::array<float, 2> root = {window[0] / pixel_scale, window[1] / pixel_scale};
  ui::portrait::PortraitState& portraits = game::portrait_state(game.play_world);
  const SheetStep step =
      step_sheet(screen, ui::UiInput{*input, pixel_scale, static_cast<float>(dt)}, root, method, &portraits);
  // The world is not changed here: the choice goes out as a command for the local player, with the
  // new state in `p1`.
  if (step.helmet) {
    ov_sim::resources::PlayerInput record;
    record.player = host.player;
    record.command = static_cast<std::uint8_t>(ov_sim::systems::items::Command::ShowHelmet);
    record.p1 = *step.helmet;
    issue_command(game, record, game.play.frame_events);
  }
}

void draw_sheet(const GameState& game, ov_render::overlay::QuadList& overlay, float pixel_scale) {
  const flow::SheetScreen& screen = game.screens.sheet;
  // The sheet can be open before its first step has built anything, so an empty tree is skipped.
  if (!screen.open || screen.tree.nodes.empty() || game.play.mode != AppMode::Play) return;
  ui::draw::draw_tree(screen.tree, overlay, pixel_scale);
}

}  // namespace ov_app::play::sheet_play
