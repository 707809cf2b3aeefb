/*
 * Runs the members screen frame by frame without a window, feeding it pointer, key and text input
 * and looking up the results in the tree it built. The first test writes the account's state by
 * hand and uses a sender that counts requests, to check what is shown and when nothing may be
 * sent. The second signs up two players at a loopback service and follows an add and a removal
 * through real requests and answers.
 */
#include "ov_app/screens/front_end/members.hpp"

#include "ov_app/account/requests.hpp"
#include "ov_devices/input/keys.hpp"
#include "ov_devices/input/text.hpp"
#include "ov_host/account/account_service.hpp"
#include "ov_app/testing/account_service_held.hpp"
#include "ov_app/testing/tree_text.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace ov_app::ui::screens::front_end {
namespace {

using ov_platform::net::WebClient;

// The members screen of one frame at a time; `find` and `click` work on the last frame's tree.
struct MembersRun {
  account::Account account;
  WorldMembersState state;
  tree::UiTree tree;
  ov_platform::input::InputFrame frame;
  // The last navigation other than `None`, kept because later frames ask for none and would wipe
  // it out.
  Nav nav;
  // The platform's side of the edited field, as the window layer keeps it from frame to frame.
  ov_platform::input::text::TextInputRequest request;
  ov_platform::input::text::TextInput field;

  MembersRun(account::Account a, WorldMembersState s) : account(std::move(a)), state(std::move(s)) {}

