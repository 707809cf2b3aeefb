#include "ov_app/testing/panel_shots.hpp"

#include "ov_app/game/flow/sheet_play.hpp"
#include "ov_app/screens/chat/chat_panel.hpp"
#include "ov_app/screens/items.hpp"
#include "ov_app/ui/draw.hpp"
#include "ov_app/ui/portrait.hpp"
#include "ov_render/face/overlay.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::testing {
namespace {

namespace panels = ui::screens::panels;
namespace items = ov_rules::items;

items::ItemStack carried(items::ItemKind kind, std::uint32_t count) {
  return {.state = items::StackState::Loose, .count = count, .kind = kind};
}

ov_sim::view::ShopView inn_shop() {
  ov_sim::view::ShopView shop;
  shop.title = "The Copper Pot";
  shop.keeper_name = "Maud";
  shop.town_name = "Eastbrook";
  shop.served = true;
  shop.goods = {{.count = 6, .price = 3, .kind = items::kBread},
                {.count = 2, .price = 25, .kind = items::kHealthPotion},
                {.count = 1, .price = 60, .kind = items::kSword1},
                {.count = 0, .price = 4, .kind = items::kAle}};
  shop.offers = {ov_sim::view::offer_taken(2), ov_sim::view::offer_taken(7), ov_sim::view::kOfferRefused};
  shop.beds = 1;
  shop.bed_price = 8;
  shop.strongbox = true;
  shop.others_at_counter = 1;
  shop.haggle_lines = std::vector<std::string>{"busy with the morning trade", "likes your face"};
  shop.haggle_word = "Eight off, and that is generous.";
  shop.haggle_at = 0.08;
  shop.haggle_step_small = 0.12;
  shop.haggle_step_big = 0.18;
  shop.haggle_mood = 1;
  return shop;
}

// The barber's panel (look 1 over black) and its heading in gold.
void barber_checks(UiShot& shot, const ui::tree::UiTree& t) {
  const auto& panel = t.node(t.find(ui::tree::named_key(ui::tree::kRootKey, "barber")).value());
  shot.fills.push_back({"barber fill", static_cast<std::uint32_t>(panel.rect[0] + 6),
                        static_cast<std::uint32_t>(panel.rect[1] + 6), {15, 12, 9}});
  const auto& heading = t.node(panel.first_child);
  const auto& d = heading.as<ui::tree::HeadingData>();
  const std::string_view text = t.text_of(d.text);
  const float tw = ov_render::overlay::text_width(1, d.size, text).first;
  shot.texts.push_back({std::string(text), {heading.rect[0] + (heading.rect[2] - tw) / 2, heading.rect[1], tw,
                                            heading.rect[3]},
                        {240, 192, 96}});
  // The steppers and swatches crowd the reader; the heading and the quote read cleanly.
  shot.words = {"The barber", "12 gold", "any two or more together", "9 gold"};
}

// The items panel of a knight with a sword, a four-page book holding a Fire bolt page, and a pack of bread,
// a trinket and a Lightning page; the bread selected.
UiShot items_shot(std::uint32_t width, std::uint32_t height) {
  namespace screens = ui::screens::items;
  UiShot shot;
  screens::ItemsState s;
  s.gold = 42;
  s.bag.assign(12, items::ItemStack::empty());
  s.bag[0] = carried(items::kBread, 3);
  s.bag[1] = carried(items::kEmberCharm, 1);
  s.bag[2] = carried(items::kPageLightning, 1);
  s.quick_marked = 0;
  s.worn[0] = items::kSword1;
  s.worn[static_cast<std::size_t>(items::WornPlace::Book)] = items::kBook4;
  s.pages = {items::kPageFire};
  s.mana_costs = {8, 9, 11.5, 10, 14, 12};
  s.hint = "Click a place to see it; drag to move";
  screens::model(s);
  const ov_platform::input::InputFrame quiet{};
  const std::array<float, 2> root = {static_cast<float>(width), static_cast<float>(height)};
  for (int frame = 0; frame < 2; ++frame) {
    screens::panel(s, root, screens::kKeyboard);
    ui::handle_input(s.tree, ui::UiInput{quiet, 1.0f, 0.016f});
  }
  ui::draw::draw_tree(s.tree, shot.quads, 1.0f);
  const auto& panel = s.tree.node(s.tree.find(ui::tree::named_key(ui::tree::kRootKey, "panel")).value());
  shot.fills.push_back({"panel fill", static_cast<std::uint32_t>(panel.rect[0] + 6),
                        static_cast<std::uint32_t>(panel.rect[1] + 6), {0x1A, 0x14, 0x10}});
  shot.words = {"Inventory", "Worn", "Pack", "Spellbook"};
  if (width > 520 && height > 480) shot.words.push_back("Drop all");
  return shot;
}

// A 128-pixel stand-in of a painted portrait cell: a knight in a red tabard on a dark ground.
// A stand-in painting of the sheet's turning knight for the large slot (512 × 512): a ground the colour of the
// studio's clear backdrop under the panel, a head, a tabard, two legs and the steel sword he holds low in his
// right hand (the viewer's left).
std::vector<std::uint8_t> sheet_figure_picture() {
  constexpr std::uint32_t kSide = 512;
  std::vector<std::uint8_t> px(std::size_t{kSide} * kSide * 4);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      std::array<std::uint8_t, 4> c = {40, 34, 28, 255};
      const int dx = static_cast<int>(x) - 256, dy = static_cast<int>(y) - 92;
      if (dx * dx + dy * dy <= 34 * 34) c = {220, 180, 140, 255};                                   // the head
      if (x >= 200 && x < 306 && y >= 132 && y < 320) c = {150, 40, 40, 255};                       // the tabard
      if (((x >= 212 && x < 248) || (x >= 262 && x < 298)) && y >= 320 && y < 470) c = {70, 58, 46, 255};
      if (x >= 178 && x < 190 && y >= 280 && y < 470) c = {200, 204, 210, 255};                     // the sword
      const std::size_t i = (std::size_t{y} * kSide + x) * 4;
      std::copy(c.begin(), c.end(), px.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return px;
}

// The character sheet as the play flow shows it: a knight of some standing in Melee and Ranged, with a
// little magic, his turning figure painted (a stand-in picture in the sheet's large slot; `render_shots
// sheet-figure` paints the real one), the helmet shown.
UiShot sheet_shot(std::uint32_t width, std::uint32_t height) {
  namespace sheet_play = play::sheet_play;
  UiShot shot;
  static const auto& curve = *new ov_rules::progress::ProgressTable(
      ov_rules::progress::level_thresholds(ov_rules::progress::kDefaultProgressParams));
  items::Gear gear;
  gear.worn[0] = items::kSword1;
  gear.experience = {900.0, 260.0, 30.0, 70.0};
  ov_rules::looks::Looks looks;
  looks.helmet = 1;
  play::flow::SheetScreen screen;
  play::flow::open_sheet_screen(screen, "K", ov_platform::input::InputDevice::KeyboardMouse);
  sheet_play::refresh_sheet(screen,
                            {.gear = &gear, .curve = &curve, .base_health = 100, .base_mana = 50, .looks = &looks});
  ui::portrait::PortraitState portraits;
  const ov_platform::input::InputFrame quiet{};
  const std::array<float, 2> root = {static_cast<float>(width), static_cast<float>(height)};
  // The first frame asks for the figure, the frame sync paints it, the next frames show it.
  for (int frame = 0; frame < 3; ++frame) {
    sheet_play::step_sheet(screen, ui::UiInput{quiet, 1.0f, 0.016f}, root, sheet_play::kKeyboard, &portraits);
    ui::portrait::sync_portraits(portraits);
  }
  ui::draw::draw_tree(screen.tree, shot.quads, 1.0f);
  const auto slot = ui::portrait::large_uv(ui::screens::sheet::kSheetSlot);
  shot.layers.push_back({0, static_cast<std::uint32_t>(slot[0] * 1024.0f),
                         static_cast<std::uint32_t>(slot[1] * 1024.0f), ui::portrait::kLargeSide,
                         ui::portrait::kLargeSide, sheet_figure_picture()});
  const ui::tree::UiTree& t = screen.tree;
  const auto& panel = t.node(t.find(ui::tree::named_key(ui::tree::kRootKey, "panel")).value());
  shot.fills.push_back({"panel fill", static_cast<std::uint32_t>(panel.rect[0] + 6),
                        static_cast<std::uint32_t>(panel.rect[1] + 6), {0x1A, 0x14, 0x10}});
  // The knight's tabard in the middle of his picture, and the ground above his head.
  const auto& picture = t.node(t.find(screen.picture_key).value());
  shot.fills.push_back({"tabard",
                        static_cast<std::uint32_t>(picture.rect[0] + picture.rect[2] / 2),
                        static_cast<std::uint32_t>(picture.rect[1] + picture.rect[3] / 2),
                        {150, 40, 40}});
  shot.fills.push_back({"portrait ground",
                        static_cast<std::uint32_t>(picture.rect[0] + 8),
                        static_cast<std::uint32_t>(picture.rect[1] + 8),
                        {40, 34, 28}});
  // The reader takes the words of labels and paragraphs; those on the framed buttons ("Close", "Show helmet")
  // it does not read reliably.
  shot.words = {"Character", "Skills", "Attributes", "Melee", "Skills rise by use"};
  if (!screen.texts.next_titles.empty()) shot.words.emplace_back("Next title");
  return shot;
}

// The chat of a party on the road: three lines, the oldest in its fading second in the feed, and, open, a line
// being typed with the moderation hint shown. The names gold, the words cream, as the play flow hands them.
UiShot chat_shot(std::string_view name, std::uint32_t width, std::uint32_t height) {
  namespace chat = ui::screens::chat;
  UiShot shot;
  chat::ChatPanel c;
  const auto said = [&](std::string_view who, std::string_view words, float age) {
    chat::ChatLine line;
    line.text.append(who).append(": ").append(words);
    line.highlight_end = who.size();
    line.highlight_colour = 0xff60c0f0u;
    line.colour = 0xffcce6f2u;
    line.age = age;
    c.history.push_back(std::move(line));
  };
  said("Aude", "Wolves on the mill road again", 10.5f);
  said("Bors", "I have bread for the miller", 4.0f);
  said("Kay", "Meet at the bridge before dusk", 1.0f);
  const bool open = name == "chat-open";
  c.open = open;
  c.show_hint = open;
  c.typed_line = "On my way";
  const ov_platform::input::InputFrame quiet{};
  const ui::UiInput input{quiet, 1.0f, 0.016f};
  const std::array<float, 2> root = {static_cast<float>(width), static_cast<float>(height)};
  for (int frame = 0; frame < 2; ++frame) chat::chat_panel(c, open ? &input : nullptr, root, {});
  ui::draw::draw_tree(c.tree, shot.quads, 1.0f);
  if (open) {
    // The field's fill, right of the typed words.
    const auto& field = c.tree.node(c.tree.find(c.field_key).value());
    shot.fills.push_back({"field fill", static_cast<std::uint32_t>(field.rect[0] + field.rect[2] - 12),
                          static_cast<std::uint32_t>(field.rect[1] + field.rect[3] / 2), {0x14, 0x10, 0x0C}});
    // The reader misses the small words in the field and on its dark "Send" button; the lines and the hint it
    // reads.
    shot.words = {"Wolves", "the miller", "bridge", "moderation"};
  } else {
    // The window beside the feed: nothing drawn behind its lines.
    shot.fills.push_back({"window", width / 2, height / 2, {0, 0, 0}});
    shot.words = {"Meet at the bridge", "bread"};
  }
  return shot;
}

}  // namespace

std::vector<std::string_view> panel_shot_names() {
  return {"talk",  "shop-buy",    "shop-sell", "stash",     "board",     "trader", "barber",
          "items", "items-small", "sheet",     "chat-open", "chat-feed"};
}

void sample_panels(panels::PanelState& s, std::string_view name) {
  s.gold = 42;
  s.bag = {carried(items::kBread, 3), carried(items::kCheese, 1), carried(items::kWool, 2),
           items::ItemStack::empty()};
  s.stash_gold = 25;
  s.stash = {carried(items::kHides, 4)};
  s.talking = 1;
  s.partner = 3;
  s.title = "Maud of the Copper Pot";
  s.choices = {0, 1, 2, 4, 8, 7};
  s.lines = {{std::nullopt, "What's the news?", true, false},
             {std::pair<std::uint32_t, std::uint32_t>{21, 33}, "They say wolves took the Old Mill road again.", false,
              false}};
  s.shop = inn_shop();
  s.barber = panels::BarberPrices{6, 4, 5, 12};
  ov_sim::systems::postings::BoardView board;
  board.town = "Eastbrook";
  board.watch_only = 0;
  board.open_count = 1;
  board.open_limit = 5;
  board.entries = {
      {.title = "Bring bread to the mill", .body = "the Old Mill", .days_left = 2, .need = 3, .have = 1, .id = 4,
       .level = 2, .pay = 30, .line_state = 1, .kind = 3},
      {.title = "Wolves on the mill road", .body = "the Old Mill road", .id = 5, .level = 12, .pay = 80,
       .line_state = 0, .kind = 1},
      {.title = "A letter for Tom", .body = "Tom of Westmere", .id = 6, .level = 1, .pay = 15, .line_state = 0,
       .kind = 2, .availability = 2}};
  s.board_view = board;
  s.danger = {.show = true, .wild = 5, .perilous = 10, .deadly = 20};
  s.trader = panels::TraderPanel{.open = true, .price_factor = 1.0,
                                 .offers = {{items::kRingVigour, false}, {items::kBow2, false}}};
  if (name == "shop-buy") {
    panels::open(s, panels::kTalk);
    panels::open(s, panels::kShop);
  } else if (name == "shop-sell") {
    panels::open(s, panels::kTalk);
    panels::open(s, panels::kShop);
    s.shop_side = 1;
  } else if (name == "stash") {
    panels::open(s, panels::kShop);
    panels::open(s, panels::kStash);
  } else if (name == "board") {
    panels::open(s, panels::kWatch);
  } else if (name == "barber") {
    s.knight_looks = ov_rules::looks::looks_from_text("Bertrand");
    s.knight_looks.fields[ov_rules::looks::kHairStyle] = 1;
    s.knight_looks.fields[ov_rules::looks::kHairColour] = 2;
    s.knight_looks.fields[ov_rules::looks::kBeard] = 0;
    panels::open(s, panels::kTalk);
    panels::open(s, panels::kShop);
    panels::open(s, panels::kBarber);
    // A new colour and a beard chosen: the quote of two parts, more than the knight carries.
    s.barber_state.chosen.fields[ov_rules::looks::kHairColour] = 8;
    s.barber_state.chosen.fields[ov_rules::looks::kBeard] = 4;
    s.gold = 9;
  } else if (name == "trader") {
    panels::open(s, panels::kTrader);
  } else {
    panels::open(s, panels::kTalk);
  }
}

UiShot panel_shot(std::string_view name, std::uint32_t width, std::uint32_t height) {
  if (name == "items") return items_shot(width, height);
  if (name == "items-small") return items_shot(width, height);
  if (name == "sheet") return sheet_shot(width, height);
  if (name.starts_with("chat-")) return chat_shot(name, width, height);
  UiShot shot;
  panels::PanelState s;
  sample_panels(s, name);
  const ov_platform::input::InputFrame quiet{};
  const std::array<float, 2> root = {static_cast<float>(width), static_cast<float>(height)};
  for (int frame = 0; frame < 2; ++frame) panels::run(s, 1, ui::UiInput{quiet, 1.0f, 0.016f}, root, false);
  ui::draw::draw_tree(s.tree, shot.quads, 1.0f);
  if (name == "barber") {
    barber_checks(shot, s.tree);
    return shot;
  }
  // The panel's fill inside its rim, in the padding above the head.
  const auto& panel = s.tree.node(s.tree.find(s.panel_key).value());
  shot.fills.push_back({"panel fill", static_cast<std::uint32_t>(panel.rect[0] + 6),
                        static_cast<std::uint32_t>(panel.rect[1] + 6), {0x1A, 0x14, 0x10}});
  // The title in gold.
  const auto& head = s.tree.node(panel.first_child);
  const auto& title = s.tree.node(head.first_child);
  const std::string_view text = s.tree.text_of(title.as<ui::tree::ParaData>().text);
  const float size = title.as<ui::tree::ParaData>().size;
  const float tw = ov_render::overlay::text_width(s.tree.font, size, text).first;
  shot.texts.push_back({std::string(text), {title.rect[0], title.rect[1], tw, title.rect[3]}, {240, 192, 96}});
  if (name == "talk") {
    shot.words = {"Maud", "Farewell", "news"};
  } else if (name == "shop-buy") {
    // The strongbox row is the list's last, below its fold at this size.
    shot.words = {"For sale", "Bread", "Take it", "Health potion"};
  } else if (name == "shop-sell") {
    shot.words = {"What they give for one", "Bread"};
  } else if (name == "stash") {
    shot.words = {"Your strongbox", "Take", "Hides"};
  } else if (name == "board") {
    shot.words = {"Notice board", "Wolves", "Drop"};
  } else {
    shot.words = {"The trader", "For sale", "On offer"};
  }
  return shot;
}

}  // namespace ov_app::testing
