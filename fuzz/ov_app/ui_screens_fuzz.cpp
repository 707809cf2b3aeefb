// Any bytes as the outside texts of the panels' records (the partner's name and said lines, the shop's, keeper's
// and town's names, the keeper's words and tells, notice titles and places, the answer text) and as their counts,
// prices and states: every panel kind's model is built, one frame is laid out with input and drawn, and no
// range of the tree falls off a character boundary (the tree stops the program if one does).
#include "ov_app/ui/draw.hpp"
#include "ov_app/screens/items.hpp"
#include "ov_app/screens/panels.hpp"
#include "ov_devices/input/keys.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

namespace panels = ov_app::ui::screens::panels;

// Reads past the end give 0, so even an empty input fills the records that are always made and
// goes through every panel.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  // The first byte is the highest: 0, 0, 1, 2 reads as 258.
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return v;
  }
  // A text of up to 63 bytes, any bytes.
  std::string text() {
    // A length byte of 70 asks for 6 bytes, since 70 % 64 is 6. The loop also stops at the end of
    // the input, so a text there comes out shorter instead of being padded with NULs.
    const std::size_t n = byte() % 64;
    std::string t;
    for (std::size_t i = 0; i < n && at < size; ++i) t.push_back(static_cast<char>(byte()));
    return t;
  }
};

}  // namespace