  void step() {
    // Runs before the screen, so an answer that has arrived is handled in the same step.
    account::account_frame(account);
    // The time is fixed, so nothing worded from it depends on when the test runs.
    const Nav now = members_screen(state, tree, UiInput{frame, 1.0f, 0.016f}, {1280, 720}, account, 1'772'668'800'000.0);
    if (now.kind != NavKind::None) nav = now;
    // The text request comes from the tree just built. The field follows it, and its content
    // reaches the screen through `text_view` in the next step.
    hand_text_input(tree, request);
    ov_platform::input::text::sync_text_input(request, field);
    // Presses last one frame; the pointer position and held buttons stay until a caller changes
    // them.
    frame.keys_pressed.clear();
    frame.buttons_pressed = 0;
    if (!field.active()) {
      frame.text_view.reset();
    } else {
      if (!frame.text_view) frame.text_view.emplace();
      field.frame_view(*frame.text_view);
    }
  }
  const tree::UiNode* find(tree::NodeKind kind, std::string_view text) const {
    return ov_app::testing::find_by_text(tree, kind, text);
  }
  // Headings, buttons and text fields are not searched, so a name still sitting in the name field
  // does not count as shown.
  bool shows(std::string_view text) const {
    return find(tree::NodeKind::Label, text) || find(tree::NodeKind::Para, text) || find(tree::NodeKind::Row, text);
  }
  void click(const tree::UiNode* n) {
    ASSERT_NE(n, nullptr);
    // Copied before stepping, since `step` rebuilds the tree that `n` points into.
    const auto r = n->rect;
    // The middle of the rectangle: {100, 200, 40, 20} is pressed at (120, 210).
    frame.pointer = std::array<float, 2>{r[0] + r[2] / 2, r[1] + r[3] / 2};
    frame.buttons_pressed = ov_platform::input::kLeftButton;
    frame.buttons_held = ov_platform::input::kLeftButton;
    step();
    // The release needs a frame of its own, so a click takes two steps.
    frame.buttons_held = 0;
    step();
  }
  void click(std::string_view button) { click(find(tree::NodeKind::Button, button)); }
  // Types `text` over what the name field holds and presses Enter.
  void type_name(std::string_view text) {
    for (const tree::UiNode& n : tree.nodes) {
      if (n.kind == tree::NodeKind::TextField) click(&n);
    }
    // Gives the focused field a further frame to become active before text goes in.
    step();
    ASSERT_TRUE(field.active());
    // Selects from the end back to the start, so the typed text replaces the old content.
    field.select(field.edit().text.size(), 0);
    field.typed(text);
    frame.text_view.emplace();
    field.frame_view(*frame.text_view);
    step();
    step();
    // Enter comes after the text has had its own frames. The screen draws its message before it
    // handles input, so the second step after Enter is the one that shows a refusal.
    frame.keys_pressed.push_back(ov_platform::input::keys::code(ov_platform::input::keys::Key::Enter));
    step();
    step();
  }
  // Checks before stepping, so the frame that met the condition is still the current one on
  // return.
  bool until(const std::function<bool()>& done) {
    return ov_platform::testing::eventually([&] {
      if (done()) return true;
      step();
      return false;
    });
  }
};

account::MemberRecord member(std::string id, std::vector<std::string> knights) {
  return account::MemberRecord{std::move(id), std::move(knights), "2026-12-06T10:00:00Z"};
}

TEST(MembersScreenTest, ListsStatesAndTheAddButtonsLimits) {
  auto sender = std::make_shared<testing::HeldSender>();
  MembersRun r(account::start_account(std::nullopt, std::nullopt, account::Api{"https://s.test/api/player", "t", sender}),
               WorldMembersState{"w1", "Greyhold", "", 0, std::nullopt});
  // Puts the account straight into the signed-in state, so the test needs no sign-in exchange.
  r.account.restore_step = account::RestoreStep::Done;
  r.account.phase = account::AccountPhase::SignedIn;
  r.step();
  EXPECT_TRUE(r.shows("Greyhold"));
  EXPECT_TRUE(r.shows("Loading…"));
  // There is no list yet, so there is nothing to remove.
  EXPECT_FALSE(r.find(tree::NodeKind::Button, "Remove")->enabled());

  r.account.members = account::MembersView{"w2", {member("a1", {"Kay"})}};  // another world's: still loading
  r.step();
  EXPECT_TRUE(r.shows("Loading…"));
  r.account.members = account::MembersView{"w1", {}};
  r.step();
  EXPECT_TRUE(r.shows("No members yet."));

  r.account.members->members = {member("a1", {"Kay", "Bors"}), member("a2", {})};
  // Far past the end on purpose: with two members the screen has to bring it back to 1, the row
  // checked as current below.
  r.state.selected = 9;
  r.step();
  EXPECT_EQ(r.state.selected, 1U);
  EXPECT_TRUE(r.shows("Kay, Bors"));
  EXPECT_TRUE(r.shows("(no knights yet)"));
  EXPECT_TRUE(r.find(tree::NodeKind::Row, "(no knights yet)")->as<tree::RowData>().current);
  EXPECT_TRUE(r.find(tree::NodeKind::Button, "Add")->enabled());
  r.click(r.find(tree::NodeKind::Row, "Kay, Bors"));
  EXPECT_EQ(r.state.selected, 0U);

  // A name of spaces only is refused at the screen; nothing is sent.
  const std::size_t sent = sender->count();
  // Trims to an empty name, which sets the message instead of sending.
  r.type_name("   ");
  EXPECT_TRUE(r.shows("Type the name of one of their knights."));
  EXPECT_EQ(sender->count(), sent);

  // Adds a3 to a16, fourteen more, which brings the list to the limit of 16.
  for (int i = 2; i < 16; ++i) r.account.members->members.push_back(member("a" + std::to_string(i + 1), {"K"}));
  r.step();
  EXPECT_FALSE(r.find(tree::NodeKind::Button, "Add")->enabled());
  // Enter reaches the add without the button, so this covers the second check of the limit.
  r.type_name("Gawain");
  EXPECT_EQ(sender->count(), sent);

  // Entering again forgets the message and keeps the typed name.
  r.state.name = "Gaw";
  // The refusal of the blank name is still in the state here, because the add blocked at the limit
  // did not clear it.
  enter_members(r.state, r.account);
  EXPECT_FALSE(r.state.message.has_value());
  EXPECT_EQ(r.state.name, "Gaw");
  r.click("Back");
  EXPECT_EQ(r.nav.kind, NavKind::Back);
}

// The owner adds a member by a knight's name and removes the member again, against the loopback service.
TEST(MembersScreenTest, AddsAMemberByAKnightsNameAndRemovesItWithTwoPresses) {
  ov_host::serve::TestCa ca;
  ov_host::account::AccountService service{ca};
  auto client = std::make_shared<WebClient>(WebClient::start(service.client_settings()));
  // Signs a player up and then creates one knight, waiting each time until nothing is in flight,
  // because creating the knight needs the signed-in account.
  const auto signed_up = [&](std::string_view email, std::string_view knight) {
    account::Account a = account::start_account(std::nullopt, std::nullopt, account::Api{service.base(), std::nullopt, client});
    account::track(a, account::InFlightKind::ForSession, account::RequestKind::SignUp,
                   account::sign_up(a.api, email, "correct horse", "en"));
    ov_platform::testing::eventually([&] {
      if (a.phase == account::AccountPhase::SignedIn && a.in_flight.empty()) return true;
      account::account_frame(a);
      return false;
    });
    account::track(a, account::InFlightKind::ForKnight, account::RequestKind::CreateKnight,
                   account::create_knight(a.api, knight, "c1"));
    ov_platform::testing::eventually([&] {
      if (a.in_flight.empty()) return true;
      account::account_frame(a);
      return false;
    });
    return a;
  };
  // This player only has to exist at the service, so that the owner can add the knight's name.
  account::Account bors = signed_up("bors@example.org", "Bors");
  account::Account owner = signed_up("ann@example.org", "Ann");
  ASSERT_EQ(owner.phase, account::AccountPhase::SignedIn);
  account::track(owner, account::InFlightKind::ForWorld, account::RequestKind::CreateWorld,
                 account::request_create_world(owner.api, "Greyhold", ov_sim::WorldOptions{}));
  // The world has no id until the service has created it, so the screen starts with an empty state
  // that is filled in below.
  MembersRun r(std::move(owner), {});
  ASSERT_TRUE(r.until([&] { return r.account.worlds && !r.account.worlds->owned.empty() && r.account.in_flight.empty(); }));
  const std::string world = r.account.worlds->owned[0].id;
  r.state = WorldMembersState{world, "Greyhold", "", 0, std::nullopt};
  // The screen itself sends only adds and removals, so the test asks for the list. The world id
  // goes along to say whose members the answer holds.
  account::track(r.account, account::InFlightKind::ForMembers, account::RequestKind::Members,
                 account::send(r.account.api, account::make_request(r.account.api, ov_platform::net::WebMethod::Get,
                                                                    "/worlds/" + world + "/members", std::nullopt)),
                 world);
  ASSERT_TRUE(r.until([&] { return r.shows("No members yet."); }));

  // No knight has this name, so the service's error has to come back as the message.
  r.type_name("Nobody");
  ASSERT_TRUE(r.until([&] { return r.state.message.has_value(); }));
  // A refused add leaves the name and the message in place. Clearing both makes the later checks
  // speak for the second add alone.
  r.state.name.clear();
  r.state.message.reset();
  r.step();
  r.type_name("Bors");
  // The test does not ask for the list again; the account client brings it up to date after the
  // add.
  ASSERT_TRUE(r.until([&] { return r.shows("Bors"); }));
  EXPECT_EQ(r.state.name, "");
  EXPECT_FALSE(r.state.message.has_value()) << *r.state.message;
  const auto exchanges = service.exchanges();
  // Matches the exact body, so the refused "Nobody" is not counted and an add sent twice would
  // fail the test.
  const auto adds = std::ranges::count_if(exchanges, [](const auto& e) {
    return e.method == "POST" && e.target.ends_with("/members") && e.body == R"({"knightName":"Bors"})";
  });
  EXPECT_EQ(adds, 1);

  r.click("Remove");
  EXPECT_TRUE(r.shows("Bors"));  // the first press only arms the button
  r.click("Remove");
  ASSERT_TRUE(r.until([&] { return r.shows("No members yet."); }));
  // The removal also has to lower the count kept with the owned worlds, not just empty the member
  // list.
  EXPECT_EQ(r.account.worlds->owned[0].memberCount, 0U);
}

}  // namespace
}  // namespace ov_app::ui::screens::front_end
