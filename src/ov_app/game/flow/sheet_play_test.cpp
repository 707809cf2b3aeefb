#include "ov_app/game/flow/sheet_play.hpp"

#include "ov_app/ui/layout.hpp"
#include "ov_devices/input/keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ov_app::play::sheet_play {
namespace {

namespace progress = ov_rules::progress;
namespace rules = ov_rules::items;
namespace tree = ui::tree;
using ov_platform::input::keys::Key;

const progress::ProgressTable& curve() {
  static const auto& table = *new progress::ProgressTable(progress::level_thresholds(progress::kDefaultProgressParams));
  return table;
}

// A knight with a sword, a little Melee and Ranged behind him.
rules::Gear knight(double melee = 30.0) {
  rules::Gear gear;
  gear.worn[0] = rules::kSword1;
  gear.experience = {melee, 20.0, 0.0, 0.0};
  return gear;
}

ov_rules::looks::Looks looks(std::uint8_t helmet) {
  ov_rules::looks::Looks l;
  l.helmet = helmet;
  l.fields[0] = 1;
  return l;
}

// The texts of the labels, headings, buttons and paragraphs of a tree, in order.
std::vector<std::string> words(const tree::UiTree& t) {
  std::vector<std::string> out;
  for (const tree::UiNode& n : t.nodes) {
    if (n.kind == tree::NodeKind::Label) out.emplace_back(t.text_of(n.as<tree::LabelData>().text));
    if (n.kind == tree::NodeKind::Heading) out.emplace_back(t.text_of(n.as<tree::HeadingData>().text));
    if (n.kind == tree::NodeKind::Button) out.emplace_back(t.text_of(n.as<tree::ButtonData>().text));
  }
  return out;
}

bool shows(const tree::UiTree& t, std::string_view word) {
  const std::vector<std::string> all = words(t);
  return std::ranges::find(all, word) != all.end();
}

// The open sheet over a window of `root` units at pixel scale 1, driven frame by frame.
struct OpenSheet {
  flow::SheetScreen screen;
  std::array<float, 2> root{1280, 720};
  std::uint8_t method = kKeyboard;
  ui::portrait::PortraitState portraits;