// The order of the reads is the input's format: a read added or moved shifts every later field,
// and inputs saved earlier then mean something else.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  panels::PanelState s;
  s.title = in.text();
  s.status = in.text();
  s.talking = 1;
  s.partner = in.u32();
  s.mood = in.byte() % 4;
  // The count is read once, as the loop starts, and run down to 0; reading it in the condition
  // would eat a byte each round.
  for (int i = in.byte() % 5; i > 0; --i) {
    const std::string said = in.text();
    const std::uint32_t a = in.byte(), b = in.byte();
    s.lines.push_back({std::pair<std::uint32_t, std::uint32_t>{a, b}, said, (in.byte() & 1) != 0, (in.byte() & 1) != 0});
  }
  for (int i = in.byte() % 12; i > 0; --i) s.choices.push_back(in.byte());
  s.gold = in.u32();
  for (int i = in.byte() % 8; i > 0; --i) {
    s.bag.push_back({.state = static_cast<ov_rules::items::StackState>(in.byte() % 3), .count = in.u32(),
                     .kind = in.byte()});
  }
  s.stash_gold = in.u32();
  for (int i = in.byte() % 4; i > 0; --i) s.stash.push_back({.count = in.u32(), .kind = in.byte()});
  ov_sim::view::ShopView shop;
  shop.title = in.text();
  shop.keeper_name = in.text();
  shop.town_name = in.text();
  for (int i = in.byte() % 6; i > 0; --i) shop.goods.push_back({in.u32(), in.u32(), in.byte()});
  // One offer for each bag stack keeps the two lists equally long. The first word is widened
  // before the shift, as 32 bits cannot be shifted by 32.
  for (std::size_t i = 0; i < s.bag.size(); ++i) shop.offers.push_back(std::uint64_t{in.u32()} << 32 | in.u32());
  // Three cases are reached: no list at all, a list with no lines, and one or two lines.
  if ((in.byte() & 1) != 0) {
    std::vector<std::string> tells;
    for (int i = in.byte() % 3; i > 0; --i) tells.push_back(in.text());
    shop.haggle_lines = std::move(tells);
  }
  shop.haggle_word = in.text();
  // Going through a signed 32-bit number lets the value fall below 0: the word 0xFFFFFFFF gives
  // -0.001.
  shop.haggle_at = static_cast<double>(static_cast<std::int32_t>(in.u32())) / 1000.0;
  shop.haggle_agreed = static_cast<double>(in.byte()) / 100.0;
  shop.haggle_state = in.byte();
  shop.haggle_mood = in.byte();
  shop.price_factor = static_cast<double>(in.u32()) / 1e6;
  shop.others_at_counter = static_cast<std::int32_t>(in.u32());
  // One byte carries six switches: bits 0 to 3 and 4 go to the shop, bit 5 to the barber's prices.
  // 0x31 means served, with beds and with barber prices.
  const std::uint8_t flags = in.byte();
  shop.served = (flags & 1) != 0;
  shop.after_hours = (flags & 2) != 0;
  shop.fence = (flags & 4) != 0;
  shop.strongbox = (flags & 8) != 0;
  shop.beds = (flags >> 4) & 1;
  shop.bed_price = in.u32();
  s.shop = std::move(shop);
  // The barber panel is run below whether or not it has prices.
  if ((flags & 32) != 0) s.barber = panels::BarberPrices{in.u32(), in.u32(), in.u32(), in.u32()};
  // Looks fields past their option tables read as "?".
  s.knight_looks.helmet = in.byte();
  for (std::uint8_t& field : s.knight_looks.fields) field = in.byte();
  ov_sim::systems::postings::BoardView board;
  board.town = in.text();
  if ((in.byte() & 1) != 0) board.headline = in.text();
  board.watch_only = in.byte() & 1;
  for (int i = in.byte() % 4; i > 0; --i) {
    ov_sim::systems::postings::BoardEntry e;
    e.title = in.text();
    e.body = in.text();
    e.town = in.text();
    // The three are drawn independently, so an entry may have a count without a need, or a need
    // without a count.
    if ((in.byte() & 1) != 0) e.days_left = in.u32();
    if ((in.byte() & 1) != 0) e.need = in.u32();
    if ((in.byte() & 1) != 0) e.have = in.u32();
    e.level = in.u32();
    e.pay = in.u32();
    e.line_state = in.byte();
    e.kind = in.byte();
    e.availability = in.byte();
    e.reward = in.byte();
    board.entries.push_back(std::move(e));
  }
  s.board_view = std::move(board);
  s.danger = {.show = (in.byte() & 1) != 0, .wild = 5, .perilous = 10, .deadly = 20};
  s.trader = panels::TraderPanel{.open = (in.byte() & 1) != 0, .price_factor = static_cast<double>(in.u32()) / 1e6,
                                 .offers = {{in.byte(), false}, {in.byte(), true}}};
  s.shop_side = in.byte() & 1;
  s.stash_side = in.byte() & 1;

  ov_platform::input::InputFrame frame;
  frame.last_device = static_cast<ov_platform::input::InputDevice>(in.byte() % 3);
  // One key serves all the panels and the items screen; its low bit is also the last argument of
  // each panel run.
  const std::uint8_t key = in.byte() % ov_platform::input::keys::kKeyCount;
  frame.keys_pressed.push_back(key);
  // Each side is a multiple of 8 from 0 to 2040, so a root with no area is laid out too.
  const std::array<float, 2> root = {static_cast<float>(in.byte()) * 8.0f, static_cast<float>(in.byte()) * 8.0f};
  // The same state goes through all seven kinds in turn, so what one run leaves in it is what the
  // next one starts from.
  for (const panels::PanelKind kind : {panels::kTalk, panels::kShop, panels::kStash, panels::kWatch, panels::kTrader,
                                       panels::kBarber, panels::PanelKind{9}}) {
    s.stack = {kind};
    // This byte is read in the barber's round only, and that round always comes, so the bytes
    // after it keep their places.
    if (kind == panels::kBarber) s.barber_state.chosen.fields[ov_rules::looks::kHairStyle] = in.byte();
    s.refresh = true;
    panels::run(s, 1, {frame, 1.0f, 0.016f}, root, (key & 1) != 0);
    ov_render::overlay::QuadList quads;
    // A run may leave the tree without nodes, and then there is nothing to draw.
    if (!s.tree.nodes.empty()) ov_app::ui::draw::draw_tree(s.tree, quads, 1.0f);
  }

  // The items panel over any kinds, counts, pages and a selection, with its texts made and its card drawn.
  namespace screens_items = ov_app::ui::screens::items;
  screens_items::ItemsState items;
  items.gold = in.u32();
  for (int i = in.byte() % 24; i > 0; --i) {
    items.bag.push_back({.state = static_cast<ov_rules::items::StackState>(in.byte() % 3), .count = in.u32(),
                         .kind = in.byte()});
  }
  for (int i = in.byte() % 8; i > 0; --i) items.pages.push_back(in.byte());
  for (std::uint8_t& worn : items.worn) worn = in.byte();
  if ((in.byte() & 1) != 0) items.progress = std::vector<double>{0, 18, 64, 205, 487, 952};
  for (double& xp : items.xp) xp = static_cast<double>(in.u32());
  // Sixteenths give costs with a fraction: 40 becomes 2.5.
  for (double& cost : items.mana_costs) cost = static_cast<double>(in.u32()) / 16.0;
  items.selected_group = in.byte() % 4;
  // Any byte, while the bag holds at most 23 stacks, so the selection often points at nothing.
  items.selected_index = in.byte();
  // The order matters: the texts are made first, the panel lays them out, and the input and the
  // drawing work on the tree it built.
  screens_items::model(items);
  screens_items::panel(items, root, static_cast<std::uint8_t>(in.byte() % 3));
  ov_app::ui::handle_input(items.tree, {frame, 1.0f, 0.016f});
  ov_render::overlay::QuadList quads;
  ov_app::ui::draw::draw_tree(items.tree, quads, 1.0f);
  // Each code gets its own byte. The results are dropped, as the calls only have to return.
  for (std::uint8_t code = 0; code <= 5; ++code) (void)screens_items::action(items, code, in.byte());
  return 0;
}
