#include "ov_app/testing/panel_shots.hpp"

#include "ov_app/ui/draw.hpp"
#include "ov_render/overlay/atlas.hpp"

#include <string>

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
  shot.words = {"The barber", "Hair colour", "Beard", "Pay", "9 gold"};
}

}  // namespace

std::vector<std::string_view> panel_shot_names() {
  return {"talk", "shop-buy", "shop-sell", "stash", "board", "trader", "barber"};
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
             {std::pair<std::uint32_t, std::uint32_t>{20, 31}, "They say wolves took the Old Mill road again.", false,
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
    shot.words = {"For sale", "Bread", "Take it", "Your strongbox"};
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
