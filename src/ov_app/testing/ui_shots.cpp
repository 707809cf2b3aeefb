/*
 * Builds named interface pictures as overlay quads, together with what a reader of the picture
 * should find in them: colours at single pixels, texts with their boxes and colours, and words.
 * `ui_shot` picks a builder by name. Most builders fill a tree or a HUD state with fixed data, run
 * the real layout and drawing on it, and then work out the expected pixels from the resulting
 * rectangles or from the same size formulas. Expectations therefore depend on the order in which
 * nodes are built and on colours blended by hand, and tree state that names nodes by key can be
 * set only after those nodes exist.
 */
#include "ov_app/testing/ui_shots.hpp"

#include "ov_app/hud/draw_hud.hpp"
#include "ov_app/hud/law.hpp"
#include "ov_app/testing/account_shots.hpp"
#include "ov_app/testing/front_shots.hpp"
#include "ov_app/testing/hud_fixture.hpp"
#include "ov_app/testing/map_shot.hpp"
#include "ov_app/testing/panel_shots.hpp"
#include "ov_app/testing/talking_town.hpp"

#include "ov_app/screens/front_end/front_end.hpp"
#include "ov_app/screens/settings/screen.hpp"
#include "ov_app/ui/draw.hpp"
#include "ov_app/ui/draw_banner.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/ui/kit.hpp"
#include "ov_app/ui/layout.hpp"
#include "ov_app/ui/transition.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_rules/items.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::testing {
namespace {

using namespace ui::tree;
using ui::draw::rgba;
namespace items = ov_rules::items;

// The opaque colour behind every screen whose root has panel style 7; blends over the backdrop
// start from it.
constexpr std::array<std::uint8_t, 3> kBackdrop = {5, 6, 10};
// Rim, edge and fill are the layers of a style 2 panel from the bottom up. `fade_shot` blends them
// in this order, which matters once they are not opaque.
constexpr std::array<std::uint8_t, 3> kPanelRim = {0x0A, 0x08, 0x06};
constexpr std::array<std::uint8_t, 3> kPanelEdge = {0x3A, 0x2C, 0x1E};
constexpr std::array<std::uint8_t, 3> kPanelFill = {0x1A, 0x14, 0x10};

// Children are centred across the direction unless the caller changes `cross` afterwards, as the
// root and the lists do.
UiStyle box_style(Direction d, float pad, float spacing, std::uint8_t panel = 0) {
  UiStyle s;
  s.direction = d;
  s.pad_left = s.pad_right = s.pad_top = s.pad_bottom = pad;
  s.spacing = spacing;
  s.panel = panel;
  s.cross = Align::Center;
  return s;
}

// Enters a new container named `name` and leaves it when the scope ends.
class Within {
 public:
  // The key is derived from the builder's key as it stands before entering, so two containers with
  // the same name under one parent would share a key.
  Within(Builder& b, std::string_view name, NodeKind kind, const UiStyle& style) : b_(b) {
    key_ = named_key(b.key, name);
    index_ = b.push(key_, kind, style);
    saved_ = b.enter(index_, key_);
  }
  // Leaving in the destructor pairs each enter with one leave in reverse order of nesting, which
  // is why the blocks below are scopes of their own.
  ~Within() { b_.leave(saved_, index_); }
  // A copy would leave the same container a second time.
  Within(const Within&) = delete;
  Within& operator=(const Within&) = delete;
  std::uint32_t index() const { return index_; }
  std::uint64_t key() const { return key_; }

