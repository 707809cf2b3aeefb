// The knight creator driven by clicks on the previous frame's layout: wrapping steppers, the undo history and
// its limit, the helmet untouched by undo, two surprises at one clock reading, the colour check, the slighter
// faces, the low window, and the make-knight and keep-looks requests against the loopback account service.
#include "ov_app/screens/creator/creator.hpp"

#include "ov_host/account/account_service.hpp"
#include "ov_app/testing/tree_text.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ov_app::ui::screens::creator {
namespace {

namespace looks = ov_rules::looks;
using tree::NodeKind;

struct CreatorRun {
  CreatorState state;
  tree::UiTree tree;
  ov_platform::input::InputFrame frame;
  account::Account account;
  CreatorResult last;
  std::array<float, 2> size{1280, 720};
  float dt = 0.016f;
  portrait::PortraitState* portraits = nullptr;  // none: the figure is not shown

  CreatorRun() { reset_new(state, 0); }
  void step() {
    last = creator_screen(state, tree, UiInput{frame, 1.0f, dt}, size, account, 0.0, false, portraits);
    frame.buttons_pressed = 0;
  }
  const tree::UiNode* by_key(std::uint64_t key) const {
    for (const tree::UiNode& n : tree.nodes) {
      if (n.key == key) return &n;
    }
    return nullptr;
  }
  const tree::UiNode* find(NodeKind kind, std::string_view text) const {
    return ov_app::testing::find_by_text(tree, kind, text);
  }
  // Presses and releases the node; the result of the release frame.
  CreatorResult click(const tree::UiNode* n) {
    EXPECT_NE(n, nullptr);
    if (n == nullptr) return {};
    const auto r = n->rect;
    frame.pointer = std::array<float, 2>{r[0] + r[2] / 2, r[1] + r[3] / 2};
    frame.buttons_pressed = ov_platform::input::kLeftButton;
    frame.buttons_held = ov_platform::input::kLeftButton;
    step();
    frame.buttons_held = 0;
    step();
    const CreatorResult result = last;
    step();  // the tree shows the change
    return result;
  }
  // The ‹ (0) or › (2) of the stepper of the step's field in `slot`.
  void step_field(std::size_t slot, std::uint64_t side) { click(by_key(tree::index_key(state.step_keys[slot], side))); }
  void go_to_step(std::uint64_t step) { click(by_key(tree::index_key(state.tabs_key, step))); }
  bool shows(std::string_view text) const {
    return find(NodeKind::Para, text) != nullptr || find(NodeKind::Label, text) != nullptr;
  }
};

TEST(Creator, SteppersWrapAndEachChangeGoesIntoAHistoryOfFifty) {
  CreatorRun r;
  r.step();
  ASSERT_TRUE(r.find(NodeKind::Heading, "New knight"));
  EXPECT_TRUE(r.find(NodeKind::Button, "Make knight"));
  r.state.looks.fields[looks::kFolk] = 0;
  r.step();
  r.step_field(0, 0);
  EXPECT_EQ(option_label(r.state.looks, looks::kFolk), "Elf");
  EXPECT_TRUE(r.shows("Tall and slim, with pointed ears. Looks only: every folk plays the same."));
  EXPECT_EQ(r.state.history.size(), 1U);

  r.go_to_step(3);
  ASSERT_EQ(r.state.step, 3);
  r.state.looks.fields[looks::kEmblem] = 24;
  r.step();
  EXPECT_EQ(option_label(r.state.looks, looks::kEmblem), "Mountain");
  r.step_field(3, 2);
  EXPECT_EQ(option_label(r.state.looks, looks::kEmblem), "None");

  // 60 changes: the history keeps the newest 50, so undo works 50 times and then is off.
  for (int i = 0; i < 58; ++i) r.step_field(2, 2);
  EXPECT_EQ(r.state.history.size(), kHistory);
  r.state.looks.helmet = 1;
  r.step();
  const tree::UiNode* undo = r.find(NodeKind::Button, "Undo");
  for (std::size_t i = 0; i < kHistory; ++i) r.click(r.find(NodeKind::Button, "Undo"));
  EXPECT_TRUE(r.state.history.empty());
  EXPECT_EQ(r.state.looks.helmet, 1) << "undo keeps the helmet";
  r.step();
  undo = r.find(NodeKind::Button, "Undo");
  ASSERT_NE(undo, nullptr);
  EXPECT_FALSE(undo->enabled());
}

TEST(Creator, SurprisesAtOneClockReadingDifferAndTheHelmetStays) {
  CreatorRun r;
  r.dt = 0.0f;  // the clock stands still
  r.step();
  r.state.looks.helmet = 1;
  r.click(r.find(NodeKind::Button, "Surprise me"));
  const Looks first = r.state.looks;
  r.click(r.find(NodeKind::Button, "Surprise me"));
  EXPECT_NE(first.fields, r.state.looks.fields);
  EXPECT_EQ(r.state.looks.helmet, 1);
  EXPECT_EQ(r.state.surprises, 2U);
  r.click(r.find(NodeKind::Button, "Show helmet: on"));
  EXPECT_EQ(r.state.looks.helmet, 0);
}

TEST(Creator, TheColourCheckTheSlighterFacesAndTheLowWindow) {
  CreatorRun r;
  r.state.looks.fields[looks::kMainColour] = 2;
  r.state.looks.fields[looks::kSecondColour] = 2;
  r.step();
  r.step();
  EXPECT_TRUE(r.shows(looks::kSameColourWarning));
  EXPECT_FALSE(r.shows(looks::kLowContrastWarning));
  r.state.looks.fields[looks::kFrame] = 1;
  r.state.looks.fields[looks::kExpression] = 1;
  EXPECT_EQ(option_label(r.state.looks, looks::kExpression), "Kind");
  r.state.looks.fields[looks::kExpression] = 4;
  EXPECT_EQ(option_label(r.state.looks, looks::kExpression), "Cheerful");
  r.state.looks.fields[looks::kFrame] = 0;
  EXPECT_EQ(option_label(r.state.looks, looks::kExpression), "Weary");

  r.size = {800, 480};
  r.step();
  r.step();
  EXPECT_EQ(r.find(NodeKind::Heading, "New knight"), nullptr);
  EXPECT_FALSE(r.shows("Only the hair and beard can change later, at a city’s barber."));
  EXPECT_GE(picture_side({800, 480}, 40), 120.0f);
  EXPECT_EQ(picture_side({1280, 2000}, 40), 340.0f);
  // Swatch rows as even as they can be: 16 colours in room for 10 make two rows of 8.
  EXPECT_EQ(swatch_columns(16, 360), 8U);
  EXPECT_EQ(swatch_columns(12, 1000), 12U);
  EXPECT_EQ(swatch_columns(12, 50), 4U);
}

// The "Back" footer is the foot of the screen's column (960 wide on 1280, so from 160 on), as on every other
// page: it stood at the window's left edge, outside the screen.
TEST(Creator, TheBackButtonStandsInTheScreensColumn) {
  CreatorRun r;
  r.step();
  r.step();
  const tree::UiNode* back = r.find(NodeKind::Button, "Back");
  const tree::UiNode* creator = r.by_key(tree::named_key(tree::kRootKey, "creator"));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(creator, nullptr);
  EXPECT_FLOAT_EQ(creator->rect[2], 960.0f);
  constexpr float kSlack = 0.01f;  // the layout's sums of sizes
  EXPECT_GE(back->rect[0] + kSlack, creator->rect[0]);
  EXPECT_LE(back->rect[0] + back->rect[2], creator->rect[0] + creator->rect[2] + kSlack);
  EXPECT_GE(back->rect[1] + kSlack, creator->rect[1]);
  EXPECT_LE(back->rect[1] + back->rect[3], creator->rect[1] + creator->rect[3] + kSlack);
  EXPECT_GE(back->rect[0], 160.0f);
}

const ov_host::serve::TestCa& creator_ca() {
  static const ov_host::serve::TestCa made;
  return made;
}

account::Api signed_in(ov_host::account::AccountService& service) {
  account::Api api{service.base(), std::nullopt,
                   std::make_shared<ov_platform::net::WebClient>(ov_platform::net::WebClient::start(service.client_settings()))};
  auto pending = account::sign_up(api, "aude@example.test", "a long password", "en");
  if (auto result = ov_platform::testing::wait_for(pending)) {
    if (auto response = account::take_response(std::move(*result))) {
      if (auto in = account::decode_signed_in(*response)) api.token = in->token;
    }
  }
  return api;
}

// Runs frames until the page's request has answered (polling the account between them).
void settle(CreatorRun& r) {
  ov_platform::testing::eventually([&] {
    if (r.account.in_flight.empty()) return true;
    account::account_frame(r.account);
    return false;
  });
}

TEST(Creator, DraggingTheFigureTurnsItByItsHorizontalMotionUntilTheRelease) {
  using ov_platform::input::kLeftButton;
  using ov_platform::input::TouchPhase;
  using ov_platform::input::TouchReport;
  const std::array<float, 4> picture{100, 50, 200, 200};
  struct Move {
    std::array<float, 2> at;
    std::uint8_t pressed, held;
  };
  struct Case {
    std::string name;
    std::vector<Move> moves;
    double turned;
  };
  const std::vector<Case> cases{
      {"drag right 50", {{{150, 100}, kLeftButton, kLeftButton}, {{200, 100}, 0, kLeftButton}}, 0.6},
      {"drag left, past the picture's edge", {{{150, 100}, kLeftButton, kLeftButton}, {{50, 300}, 0, kLeftButton}}, -1.2},
      {"pressed outside", {{{50, 100}, kLeftButton, kLeftButton}, {{150, 100}, 0, kLeftButton}}, 0.0},
      {"moved after the release",
       {{{150, 100}, kLeftButton, kLeftButton}, {{160, 100}, 0, kLeftButton}, {{170, 100}, 0, 0}, {{250, 100}, 0, kLeftButton}},
       0.12},
      {"hovering without a press", {{{150, 100}, 0, 0}, {{250, 100}, 0, 0}}, 0.0},
  };
  for (const Case& c : cases) {
    CreatorState state;
    state.turn = 3.0;
    ov_platform::input::InputFrame frame;
    for (const Move& m : c.moves) {
      frame.pointer = m.at;
      frame.buttons_pressed = m.pressed;
      frame.buttons_held = m.held;
      turn_figure(state, UiInput{frame, 1.0f, 0.016f}, picture);
    }
    EXPECT_NEAR(state.turn, 3.0 + c.turned, 1e-6) << c.name;
  }

  // Window pixels are turned into interface units; a touch turns the figure only inside the picture; the angle
  // wraps into [0, 2π).
  CreatorState state;
  state.turn = 0.1;
  ov_platform::input::InputFrame frame;
  frame.touches = {TouchReport{.id = 1, .position = {300, 200}, .start = {280, 200}, .movement = {-40, 0}, .phase = TouchPhase::Moved},
                   TouchReport{.id = 2, .position = {900, 200}, .start = {800, 200}, .movement = {100, 0}, .phase = TouchPhase::Moved}};
  turn_figure(state, UiInput{frame, 2.0f, 0.016f}, picture);
  EXPECT_NEAR(state.turn, 0.1 - 20 * 0.012 + 2.0 * std::numbers::pi, 1e-6);
}

TEST(Creator, TheFiguresPictureIsItsLiveSlotWholeFromTheFirstFrameAndTurnsAndIdlesWithTheScreen) {
  CreatorRun r;
  portrait::PortraitState portraits;
  r.portraits = &portraits;
  portrait::LargeSlot& slot = portraits.large[kCreatorSlot];
  const auto frame = [&] {
    r.step();
    const tree::UiNode* box = r.by_key(r.state.picture_key);
    EXPECT_NE(box, nullptr);
    const tree::UiNode& image = r.tree.node(box->first_child);
    const auto* data = std::get_if<tree::ImageData>(&image.payload);
    return image.kind == NodeKind::Image && data != nullptr ? std::optional(data->uv) : std::nullopt;
  };
  // Asked before the tree is built: painted in this frame's sync, ahead of the interface, so shown at once.
  EXPECT_EQ(frame(), std::optional(portrait::large_uv(kCreatorSlot)));
  EXPECT_TRUE(portraits.slots.empty()) << "no portrait cell";
  EXPECT_TRUE(slot.present && slot.redraw);
  EXPECT_FALSE(portraits.large[1 - kCreatorSlot].present) << "the other slot is the character sheet's";
  EXPECT_EQ(slot.looks, r.state.looks);
  EXPECT_TRUE(slot.worn == (std::array<std::uint8_t, 5>{}) && slot.held.empty()) << "no gear";
  EXPECT_FLOAT_EQ(slot.yaw, 0.35f);
  portrait::sync_portraits(portraits);  // painting
  EXPECT_EQ(frame(), std::optional(portrait::large_uv(kCreatorSlot)));
  portrait::sync_portraits(portraits);  // painted
  EXPECT_EQ(frame(), std::optional(portrait::large_uv(kCreatorSlot)));
  portrait::release_large(portraits, kCreatorSlot);
  EXPECT_FALSE(slot.present);
  EXPECT_EQ(frame(), std::optional(portrait::large_uv(kCreatorSlot))) << "a screen opened again asks at once";

  // One step of "Turn" turns the slot's figure and asks for a painting; the old one shows meanwhile.
  portrait::sync_portraits(portraits);
  ASSERT_FALSE(slot.redraw);
  r.click(r.by_key(tree::index_key(r.state.turn_key, 2)));
  EXPECT_NEAR(slot.yaw, 0.75f, 1e-6f);
  EXPECT_TRUE(slot.redraw);
  EXPECT_TRUE(frame().has_value());
  // Standing still, the clock idles the figure on: a new painting every 1/30 s of it.
  r.dt = 0.02f;
  portrait::sync_portraits(portraits);
  for (int k = 0; k < 3 && !slot.redraw; ++k) frame();
  ASSERT_TRUE(slot.redraw);
  const float painted = slot.time;
  EXPECT_FLOAT_EQ(painted, r.state.clock);
  portrait::sync_portraits(portraits);
  frame();
  EXPECT_FALSE(slot.redraw) << "0.02 s on";
  frame();
  EXPECT_TRUE(slot.redraw) << "0.04 s on";
  EXPECT_FLOAT_EQ(slot.time, r.state.clock);
  EXPECT_GT(slot.time, painted);

  // Other looks are painted in the same slot.
  portrait::sync_portraits(portraits);
  r.state.looks.fields[looks::kFolk] = (r.state.looks.fields[looks::kFolk] + 1) % 3;
  frame();
  EXPECT_TRUE(slot.redraw);
  EXPECT_EQ(slot.looks, r.state.looks);
  EXPECT_TRUE(portraits.slots.empty());
}

TEST(Creator, MakesTheKnightWithItsLooksOrRefusesTheNameAtTheField) {
  ov_host::account::AccountService service(creator_ca());
  CreatorRun r;
  const account::Api api = signed_in(service);
  r.account = account::start_account(std::nullopt, std::nullopt, api);
  account::account_frame(r.account);
  settle(r);
  r.account.api = api;  // signed in (a start without a keychain holds no session)
  r.step();
  r.click(r.find(NodeKind::Button, "Make knight"));
  ASSERT_TRUE(r.state.message);  // an empty name
  EXPECT_TRUE(r.account.in_flight.empty());

  r.state.name = "Aude of the Marsh";  // as if typed: a fresh tree holds no edit of the field
  r.tree = tree::UiTree{};
  r.step();
  const Looks chosen = r.state.looks;
  r.click(r.find(NodeKind::Button, "Make knight"));
  EXPECT_FALSE(r.state.message);
  ASSERT_EQ(r.account.in_flight.size(), 1U);
  r.click(r.find(NodeKind::Button, "Make knight"));  // a second press while the first is in flight
  EXPECT_EQ(r.account.in_flight.size(), 1U);
  settle(r);
  bool made = false;
  for (int i = 0; i < 5 && !made; ++i) {
    r.step();
    made = r.last.made;
  }
  EXPECT_TRUE(made) << r.state.message.value_or("no message");
  EXPECT_TRUE(r.state.name.empty()) << "a made knight starts the creator afresh";
  const auto exchanges = service.exchanges();
  const auto sent = std::ranges::find_if(exchanges, [](const auto& e) { return e.method == "POST" && e.target.ends_with("/knights"); });
  ASSERT_NE(sent, exchanges.end());
  EXPECT_NE(sent->body.find(std::string(looks::looks_code_str(looks::looks_code(chosen)))), std::string::npos);
}

}  // namespace
}  // namespace ov_app::ui::screens::creator