  explicit OpenSheet(std::array<float, 2> size = {1280, 720}) : root(size) {
    flow::open_sheet_screen(screen, "K", ov_platform::input::InputDevice::KeyboardMouse);
    const rules::Gear gear = knight();
    const ov_rules::looks::Looks seen = looks(1);
    refresh_sheet(screen, {.gear = &gear, .curve = &curve(), .base_health = 100, .base_mana = 50, .looks = &seen});
    frame({});
  }
  SheetStep frame(const ov_platform::input::InputFrame& in, float dt = 0.016f) {
    return step_sheet(screen, ui::UiInput{in, 1.0f, dt}, root, method, &portraits);
  }
  std::array<float, 2> centre_of(std::uint64_t key) const {
    const auto index = screen.tree.find(key);
    EXPECT_TRUE(index.has_value());
    const auto& r = screen.tree.node(index.value_or(0)).rect;
    return {r[0] + r[2] / 2, r[1] + r[3] / 2};
  }
  // A press and a release over node `key`; the release frame's step.
  SheetStep click(std::uint64_t key) {
    const std::array<float, 2> at = centre_of(key);
    ov_platform::input::InputFrame down;
    down.pointer = ov_platform::input::Vec2{at[0], at[1]};
    down.buttons_pressed = down.buttons_held = ov_platform::input::kLeftButton;
    frame(down);
    ov_platform::input::InputFrame up;
    up.pointer = down.pointer;
    up.buttons_released = ov_platform::input::kLeftButton;
    return frame(up);
  }
  SheetStep keys(std::vector<Key> pressed) {
    ov_platform::input::InputFrame in;
    for (const Key k : pressed) in.keys_pressed.push_back(ov_platform::input::keys::code(k));
    return frame(in);
  }
};

// The sheet shows the knight's own rows: the title, a row per skill from his experience, the attributes and
// the help; a later experience total remakes them, and with no gear (between simulations) the last stay.
TEST(SheetInPlay, TheRowsComeFromTheKnightsGear) {
  OpenSheet s;
  const tree::UiTree& t = s.screen.tree;
  EXPECT_TRUE(shows(t, "Character"));
  EXPECT_TRUE(shows(t, "Skills"));
  EXPECT_TRUE(shows(t, "Attributes"));
  EXPECT_TRUE(shows(t, "Melee"));
  EXPECT_TRUE(shows(t, "Combat Magic"));
  EXPECT_TRUE(shows(t, "Close"));
  EXPECT_TRUE(shows(t, "Show helmet: on")) << "the helmet switch follows the knight's looks";
  EXPECT_TRUE(shows(t, std::string(s.screen.texts.title_line)));
  EXPECT_TRUE(shows(t, s.screen.texts.skill_rows[0].amount_text));
  EXPECT_EQ(s.screen.texts.skill_rows[0].level_text, "1") << "30 xp of Melee is past the first threshold, 18";
  EXPECT_TRUE(shows(t, "K or Esc to close \u00b7 drag the knight to turn him"));
  const bool help = std::ranges::any_of(t.nodes, [&](const tree::UiNode& n) {
    return n.kind == tree::NodeKind::Para && t.text_of(n.as<tree::ParaData>().text).starts_with("Skills rise by use");
  });
  EXPECT_TRUE(help);

  const std::string before = s.screen.texts.skill_rows[0].amount_text;
  const rules::Gear more = knight(70.0);
  refresh_sheet(s.screen, {.gear = &more, .curve = &curve(), .base_health = 100, .base_mana = 50});
  s.frame({});
  EXPECT_EQ(s.screen.texts.skill_rows[0].level_text, "2");
  EXPECT_NE(s.screen.texts.skill_rows[0].amount_text, before);
  refresh_sheet(s.screen, {});
  s.frame({});
  EXPECT_EQ(s.screen.texts.skill_rows[0].level_text, "2") << "no gear keeps the last texts";
  EXPECT_TRUE(shows(s.screen.tree, "Melee"));
}

// The sheet is the knight's: his name heads the body (the compact head), his title under it; a game that knows
// no name shows the title alone there.
TEST(SheetInPlay, TheKnightsNameHeadsHisTitle) {
  for (const std::array<float, 2> root : {std::array<float, 2>{1280, 720}, std::array<float, 2>{854, 480}}) {
    SCOPED_TRACE(::testing::Message() << root[0] << " x " << root[1]);
    OpenSheet s(root);
    const std::string title(s.screen.texts.title_name);
    ASSERT_FALSE(title.empty());
    const auto at = [&](std::string_view word) {
      const std::vector<std::string> all = words(s.screen.tree);
      return std::ranges::find(all, word) - all.begin();
    };
    EXPECT_FALSE(shows(s.screen.tree, "Kay"));
    EXPECT_TRUE(shows(s.screen.tree, title));
    s.screen.knight_name = "Kay";
    s.frame({});
    ASSERT_TRUE(shows(s.screen.tree, "Kay"));
    EXPECT_EQ(at("Kay") + 1, at(title)) << "the title right under the name";
    EXPECT_LT(at(title), at(std::string(s.screen.texts.title_line)));
  }
}

// The layout's sizes: compact at 480 high and not at 481; the panel 800 wide (860 compact) at most, the
// window less 24, and 280 on a window narrower than 304. The panel fits its window: one too short for the
// whole sheet keeps the head and the hint and scrolls the knight and the rows between them, the rows
// narrowed by the scroll bar, and a wheel over them brings the help paragraph at their end into view.
TEST(SheetInPlay, ThePanelFollowsTheWindow) {
  const struct {
    std::array<float, 2> root;
    bool compact;
    float width;
    bool scrolls;
  } cases[] = {
      {{1280, 720}, false, 800, false}, {{1920, 1080}, false, 800, false}, {{1280, 481}, false, 800, true},
      {{1280, 480}, true, 860, false},  {{600, 720}, false, 576, false},   {{300, 720}, false, 280, true},
      {{854, 480}, true, 830, false},   {{1280, 400}, true, 860, false},   {{640, 360}, true, 616, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.root[0] << " x " << c.root[1]);
    OpenSheet s(c.root);
    const tree::UiTree& t = s.screen.tree;
    EXPECT_EQ(compact(c.root), c.compact);
    const std::uint64_t panel_key = tree::named_key(tree::kRootKey, "panel");
    const auto& panel = t.node(*t.find(panel_key));
    EXPECT_FLOAT_EQ(panel.rect[2], c.width);
    // A compact sheet names the title in its head instead of the word "Character".
    EXPECT_EQ(shows(t, "Character"), !c.compact);
    if (c.root[0] >= 304) {
      EXPECT_GE(panel.rect[1], 0.0f);
      EXPECT_LE(panel.rect[1] + panel.rect[3], c.root[1]);
    }
    const std::uint64_t main_key = tree::named_key(panel_key, "main");
    const tree::UiNode& main = t.node(*t.find(main_key));
    ASSERT_EQ(main.kind == tree::NodeKind::Scroll, c.scrolls);
    EXPECT_TRUE(t.find(s.screen.picture_key).has_value()) << "the knight keeps his key";
    const auto& body = t.node(*t.find(tree::named_key(main_key, "body"))).rect;
    const float right = panel.rect[0] + panel.rect[2] - (c.compact ? 12.0f : 18.0f) - (c.scrolls ? 12.0f : 0.0f);
    EXPECT_LE(body[0] + body[2], right + 0.01f) << "the rows stay clear of the edge and the scroll bar";
    if (!c.scrolls) continue;
    EXPECT_GE(panel.rect[1], 8.0f - 0.01f);
    EXPECT_TRUE(shows(t, "Close")) << "the head stays";
    const auto last_line_shown = [&] {
      // The help paragraph of a normal sheet, the bottom of the rows of a compact one.
      const tree::UiNode& m = s.screen.tree.node(*s.screen.tree.find(main_key));
      const auto& b = s.screen.tree.node(*s.screen.tree.find(tree::named_key(main_key, "body"))).rect;
      return b[1] + b[3] <= m.rect[1] + m.rect[3] + 0.01f;
    };
    EXPECT_FALSE(last_line_shown());
    ov_platform::input::InputFrame wheel;
    wheel.pointer = ov_platform::input::Vec2{main.rect[0] + main.rect[2] / 2, main.rect[1] + main.rect[3] / 2};
    wheel.wheel = 1;
    for (int i = 0; i < 20; ++i) s.frame(wheel);
    s.frame({});
    EXPECT_TRUE(last_line_shown()) << "the wheel scrolls to the end";
  }
}

// A click on the helmet switch flips it at once and asks for exactly one command; a looks record that differs
// later wins; the close button, Escape and the pad's View button close the sheet.
TEST(SheetInPlay, TheHelmetSwitchAndTheWaysToClose) {
  OpenSheet s;
  const SheetStep off = s.click(s.screen.helmet_key);
  EXPECT_EQ(off.helmet, std::optional<std::uint8_t>(0));
  s.frame({});
  EXPECT_TRUE(shows(s.screen.tree, "Show helmet: off"));
  EXPECT_EQ(s.screen.figure.looks.helmet, 0) << "the picture follows the switch";
  EXPECT_FALSE(s.frame({}).helmet) << "one command per click";
  const ov_rules::looks::Looks same = looks(1);
  refresh_sheet(s.screen, {.looks = &same});
  EXPECT_FALSE(s.screen.show_helmet) << "the looks seen before do not undo the click";
  const ov_rules::looks::Looks later = looks(1);
  ov_rules::looks::Looks changed = later;
  changed.fields[3] = 2;
  refresh_sheet(s.screen, {.looks = &changed});
  EXPECT_TRUE(s.screen.show_helmet) << "a new looks record wins";

  EXPECT_TRUE(s.click(s.screen.close_key).close);
  EXPECT_FALSE(s.screen.open);

  OpenSheet escape;
  EXPECT_TRUE(escape.keys({Key::Escape}).close);
  EXPECT_FALSE(escape.screen.open);

  OpenSheet pad;
  ov_platform::input::InputFrame in;
  in.pad_state.emplace();
  in.pad_state->pressed = 1u << 8;
  EXPECT_TRUE(pad.frame(in).close);
  EXPECT_FALSE(pad.screen.open);
}

// The right stick turns the knight only beyond 0.2; a drag that begins on his picture turns him by the
// pointer's travel, one that begins elsewhere does not.
TEST(SheetInPlay, TheKnightTurnsByTheStickOrADragOfHisPicture) {
  const struct {
    float stick;
    float turned;
  } sticks[] = {{0.2f, 0.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f * 2.4f * 0.5f}, {-1.0f, -1.0f * 2.4f * 0.5f}};
  for (const auto& c : sticks) {
    OpenSheet s;
    const float before = s.screen.figure_turn;
    ov_platform::input::InputFrame in;
    in.pad_state.emplace();
    in.pad_state->sticks[2] = c.stick;
    s.frame(in, 0.5f);
    EXPECT_NEAR(s.screen.figure_turn - before, c.turned, 1e-5f) << c.stick;
  }

  OpenSheet s;
  EXPECT_FLOAT_EQ(s.screen.figure_turn, -0.35f);
  const std::array<float, 2> at = s.centre_of(s.screen.picture_key);
  ov_platform::input::InputFrame down;
  down.pointer = ov_platform::input::Vec2{at[0], at[1]};
  down.buttons_pressed = down.buttons_held = ov_platform::input::kLeftButton;
  s.frame(down);
  EXPECT_TRUE(s.screen.dragging);
  ov_platform::input::InputFrame moved;
  moved.pointer = ov_platform::input::Vec2{at[0] + 50, at[1]};
  moved.buttons_held = ov_platform::input::kLeftButton;
  s.frame(moved);
  EXPECT_NEAR(s.screen.figure_turn, -0.35f + 50 * 0.012f, 1e-5f);
  s.frame({});
  EXPECT_FALSE(s.screen.dragging);

  // A press on the help, away from the picture, turns nothing.
  OpenSheet away;
  ov_platform::input::InputFrame elsewhere;
  elsewhere.pointer = ov_platform::input::Vec2{5, 5};
  elsewhere.buttons_pressed = elsewhere.buttons_held = ov_platform::input::kLeftButton;
  away.frame(elsewhere);
  elsewhere.buttons_pressed = 0;
  elsewhere.pointer = ov_platform::input::Vec2{60, 5};
  away.frame(elsewhere);
  EXPECT_FALSE(away.screen.dragging);
  EXPECT_FLOAT_EQ(away.screen.figure_turn, -0.35f);
}

// The knight's picture is the sheet's large portrait slot: asked with his turn and clock each frame, an empty
// place until the frame sync painted it, then the slot's middle strip at the picture's size; closing the sheet
// lets the slot go.
TEST(SheetInPlay, TheKnightsPictureIsTheTurningFigureOfTheSheetsSlot) {
  OpenSheet s;
  const auto picture = [&] {
    const tree::UiTree& t = s.screen.tree;
    const tree::UiNode& box = t.node(*t.find(s.screen.picture_key));
    return t.node(box.first_child);
  };
  const ui::portrait::LargeSlot& slot = s.portraits.large[ui::screens::sheet::kSheetSlot];
  EXPECT_EQ(picture().kind, tree::NodeKind::Space) << "not painted yet";
  EXPECT_EQ(s.screen.figure_result, ui::screens::sheet::kFigureWaiting);
  EXPECT_TRUE(slot.present);
  EXPECT_FLOAT_EQ(slot.yaw, -0.35f) << "turned as the sheet opens";
  EXPECT_EQ(slot.held.size(), 1u) << "the sword he wears, in his hand";
  EXPECT_EQ(slot.worn[1], 1) << "a steel sword is of the first tier";
  EXPECT_EQ(slot.looks.helmet, 1);
  ui::portrait::sync_portraits(s.portraits);  // painted
  ui::portrait::sync_portraits(s.portraits);  // shown
  s.frame({}, 0.0f);
  EXPECT_EQ(s.screen.figure_result, ui::screens::sheet::kFigureShown);
  const tree::UiNode image = picture();
  ASSERT_EQ(image.kind, tree::NodeKind::Image);
  EXPECT_FLOAT_EQ(image.rect[2], 180.0f);
  EXPECT_FLOAT_EQ(image.rect[3], 252.0f);
  EXPECT_EQ(image.as<tree::ImageData>().uv, ui::screens::sheet::figure_uv(180.0f, 252.0f));
  EXPECT_TRUE(s.portraits.slots.empty()) << "no still portrait is asked for";

  // The stick turns him and the slot is to be painted again at the new turn; the old picture shows meanwhile.
  ov_platform::input::InputFrame stick;
  stick.pad_state.emplace();
  stick.pad_state->sticks[2] = 1.0f;
  s.frame(stick, 0.1f);
  EXPECT_EQ(s.screen.figure_result, ui::screens::sheet::kFigureBehind);
  EXPECT_TRUE(slot.redraw);
  EXPECT_FLOAT_EQ(slot.yaw, s.screen.figure_turn);
  EXPECT_FLOAT_EQ(slot.time, s.screen.clock);

  s.keys({Key::Escape});
  EXPECT_FALSE(s.screen.open);
  EXPECT_FALSE(slot.present) << "nothing paints a closed sheet's knight";
  EXPECT_FALSE(ui::portrait::sync_portraits(s.portraits).large[ui::screens::sheet::kSheetSlot]);
}

// What the knight holds follows his selected weapon and what he wears; a staff glows in its own colour.
TEST(SheetInPlay, TheFiguresHandsHoldTheSelectedWeapon) {
  using ui::portrait::HeldItem;
  rules::Gear gear;
  gear.worn[static_cast<std::size_t>(rules::WornPlace::Sword)] = rules::kSword1;
  gear.worn[static_cast<std::size_t>(rules::WornPlace::Shield)] = rules::kShield1;
  gear.worn[static_cast<std::size_t>(rules::WornPlace::Bow)] = rules::kBow1;
  gear.worn[static_cast<std::size_t>(rules::WornPlace::Staff)] = rules::kFocus2;
  rules::Gear bare;
  struct Case {
    std::string_view name;
    const rules::Gear* gear;
    std::optional<std::uint8_t> weapon;
    std::vector<HeldItem> held;
  };
  const std::uint32_t glow = rules::item_def(rules::kFocus2).colour;
  const Case cases[] = {
      {"sword and shield", &gear, 0, {{.grip = ui::portrait::kGripBlade}, {.grip = ui::portrait::kGripShield}}},
      {"no weapon known: the sword", &gear, std::nullopt,
       {{.grip = ui::portrait::kGripBlade}, {.grip = ui::portrait::kGripShield}}},
      {"the bow", &gear, 1, {{.grip = ui::portrait::kGripUpright}}},
      {"a spell page: the staff", &gear, 3, {{.grip = ui::portrait::kGripUpright, .colour = glow}}},
      {"empty hands", &bare, 0, {}},
      {"no staff worn", &bare, 2, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(held_items(*c.gear, c.weapon), c.held) << c.name;

  gear.worn[static_cast<std::size_t>(rules::WornPlace::Armour)] = rules::kArmor3;
  EXPECT_EQ(worn_tiers(gear), (std::array<std::uint8_t, 5>{3, 1, 1, 1, 2}));
  EXPECT_EQ(worn_tiers(bare), (std::array<std::uint8_t, 5>{}));

  // The sheet's figure takes them up when the selection changes.
  OpenSheet s;
  refresh_sheet(s.screen, {.gear = &gear, .weapon = 1});
  EXPECT_EQ(s.screen.figure.held, (std::vector<HeldItem>{{.grip = ui::portrait::kGripUpright}}));
  EXPECT_EQ(s.screen.figure.worn[0], 3);
  s.frame({});
  EXPECT_EQ(s.portraits.large[ui::screens::sheet::kSheetSlot].held, s.screen.figure.held);
}

}  // namespace
}  // namespace ov_app::play::sheet_play