 private:
  Builder& b_;
  std::uint64_t key_ = 0;
  std::uint32_t index_ = 0;
  Builder::Saved saved_{};
};

// Returns the key so that the caller can later point hover, flash or arming at the node.
std::uint64_t push_named(Builder& b, std::string_view name, NodeKind kind, const Payload& payload) {
  const std::uint64_t k = named_key(b.key, name);
  b.push(k, kind, payload);
  return k;
}

// Sizes whatever node was added last, so it has to follow directly on the push or the closed block
// it is meant for.
void fixed(Builder& b, float w, float h) {
  b.last_node().width = SizeRule::fixed(w);
  b.last_node().height = SizeRule::fixed(h);
}

// The keys the kit's state points at.
struct KitKeys {
  // `field` serves twice, as the focused node and as the one being edited.
  std::uint64_t hovered = 0, flashed = 0, armed = 0, field = 0;
};

// Adds the nodes only; the state that refers to them waits until they are laid out. The "texts"
// panel must stay the first container, since `kit_shot` reads it as node 1 and walks its children
// in this order.
KitKeys build_kit_nodes(UiTree& t, float width, float height) {
  KitKeys keys;
  Builder b = t.begin({width, height}, box_style(Direction::Column, 20, 12, 7));
  // Node 0 is the root. Its rows start at the left instead of being centred as `box_style` would
  // have them.
  t.nodes[0].as<UiStyle>().cross = Align::Start;
  {
    Within row(b, "texts", NodeKind::Box, box_style(Direction::Row, 14, 16, 2));
    b.push(named_key(b.key, "heading"), NodeKind::Heading, HeadingData{34, t.append_text("Settings")});
    b.label("Sound", 20, 0);
    b.label("Gold", 18, 1);
    b.label("Muted", 16, 2);
    b.label("Warning", 16, 3);
    // Flags apply to the nodes pushed after them, so they are cleared for one label and restored
    // at once; otherwise the rest of the kit would be disabled too.
    b.flags = 0;
    b.label("Faint", 16, 4);
    b.flags = kEnabled;
    b.push(named_key(b.key, "key"), NodeKind::KeyCap, KeyCapData{t.append_text("E")});
  }
  {
    Within row(b, "buttons", NodeKind::Box, box_style(Direction::Row, 14, 14, 1));
    keys.hovered = push_named(b, "play", NodeKind::Button, ButtonData{0, t.append_text("Play"), {}});
    keys.flashed = push_named(b, "join", NodeKind::Button, ButtonData{0, t.append_text("Join"), {}});
    // The second text is the one for the armed state, which `set_kit_state` gives this button;
    // `kit_shot` expects the words "Press again" in the picture.
    keys.armed = push_named(b, "quit", NodeKind::Button,
                            ButtonData{3, t.append_text("Quit"), t.append_text("Press again")});
    b.flags = 0;
    push_named(b, "start", NodeKind::Button, ButtonData{1, t.append_text("Start"), {}});
    b.flags = kEnabled;
    push_named(b, "small", NodeKind::Button, ButtonData{2, t.append_text("Small"), {}});
    push_named(b, "back", NodeKind::Button, ButtonData{4, t.append_text("Back"), {}});
    push_named(b, "on", NodeKind::Toggle, ToggleData{true, false});
    push_named(b, "off", NodeKind::Toggle, ToggleData{false, false});
    push_named(b, "check", NodeKind::Toggle, ToggleData{true, true});
    push_named(b, "slider", NodeKind::Slider, SliderData{60, 0, 100, 1, t.append_text("60")});
    b.tabs("quality", {"Low", "Medium", "High"}, 1, 0);
  }
  {
    Within row(b, "fields", NodeKind::Box, box_style(Direction::Row, 14, 14, 2));
    keys.field = b.text_field("name", "Rowan of Ashford", "Knight's name", false, 24);
    b.text_field("password", "secret", "Password", true, 24);
    b.text_field("code", "", "Join code", false, 8);
    push_named(b, "bar", NodeKind::Bar, BarData{0.6f, rgba(0xD8A848FF)});
    fixed(b, 160, 14);
    push_named(b, "swatch", NodeKind::Swatch, SwatchData{rgba(0x7AB050FF), true});
    push_named(b, "swatch2", NodeKind::Swatch, SwatchData{rgba(0x5A8AD0FF), false});
    push_named(b, "coin", NodeKind::Icon, IconData{rgba(0xF0C060FF), 31});
    fixed(b, 24, 24);
  }
  {
    Within row(b, "lists", NodeKind::Box, box_style(Direction::Row, 14, 14, 2));
    {
      UiStyle s = box_style(Direction::Column, 4, 4);
      s.cross = Align::Stretch;
      Within scroll(b, "scroll", NodeKind::Scroll, s);
      // Six rows in a box 120 units high give the scroll offset of 20 set later something to move.
      b.row("Music", "On", true);
      b.row("Voices", "80", false);
      b.row("Ambience", "50", false);
      b.row("Interface", "70", false);
      b.row("A caption that runs on", "Long value", false);
      b.row("Subtitles", "Off", false);
    }
    // Called after the block has closed, so the size goes to the scroll box and not to its last
    // row.
    fixed(b, 300, 120);
    {
      UiStyle s = box_style(Direction::Column, 0, 4);
      s.cross = Align::Stretch;
      Within list(b, "entries", NodeKind::Box, s);
      EntrySpec e;
      e.texts = {"New", "Fine sword", "A blade of the second grade, well kept and sharp", "120", "Weapon"};
      e.tag_colour = rgba(0x6FD06AFF);
      e.title_colour = rgba(0xE8DCC0FF);
      e.value_colour = rgba(0xF0C060FF);
      e.note_colour = rgba(0xB8A888FF);
      e.stack = 2;
      e.hotkey = 1;
      e.item = items::kSword2;
      b.entry(e);
      // The second entry shows the other cases: no tag, note or kind, a two-digit hotkey, and
      // dimmed.
      EntrySpec d;
      d.texts = {"", "Bread", "", "4", ""};
      d.title_colour = rgba(0xE8DCC0FF);
      d.value_colour = rgba(0xF0C060FF);
      d.hotkey = 12;
      d.item = items::kBread;
      d.dimmed = true;
      b.entry(d);
    }
    // The same order as for the scroll box: the width is for the "entries" box just left.
    b.last_node().width = SizeRule::fixed(380);
    b.para("The road north is watched by the guards of the town at night.", 15, rgba(0xE8DCC0FF), 220,
           Builder::Highlight{4, 14, rgba(0xF0C060FF)});
  }
  {
    Within row(b, "slots", NodeKind::Box, box_style(Direction::Row, 14, 10, 2));
    push_named(b, "potion", NodeKind::Slot, SlotData{items::kHealthPotion, false, false, 5});
    push_named(b, "blade", NodeKind::Slot, SlotData{items::kSword2, true, false, 1});
    push_named(b, "ring", NodeKind::Slot, SlotData{items::kRingVigour, false, true, 1});
    push_named(b, "empty", NodeKind::Slot, SlotData{0xFF, false, false, 0});
    // Both ends are included, which makes 17 buttons. They have no names, so their keys come from
    // the index.
    for (std::uint8_t pad = 0; pad <= 16; ++pad) {
      b.push(index_key(b.key, pad), NodeKind::PadButton, PadButtonData{pad});
      fixed(b, 28, 28);
    }
  }
  return keys;
}

// Runs after a first layout and places the tree again at its end, because the scroll offset moves
// rectangles that were already computed. With the clock at 10, the flash stamped 9.95 is 0.05 old
// and the arming stamped 9.0 is 1 old.
void set_kit_state(UiTree& t, const KitKeys& keys) {
  t.clock = 10;
  t.hover = keys.hovered;
  t.hover_time = 0.2f;
  t.flash = TimedKey{keys.flashed, 9.95f};
  t.armed = TimedKey{keys.armed, 9.0f};
  t.keyboard_nav = true;
  t.focus = keys.field;
  t.editing = keys.field;
  t.edit.mode = 0;
  t.edit.text = "Rowan of Ashford";
  // The text has 16 characters, so an anchor at 16 and a cursor at 8 span " Ashford" with its
  // leading space, selected from the end backwards.
  t.edit.cursor = 8;
  t.edit.anchor = 16;
  t.caret_clock = 0.1f;
  if (const auto i = t.find(keys.field)) t.node(*i).tip = t.append_text("Press again to rename");
  if (!t.scrolls.empty()) t.scrolls[0].offset = 20;
  ui::layout::place_tree(t);
}

// The lowest byte is the first channel, and the alpha in the top byte is dropped:
// `rgba(0xF0C060FF)` gives {240, 192, 96}.
std::array<std::uint8_t, 3> rgb_of(std::uint32_t packed) {
  return {static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>((packed >> 8) & 0xFF),
          static_cast<std::uint8_t>((packed >> 16) & 0xFF)};
}

// `top` drawn at alpha `a` over `under`, as the overlay pass blends (premultiplied, byte targets).
std::array<std::uint8_t, 3> over(std::array<std::uint8_t, 3> under, std::array<std::uint8_t, 3> top, std::uint32_t a) {
  std::array<std::uint8_t, 3> out{};
  for (std::size_t k = 0; k < 3; ++k) {
    // For example 70 at alpha 242 over 0 is 70 × 242 / 255 = 66.4, stored as 66. Rounding at each
    // call matters when calls are chained, since a byte target also rounds after every layer.
    const float v = static_cast<float>(top[k]) * static_cast<float>(a) / 255.0f +
                    static_cast<float>(under[k]) * (1.0f - static_cast<float>(a) / 255.0f);
    out[k] = static_cast<std::uint8_t>(std::lround(v));
  }
  return out;
}

// A fill check at a point inside a panel of style 2 laid out at `rect`.
FillCheck panel_point(std::string name, const std::array<float, 4>& rect) {
  // Six units in from the corner is past the rim and edge but still within the padding of the
  // panels checked here, so no child covers the point.
  return {std::move(name), static_cast<std::uint32_t>(rect[0] + 6), static_cast<std::uint32_t>(rect[1] + 6),
          kPanelFill};
}

UiShot kit_shot(std::uint32_t width, std::uint32_t height) {
  UiShot shot;
  UiTree t;
  // Sizes and state are both settled when this returns, so the rectangles read below are the ones
  // drawn.
  build_kit(t, static_cast<float>(width), static_cast<float>(height));
  ui::transition::draw_transition(t, shot.quads, 1);
  shot.fills.push_back({"backdrop", width - 4, height - 4, kBackdrop});
  shot.fills.push_back(panel_point("text panel", t.node(1).rect));
  const UiNode& texts = t.node(1);
  // Follows the sibling chain in build order: heading, "Sound", "Gold". A node put between them in
  // `build_kit_nodes` would shift these expectations to the wrong text.
  std::uint32_t i = texts.first_child;
  shot.texts.push_back({"Settings", t.node(i).rect, rgb_of(rgba(0xF0C060FF))});
  i = t.node(i).next_sibling;
  shot.texts.push_back({"Sound", t.node(i).rect, rgb_of(rgba(0xE8DCC0FF))});
  i = t.node(i).next_sibling;
  shot.texts.push_back({"Gold", t.node(i).rect, rgb_of(rgba(0xF0C060FF))});
  shot.words = {"Settings", "Press again", "Sound", "Fine sword"};
  return shot;
}

// A screen of one framed panel with a heading and a line, at `x`.
void build_panel_screen(UiTree& t, float width, float height, float x, std::string_view heading,
                        std::string_view line) {
  // Style 7 gives the root the opaque backdrop, and its padding alone places the panel at `x` and
  // 80 down. The panel is node 1 and the heading its first child, as `fade_shot` expects.
  UiStyle root = box_style(Direction::Column, 0, 0, 7);
  root.pad_left = x;
  root.pad_top = 80;
  root.cross = Align::Start;
  Builder b = t.begin({width, height}, root);
  {
    Within panel(b, "panel", NodeKind::Box, box_style(Direction::Column, 24, 12, 2));
    b.push(named_key(b.key, "heading"), NodeKind::Heading, HeadingData{34, t.append_text(heading)});
    b.label(line, 20, 0);
  }
  ui::layout::layout_tree(t);
}

// Draws one screen, arms a transition, rebuilds the same tree as another screen and draws it half
// way through.
UiShot fade_shot(std::uint32_t width, std::uint32_t height) {
  UiShot shot;
  UiTree t;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  build_panel_screen(t, w, h, 40, "Settings", "Sound and music");
  t.clock = 3;
  // The transition is armed at clock 3 and drawn once into a list that is thrown away, so that the
  // draw at 3 plus half the duration falls in its middle.
  ui::transition::arm(t);
  ov_render::overlay::QuadList arming;
  ui::transition::draw_transition(t, arming, 1);
  // The colours expected below count on nothing but backdrop beneath the incoming panel, so the
  // two panels must not overlap: at width 1280 one starts at 40, the other at 640.
  build_panel_screen(t, w, h, w / 2, "Journey", "Choose a road");
  t.clock = 3 + 0.5f * ui::transition::kDuration;
  ui::transition::draw_transition(t, shot.quads, 1);
  // Half way the incoming screen stands at p = 0.875 (alpha 223) over the unchanged opaque backdrop.
  const std::uint32_t a = 223;
  const auto& panel = t.node(1).rect;
  // Alpha 223 is 0.875 × 255 rounded. Each layer lets an eighth of the one below through, so red
  // goes from 5 to 9 with the rim, 52 with the edge and 29 with the fill, instead of the fill's
  // own 26.
  std::array<std::uint8_t, 3> inside = over(over(over(kBackdrop, kPanelRim, a), kPanelEdge, a), kPanelFill, a);
  shot.fills.push_back({"backdrop", width - 4, height - 4, kBackdrop});
  shot.fills.push_back({"incoming panel", static_cast<std::uint32_t>(panel[0] + 6),
                        static_cast<std::uint32_t>(panel[1] + 6), inside});
  const UiNode& heading = t.node(t.node(1).first_child);
  // The text fades with its panel, so its colour is blended at the same alpha over the panel
  // colour just computed.
  shot.texts.push_back({"Journey", heading.rect, over(inside, rgb_of(rgba(0xF0C060FF)), a)});
  shot.words = {"Journey"};
  return shot;
}

UiShot banner_shot(std::uint32_t width, std::uint32_t height) {
  UiShot shot;
  ui::draw::BannerFrame frame;
  frame.width = static_cast<float>(width);
  frame.height = static_cast<float>(height);
  ui::draw::draw_title_banner(shot.quads, frame, "Downloading 2 of 5", 0.5f);
  // The bar is the window less 64, held between 80 and 360: a width of 1280 gives 360, 400 gives
  // 336 and 100 gives 80.
  const float t = std::fmax(std::fmin(frame.width - 64, 360.0f), 80.0f);
  // At 1280 by 720 the bar starts at x = 460. With progress 0.5 a point a quarter along (x = 550)
  // is filled and one three quarters along (x = 730) is empty, so the two checks together pin the
  // progress.
  const float u = (frame.width - t) * 0.5f, v = frame.height * 0.82f + 14;
  shot.fills.push_back({"backdrop", 4, 4, kBackdrop});
  shot.fills.push_back({"bar fill", static_cast<std::uint32_t>(u + 0.25f * t), static_cast<std::uint32_t>(v + 5),
                        {0xD8, 0xA8, 0x48}});
  shot.fills.push_back({"bar end", static_cast<std::uint32_t>(u + 0.75f * t), static_cast<std::uint32_t>(v + 5),
                        {0x14, 0x10, 0x0C}});
  const float size = ui::draw::title_size(frame.width, frame.height);
  // Measured with font 1, the title's, and centred; measuring with the HUD's font 0 would put the
  // expected box in the wrong place.
  const float tw = ov_render::overlay::text_width(1, size, "Ombrevel").first;
  shot.texts.push_back({"Ombrevel", {(frame.width - tw) / 2, frame.height * 0.45f - size * 0.8f, tw, size}, {240, 192, 96}});
  shot.words = {"Ombrevel"};
  return shot;
}

// The HUD over a black window at pixel scale 1.
UiShot hud_shot(std::string_view name, std::uint32_t width, std::uint32_t height) {
  // The fixture fills state and frame for the name, the real HUD draws them, and the branches
  // below then repeat the layout's arithmetic to find points to check. Special names return early;
  // the plain, touch and small HUDs share the tail.
  UiShot shot;
  play::hud::HudState hud;
  play::hud::HudFrame frame;
  play::hud::HudScratch scratch;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  hud_fixture(name, hud, frame, {w, h});
  play::hud::HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = shot.quads, .pixel_scale = 1}, w, h};
  play::hud::draw_hud(ctx, hud, frame, {w, h}, scratch);
  const auto at = [](float x, float y) { return std::array<std::uint32_t, 2>{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)}; };
  const auto fill = [&](std::string_view what, float x, float y, std::array<std::uint8_t, 3> rgb) {
    const auto [px, py] = at(x, y);
    shot.fills.push_back({std::string(what), px, py, rgb});
  };
  // Widths are measured with font 0, the one given to the drawing context, and the box is 1.2
  // times the text size high.
  const auto text = [&](std::string_view words, float x, float top, float size, std::array<std::uint8_t, 3> rgb) {
    const float tw = ov_render::overlay::text_width(0, size, words).first;
    shot.texts.push_back({std::string(words), {x, top, tw, 1.2f * size}, rgb});
  };
  // The health frame's top at H − 64, its fill 3 units inside; the stamina fill 29 units below the frame top.
  if (name == "fallen") {
    fill("backdrop", w / 2, 80, {0, 0, 0});
    // The title is 5 % of the width, held between 28 and 52. The next line sums the rows beneath
    // it from the bottom up: at 1280 by 720, T is 52 and the top is 720 − 234 − 62.4 = 423.6.
    const float T = std::fmax(std::fmin(0.05f * w, 52.0f), 28.0f);
    const float title_top = h - 150 - 24 - 10 - 40 - 10 - 1.2f * T;
    const float tw = ov_render::overlay::text_width(0, T, "You have fallen").first;
    text("You have fallen", w / 2 - tw / 2, title_top, T, {200, 64, 44});
    shot.words = {"You have fallen", "stays with you"};
    return shot;
  }
  if (name == "law") {
    // The "Run" button of the dialog at the bottom right: its fill near its right end.
    const play::hud::law::ChoiceLayout layout = play::hud::law::choice_layout(ctx, *hud.status.law, false);
    // The rectangle comes from the same layout function the HUD offers, so the check moves with
    // the dialog. The fixture must have set `status.law` for this name, as it is dereferenced
    // without a test.
    const auto& run = layout.buttons[2];
    fill("run button", run[0] + run[2] - 6, run[1] + 6, {46, 34, 24});
    // The dialog's small title is read unsurely; its words after the name are steady.
    shot.words = {"Wanted in Harrowgate", "Go to the cell", "of the watch", "stolen thing back"};
    return shot;
  }
  if (name == "cell") {
    fill("darkened", 40, 40, {0, 0, 0});
    shot.words = {"Asleep on the straw"};
    return shot;
  }
  if (name == "message") {
    // Only the vignette at strength 0.8 of (160, 0, 0): 0.93 of it at the corners, 0.08 in the middle.
    fill("vignette corner", 3, 3, {119, 0, 0});
    // Both colours come from 160 × 0.8: times 0.93 is 119 at the corners, times 0.08 is 10 in the
    // middle.
    fill("vignette middle", w / 2, h / 2, {10, 0, 0});
    const float mw = ov_render::overlay::text_width(0, 15, frame.message_text).first;
    text(frame.message_text, w / 2 - mw / 2, h - 46, 15, {242, 230, 204});
    shot.words = {"Press F to stop"};
    return shot;
  }
  if (name == "wheel") {
    // The chosen slot (Cheer, up and to the right) in its fill (70, 50, 22) at alpha 242 over black; inside the
    // two outer rings of (10, 8, 6) at alphas 56 and 77.
    const float D = play::hud::wheel_diameter(w, h), r = 0.37f * D;
    // 0.7071 is the sine and cosine of 45°, which puts the slot's centre on the diagonal at radius
    // r; y is subtracted because it grows downwards.
    const float ix = w / 2 + r * 0.70710678f, iy = h / 2 - r * 0.70710678f;
    // Half the slot's width, the larger of 70 and 0.22 D grown by 1.12 for being chosen, leads to
    // its right edge; the point lies 8 units inside that, clear of the label.
    fill("chosen slot", ix + 0.5f * std::fmax(70.0f, 0.22f * D) * 1.12f - 8, iy + 12, {66, 47, 21});
    fill("ring", w / 2, h / 2 - 0.6f * D / 2 * 0.98f, {4, 3, 3});
    // The slots' small labels are read unsurely; the chosen one in the middle is steady.
    shot.words = {"Cheer"};
    return shot;
  }
  // The bars' frame top: 64 above the bottom, 52 on a screen of 480 units or less, where touch centres them.
  const float bar_top = h <= 480 ? h - 52 : h - 64;
  // Only a low window played by touch centres the bars; a low window without touch keeps x = 40.
  const float bar_x = h <= 480 && frame.touch ? (w - play::hud::bar_widths(w)[0]) / 2 + 16 : 40;
  fill("health, top band", bar_x, bar_top + 4, {216, 72, 58});
  fill("health, lower band", bar_x, bar_top + 14, {168, 40, 30});
  fill("stamina", bar_x, bar_top + 30, {90, 168, 240});
  fill("crosshair", w / 2, h / 2, {192, 180, 152});
  // The line is 2 % of the width, held between 16 and 24: 1280 gives 24 and 800 gives 16.
  const float run = std::fmin(std::fmax(0.02f * w, 16.0f), 24.0f);
  const std::string_view camps = "Camps cleared 2 \u00b7 Enemies killed 9";
  // On a narrow touch screen the line is centred in what is left beside a strip of 290 units: a
  // width of 800 gives 255 instead of 400.
  const float run_cx = frame.touch && w <= 900 ? (w - 290) / 2 : w / 2;
  // Played by touch the run line is a waves run's, in place of the camps'.
  const std::string_view run_text = name == "hud-touch" ? "Wave 3 of 10 \u00b7 1 foe left" : camps;
  text(run_text, run_cx - ov_render::overlay::text_width(0, run, run_text).first / 2, 16, run, {240, 192, 96});
  // On 450 units the headline and the region banner share their place, as the layout has them.
  if (name == "hud-small") {
    shot.words = {"Camps cleared", "Talk to Maud", "picked up a lantern"};
  } else if (name == "hud-touch") {
    shot.words = {"Wave 3 of 10", "Talk to Maud", "Harrowgate"};
  } else {
    shot.words = {"Camps cleared", "Talk to Maud", "Harrowgate"};
  }
  if (name == "hud-touch") {
    // The held block button: gold over the dark; the held stick's ring in gold on its right edge.
    for (const play::hud_layout::TouchButton& b : frame.touch_buttons) {
      // The point is at the top of the button's circle, 1.5 units inside its edge. Without a block
      // button in the fixture no check is added.
      if (b.id == play::hud_layout::ButtonId::Block) fill("block button held", b.x, b.y - b.radius + 1.5f, {240, 192, 96});
    }
    fill("stick ring", frame.stick.base[0] + 54.5f, frame.stick.base[1], {240, 192, 96});
  }
  return shot;
}

// The settings screen of `name` ("settings-display" ... "settings-short") after two quiet frames.
UiShot settings_shot(std::string_view name, std::uint32_t width, std::uint32_t height) {
  namespace set = ui::screens::settings;
  using ov_platform::input::InputDevice;
  // The first frame builds the nodes and fills the screen's key tables, the code between the
  // frames uses them to scroll or set up a state, and the second frame shows the result.
  UiShot shot;
  UiTree t;
  set::SettingsScreen screen;
  set::SettingsView view;
  InputDevice device = InputDevice::KeyboardMouse;
  view.graphics.adapter_name = "Radeon RX 7600";
  view.graphics.adapter_kind = ov_render::DeviceType::DiscreteGpu;
  view.graphics.framegen_available[1] = true;
  // The name must start with "settings-"; a shorter one would make `substr` throw. "display" and
  // "short" match no branch below and keep the first tab.
  const std::string_view page = name.substr(std::string_view("settings-").size());
  if (page == "sound") {
    screen.tab = 1;
    view.mic_testing = true;
    view.mic_level = -30.0f;
    view.proximity = 1;
    view.devices.inputs = {{"usb", "USB microphone"}};
    view.devices.input = "usb";
    // The page is scrolled down to the test: its first rows, "Volume" among them, are out of view.
    shot.words = {"Proximity chat", "Microphone test", "Stop the test"};
  } else if (page == "input") {
    screen.tab = 2;
    shot.words = {"Key bindings", "Press a key"};
  } else if (page == "controls") {
    screen.tab = 3;
    device = InputDevice::Gamepad;
    shot.words = {"Controller", "Jump", "Change the keys in the Input tab"};
  } else if (page == "access") {
    screen.tab = 4;
    shot.words = {"Interface size", "Camera shake"};
  } else if (page == "gameplay") {
    screen.tab = 5;
    view.pausing = 1;
    shot.words = {"Third person view", "Pausing"};
  } else if (page == "credits") {
    // The Display page scrolled to its end: the vendors' notices under "Show frame rate".
    shot.words = {"Show frame rate", "NVIDIA Corporation", "FidelityFX"};
  } else {
    shot.words = page == "short" ? std::vector<std::string>{"Graphics card", "Shadow detail"}
                                 : std::vector<std::string>{"Graphics card", "Quality", "Settings"};
  }
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const ov_platform::input::InputFrame quiet{};
  set::SettingsChanges changes;
  set::SettingsNav nav;
  // Screen, tree and navigation are captured by reference, so what is changed between two calls
  // carries over into the next one.
  const auto frame = [&] {
    set::settings_screen(screen, t, ui::UiInput{quiet, 1.0f, 0.016f}, {w, h}, device, view, changes, nav);
  };
  frame();
  if (page == "sound") {
    // The microphone test's rows and level meter scrolled into view (the focus ring on the test button).
    for (std::uint32_t i = 0; i < t.nodes.size(); ++i) {
      // With several bars the last one focused decides the scroll position.
      if (t.nodes[i].kind == NodeKind::Bar) ui::focus_node(t, i);
    }
    const std::uint64_t test = screen.row_keys[ui::kit::row_index(ui::kit::SettingsRow::TestMicrophone)];
    // The focus is set directly here, not through `focus_node`, so the ring moves to the button
    // while the scroll position found for the meter stays.
    t.focus = test;
  }
  if (page == "credits") {
    // Without any label this stays 0, the root.
    std::uint32_t last = 0;
    for (std::uint32_t i = 0; i < t.nodes.size(); ++i) {
      if (t.nodes[i].kind == NodeKind::Label) last = i;
    }
    ui::focus_node(t, last);
  }
  if (page == "input") {
    // A capture of Jump's first slot under way, a notice on Dodge's row, and the rows scrolled into view.
    const std::size_t dodge = ov_app::play::input_map::index(ov_app::play::input_map::Action::Dodge);
    // The slot's key is known only after the first frame. Focusing it brings the row into view,
    // and the capture and notice set below appear with the second frame.
    if (const auto at = t.find(screen.slot_keys[dodge][0])) ui::focus_node(t, *at);
    screen.capture_phase = set::kCaptureArmed;
    screen.capture_action = static_cast<std::uint8_t>(ov_app::play::input_map::index(ov_app::play::input_map::Action::Jump));
    screen.capture_slot = 0;
    screen.notice = "swapped with Sprint";
    screen.notice_action = static_cast<std::uint8_t>(dodge);
    // Far beyond the two frames of 0.016 s, so the notice has not run out when the picture is
    // drawn.
    screen.notice_until = 1000;
  }
  frame();
  ui::transition::draw_transition(t, shot.quads, 1);
  // Inside the "settings" frame: its fill (alpha 240) over the root's shade over black.
  const UiNode& box = t.node(1);
  // The shade over black gives {5, 6, 11}, and the frame's fill at alpha 240 over that gives {15,
  // 13, 10}.
  const auto under = over({0, 0, 0}, {0x08, 0x0A, 0x12}, 0x9E);
  shot.fills.push_back({"settings frame", static_cast<std::uint32_t>(box.rect[0] + 12),
                        static_cast<std::uint32_t>(box.rect[1] + 12), over(under, {0x10, 0x0D, 0x0A}, 240)});
  // A window 480 high or lower gets no heading check, which is why the "short" page's words leave
  // "Settings" out as well.
  if (h > 480) {
    // The heading spans the frame; its text is centred in it.
    const UiNode& title = t.node(box.first_child);
    const float tw = ov_render::overlay::text_width(1, 34, "Settings").first;
    shot.texts.push_back(
        {"Settings", {title.rect[0] + (title.rect[2] - tw) / 2, title.rect[1], tw, title.rect[3]}, {240, 192, 96}});
  }
  return shot;
}

// The front end's screens: "title" (signed out, the crash report's consent asked), "title-in" (signed in,
// an update ready), "pause" (a party of four with a vote) and "run-end", after two quiet frames.
UiShot front_shot(std::string_view name, std::uint32_t width, std::uint32_t height) {
  namespace fe = ui::screens::front_end;
  // Each branch sets only the state its screen shows and the words to be read; running, drawing
  // and picking the fill points are common to all and come last.
  UiShot shot;
  UiTree t;
  fe::FrontEnd front;
  front.sign_in_offered = true;
  fe::HostFlags host;
  fe::LocalProgress local;
  fe::SettingsContext settings;
  account::Account account = account::start_account(std::nullopt, std::nullopt, account::Api{});
  // Restoring is marked done and the phase set by hand, so no screen waits for a stored session.
  // Branches that need a signed-in player change the phase and must create the account record
  // before writing to it.
  account.restore_step = account::RestoreStep::Done;
  account.phase = account::AccountPhase::SignedOut;
  if (name == "title") {
    front.stack.push_back({fe::FrontScreen::Main});
    host.crash = fe::CrashState::Consent;
    host.download = fe::DownloadOffer::Linux;
    // The title's heavy shadow joins its last "l" ("Ombreve" is read); "title-in" reads it whole.
    shot.words = {"Create account", "Sign in", "Settings", "Send report"};
  } else if (name == "title-in") {
    front.stack.push_back({fe::FrontScreen::Main});
    account.phase = account::AccountPhase::SignedIn;
    account.account.emplace();
    account.account->id = "u1";
    account.account->email = "ann@example.org";
    account.account->confirmed = true;
    host.update_ready = true;
    shot.words = {"Ombrevel", "Play", "Leaderboards", "Restart"};
  } else if (name == "pause") {
    front.stack.push_back({fe::FrontScreen::Pause});
    const char* names[] = {"Ann", "Bertrand", "Cyne", "Doda"};
    // Every mark falls on one row only: the first player is you and the host, the second has the
    // raised volume, the third speaks and the fourth is away.
    for (std::uint32_t i = 0; i < 4; ++i) {
      ui::screens::pause::PausePlayer p;
      p.name = names[i];
      p.id = i + 1;
      p.you = i == 0;
      p.host = i == 0;
      p.speaking = i == 2;
      p.away = i == 3;
      p.volume = i == 1 ? 1.5f : 1.0f;
      front.pause.players.push_back(p);
    }
    front.pause.invite_code = "KQ7M2X";
    front.pause.is_host = true;
    front.pause.vote_question = "Vote Doda out of the game?";
    front.pause.may_vote = true;
    shot.words = {"Menu", "Bertrand", "Back to game", "Settings"};
  } else if (name == "games" || name == "join") {
    // Six public games, one full and one with a level range; the join screen shows the third with a knight
    // above its levels.
    const char* names[] = {"The Long Watch", "Marsh Wardens", "Ombrevel Pilgrims", "Night Hunt", "Ferry Guard",
                           "Elder Wood"};
    std::vector<account::PublicGame> games;
    for (std::uint32_t i = 0; i < 6; ++i) {
      account::PublicGame g;
      // The last letter runs from A to F, so all six codes differ.
      g.code = std::string("KQ7M2") + static_cast<char>('A' + i);
      g.name = names[i];
      // The counts are 1, 8, 3, 4, 5 and 6 of 8, so only the second game is full.
      g.players = i == 1 ? 8 : i + 1;
      g.maxPlayers = 8;
      if (i % 2 == 0) g.owner = std::string(i == 0 ? "Ann" : "Bertrand");
      if (i == 2) g.levels = std::vector<std::uint32_t>{5, 9};
      g.summary = "Hold the old road against the night's raiders.";
      g.joinable = "open";
      games.push_back(std::move(g));
    }
    // Copied, not moved, because the join screen takes `games[2]` again below.
    front.join.games = games;
    front.picked_game = 2;
    if (name == "games") {
      front.stack = {{fe::FrontScreen::Main}, {fe::FrontScreen::Games}};
      shot.words = {"Public", "Watch", "players", "Refresh"};
    } else {
      account.phase = account::AccountPhase::SignedIn;
      account.account.emplace();
      account.account->id = "u1";
      account::KnightRecord kay;
      kay.id = "k1";
      kay.name = "Kay";
      kay.level = 12;
      // A copy of the first knight with its id, name and level replaced: 12 lies above the game's
      // range of 5 to 9, 6 lies within it.
      account::KnightRecord bors = kay;
      bors.id = "k2";
      bors.name = "Bors";
      bors.level = 6;
      account.knights = std::vector<account::KnightRecord>{kay, bors};
      front.join.found = games[2];
      // The last element is the screen on top; those beneath are where going back would lead.
      front.stack = {{fe::FrontScreen::Main}, {fe::FrontScreen::Games}, {fe::FrontScreen::Game}};
      shot.words = {"Pilgrims", "Knights", "Kay", "Join"};
    }
  } else {
    front.stack.push_back({fe::FrontScreen::RunEnd});
    // 3725.9 s is 62 minutes and 5.9 seconds, shown as "62:05" with the fraction cut off, not
    // rounded.
    front.run = fe::RunSummary{true, 12, 148, 3725.9};
    shot.words = {"Victory", "Foes killed", "62:05", "Main menu"};
  }
  const ov_platform::input::InputFrame quiet{};
  fe::MenuAction action;
  const std::array<float, 2> size{static_cast<float>(width), static_cast<float>(height)};
  // Two frames without input let the second one work on the tree and state the first has left.
  for (int i = 0; i < 2; ++i) {
    fe::run(action, front, t, fe::FrameInput{ui::UiInput{quiet, 1.0f, 0.016f}, 0}, size, host, local, account,
            settings);
  }
  ui::transition::draw_transition(t, shot.quads, 1);
  // Points are taken from the tree as last laid out, so this has to come after the final frame.
  shot.fills = panel_fills(t);
  return shot;
}

}  // namespace

// Every name listed here needs a branch in `ui_shot`, which answers an unknown one with an empty
// shot. The views are kept as they are, so the names must have static storage, as these literals
// do.
std::vector<std::string_view> ui_shot_names() {
  std::vector<std::string_view> names = {
      "kit",           "fade",           "banner",         "hud",           "fallen",          "law", "cell",
      "hud-touch",     "hud-small",      "wheel",          "message",        "frame",
      "map",           "map-edge",       "settings-display", "settings-sound", "settings-input",
      "settings-controls", "settings-access", "settings-gameplay", "settings-short",
      "settings-credits", "title", "title-in", "pause", "run-end", "games", "join",
      "account-signin", "account-yours", "account-play", "account-boards"};
  for (const std::string_view name : panel_shot_names()) names.push_back(name);
  for (const std::string_view name : front_shot_names()) names.push_back(name);
  return names;
}

// The small sizes choose layouts: at 450 high the HUD takes its low-window places, and 480 is the
// largest height at which the settings heading goes unchecked.
std::array<std::uint32_t, 2> ui_shot_size(std::string_view name) {
  if (name == "settings-short") return {800, 480};
  if (name == "hud-small") return {800, 450};
  if (name == "items-small") return {480, 400};
  return {1280, 720};
}

// Finds up to `most` points where a node's plain fill should be seen. For each node it chooses a
// point near the edge and the colour expected there, then drops the point if it is clipped, off
// the screen, or under a later node or the focus ring. During a transition colours are blended, so
// the result is empty.
std::vector<FillCheck> panel_fills(const UiTree& t, std::size_t most) {
  std::vector<FillCheck> out;
  if (t.transition.active) return out;
  const auto inside = [](const std::array<float, 4>& rect, float x, float y) {
    return x >= rect[0] && x < rect[0] + rect[2] && y >= rect[1] && y < rect[1] + rect[3];
  };
  for (std::uint32_t i = 0; i < t.nodes.size() && out.size() < most; ++i) {
    const UiNode& n = t.nodes[i];
    // Smaller nodes have no room for a point past their borders.
    if (n.rect[2] < 16 || n.rect[3] < 16) continue;
    // Where the fill shows and its colour: inside a framed panel (style 2), the solid sheet (7) or the rimmed
    // frame (1, whose inner box is #100D0A at alpha 240 over the backdrop, 10 units in past its two borders),
    // or at the left end of a list entry at rest (#281E14, before its text and any item picture).
    float x = 0, y = 0;
    std::array<std::uint8_t, 3> rgb{};
    if (n.kind == NodeKind::Box || n.kind == NodeKind::Scroll) {
      const std::uint8_t style = n.as<ui::tree::UiStyle>().panel;
      if (style != 1 && style != 2 && style != 7) continue;
      const float in = style == 1 ? 10.5f : 6.5f;
      x = std::floor(n.rect[0]) + in;
      y = std::floor(n.rect[1]) + in;
      // Only style 1 is translucent, so its fill is blended: {16, 13, 10} at alpha 240 over the
      // backdrop gives {15, 13, 10}.
      rgb = style == 1 ? over(kBackdrop, {0x10, 0x0D, 0x0A}, 0xF0) : style == 2 ? kPanelFill : kBackdrop;
    } else if (n.kind == NodeKind::Entry) {
      const ui::tree::EntryRecord& e = t.entry(n.as<ui::tree::EntryData>().entry);
      if (!n.enabled() || e.dimmed || e.item != items::kNoItem || t.hover == n.key) continue;
      x = std::floor(n.rect[0]) + 4.5f;
      y = std::floor(n.rect[1] + n.rect[3] / 2) + 0.5f;
      rgb = {0x28, 0x1E, 0x14};
    } else if (n.kind == NodeKind::Button) {
      // A plain or primary button at rest, 4 units in past its 3-unit edge, before its centred label.
      const std::uint8_t style = n.as<ui::tree::ButtonData>().style;
      const bool busy = t.hover == n.key || t.press == n.key || (t.armed && t.armed->key == n.key) ||
                        (t.flash && t.flash->key == n.key);
      // Hovered, pressed, armed or flashing buttons are left out, as are disabled ones and styles
      // above 2, because the two colours below hold only at rest.
      if (style > 2 || !n.enabled() || busy) continue;
      x = std::floor(n.rect[0]) + 4.5f;
      y = std::floor(n.rect[1]) + 4.5f;
      rgb = style == 1 ? std::array<std::uint8_t, 3>{0x4A, 0x36, 0x18} : std::array<std::uint8_t, 3>{0x2A, 0x22, 0x18};
    } else {
      continue;
    }
    // `clip` holds left, top, right and bottom, while `rect` holds a corner and a size, so the
    // comparisons differ from those in `inside`.
    if (x < n.clip[0] || x >= n.clip[2] || y < n.clip[1] || y >= n.clip[3] || x >= t.size[0] || y >= t.size[1]) {
      continue;
    }
    bool covered = false;
    // Nodes later in the list, children included, count as drawn on top. A node that draws
    // anything covers its whole rectangle here, which may drop a usable point but does not keep a
    // hidden one.
    for (std::uint32_t j = i + 1; j < t.nodes.size() && !covered; ++j) {
      const UiNode& m = t.nodes[j];
      const bool plain =
          ((m.kind == NodeKind::Box || m.kind == NodeKind::Scroll) && m.as<ui::tree::UiStyle>().panel == 0) ||
          m.kind == NodeKind::Space;
      // A scroll box draws its bar at its right edge; a plain box draws nothing of its own.
      covered = !plain && inside(m.rect, x, y);
      // Plain or not, a scroll box covers the 14 units at its right edge.
      if (m.kind == NodeKind::Scroll && inside(m.rect, x, y) && x >= m.rect[0] + m.rect[2] - 14) covered = true;
    }
    // A focused node's ring is drawn 5 units around it.
    if (t.keyboard_nav && t.focus) {
      if (const auto f = t.find(*t.focus)) {
        const auto& r = t.node(*f).rect;
        covered = covered || inside({r[0] - 5, r[1] - 5, r[2] + 10, r[3] + 10}, x, y);
      }
    }
    if (covered) continue;
    // The points end in .5, so cutting them to integers names the pixel they lie in. The number in
    // the label counts kept points, not nodes.
    out.push_back({std::string("panel ") + std::to_string(out.size()), static_cast<std::uint32_t>(x),
                   static_cast<std::uint32_t>(y), rgb});
  }
  return out;
}

// The order is fixed: nodes, then a full layout, then state, which ends by placing the nodes again
// for the scroll offset.
void build_kit(UiTree& t, float width, float height) {
  const KitKeys keys = build_kit_nodes(t, width, height);
  ui::layout::layout_tree(t);
  set_kit_state(t, keys);
}

// Exact names are compared first, but any name starting with "settings-" goes to the settings
// screen before the panel names are tried. Panel names in turn win over the "account-" prefix, and
// front screen names come last.
UiShot ui_shot(std::string_view name, std::uint32_t width, std::uint32_t height) {
  if (name == "kit") return kit_shot(width, height);
  if (name == "fade") return fade_shot(width, height);
  if (name == "banner") return banner_shot(width, height);
  if (name == "hud" || name == "fallen" || name == "law" || name == "cell" || name == "hud-touch" ||
      name == "hud-small" || name == "wheel" || name == "message") {
    return hud_shot(name, width, height);
  }
  if (name.starts_with("settings-")) return settings_shot(name, width, height);
  if (name == "title" || name == "title-in" || name == "pause" || name == "run-end" || name == "games" ||
      name == "join") {
    return front_shot(name, width, height);
  }
  if (name == "map" || name == "map-edge") return map_shot(name == "map-edge", width, height);
  if (name == "frame") return meeting_shot(width, height);
  for (const std::string_view panel : panel_shot_names()) {
    if (name == panel) return panel_shot(name, width, height);
  }
  if (name.starts_with("account-")) return account_shot(name, width, height);
  for (const std::string_view front : front_shot_names()) {
    if (name == front) return front_screen_shot(name, width, height);
  }
  return {};
}

}  // namespace ov_app::testing
