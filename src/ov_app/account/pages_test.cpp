// The account pages driven as a player drives them: each frame the page is built, scripted input goes through
// the tree's input step (clicks on the keys the previous frame laid out, typed text, Enter, two-press
// buttons), the account client polls the loopback account service, and the page's navigation is carried out
// on a small page stack the way the front-end menus do it.
#include "ov_app/account/pages.hpp"

#include "ov_app/account/requests.hpp"
#include "ov_app/account/rules.hpp"
#include "ov_devices/input/keys.hpp"
#include "ov_devices/input/text.hpp"
#include "ov_host/account/account_service.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace ov_app::account {
namespace {

using ov_host::account::AccountService;
using ov_platform::net::WebClient;
using Action = NavRequest::Action;
namespace tree = ui::tree;

constexpr double kPagesNow = 1'772'668'800'000.0;  // 2026-03-05

struct PageDriver {
  tree::UiTree tree;
  ov_platform::input::InputFrame input;
  AccountScreen screen;
  Account account;
  LocalSaves local;
  std::vector<std::string> opened;  // the web pages the links opened
  SiteLinks links{"https://ombrevel.invalid", [this](std::string_view url) { opened.emplace_back(url); }};
  std::vector<AccountPage> stack{kPlayPage};
  std::vector<NavRequest> navs;  // every navigation asked for
  double now = kPagesNow;
  // The platform's side of the edited field, as the window layer keeps it from frame to frame.
  ov_platform::input::text::TextInputRequest request;
  ov_platform::input::text::TextInput field;
  // Off while a click's frames run: an answer the loopback service gives at once then waits for `settle`, as a
  // real one over the network would, instead of landing inside the click on a fast machine but not a slow one.
  bool poll = true;

  AccountPage top() const { return stack.back(); }

  // The next frame's view of the edited field, as the platform's input record hands it over.
  void view_field() {
    if (!field.active()) {
      input.text_view.reset();
      return;
    }
    if (!input.text_view) input.text_view.emplace();
    field.frame_view(*input.text_view);
  }

  // Opens `page` on top, as the menus do.
  void open(AccountPage page) {
    stack.push_back(page);
    enter_account_page(screen, page, account);
  }

  // One frame: the account poll, the page, the platform's text-input hand-over, the navigation carried out.
  NavRequest frame() {
    if (poll) account_frame(account);
    NavRequest nav;
    const ui::UiInput in{input, 1.0f, 0.016f};
    account_screen(screen, top(), tree, PageFrame{in, {1280, 720}, now, false}, account, local, links, nav);
    ui::hand_text_input(tree, request);
    ov_platform::input::text::sync_text_input(request, field);
    input.keys_pressed.clear();
    input.buttons_pressed = 0;
    view_field();
    const AccountPage before = top();
    switch (nav.action) {
      case Action::None: break;
      case Action::Back: stack.pop_back(); break;
      case Action::BackTwice: stack.resize(stack.size() - 2); break;
      case Action::Open: stack.push_back(nav.page); break;
      case Action::Replace: stack.back() = nav.page; break;
    }
    if (nav.action != Action::None) {
      navs.push_back(nav);
      if (top() >= kSignInPage && top() <= kImportPage && top() != before) {
        enter_account_page(screen, top(), account);
      } else if (top() < kSignInPage || top() > kImportPage) {
        leave_account_pages(screen);
      }
    }
    return nav;
  }

  std::array<float, 2> centre(std::size_t slot) {
    EXPECT_TRUE(screen.hits[slot]) << "slot " << slot << " was not built";
    const auto index = tree.find(screen.hits[slot].value_or(0));
    EXPECT_TRUE(index);
    const auto& r = tree.node(index.value_or(0)).rect;
    return {r[0] + r[2] / 2, r[1] + r[3] / 2};
  }
  // Presses and releases the pointer on the slot's element as laid out in the last frame.
  NavRequest click(std::size_t slot) {
    input.pointer = centre(slot);
    input.buttons_pressed = input.buttons_held = ov_platform::input::kLeftButton;
    poll = false;
    frame();
    input.buttons_held = 0;
    const NavRequest nav = frame();
    frame();  // laid out again with what the click changed, so the next click finds its element
    poll = true;
    return nav;
  }
  // Clicks a field, selects what it holds and types `text` over it, as the window layer reports typed text.
  void type(std::size_t slot, std::string_view text) {
    click(slot);
    ASSERT_TRUE(field.active()) << "slot " << slot << " is not edited";
    field.select(field.edit().text.size(), 0);
    field.typed(text);
    view_field();
    frame();
    frame();
  }
  NavRequest enter() {
    input.keys_pressed.push_back(ov_platform::input::keys::code(ov_platform::input::keys::Key::Enter));
    return frame();
  }
  // Frames until the page's requests are answered and taken.
  NavRequest settle() {
    NavRequest nav;
    const bool answered = ov_platform::testing::eventually([&] {
      nav = frame();
      return nav.action != Action::None || account.in_flight.empty();
    });
    if (!answered) {
      ADD_FAILURE() << "the requests were not answered";
      return nav;
    }
    // The last answer may be taken a frame or two after it came in.
    for (int more = 0; more < 3 && nav.action == Action::None; ++more) nav = frame();
    return nav;
  }
  std::optional<std::string> hint(FormField field) const {
    for (const FieldError& e : screen.field_errors) {
      if (e.field == field) return e.message;
    }
    return std::nullopt;
  }
  // The texts of the frame's paragraphs and labels, in order.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const tree::UiNode& n : tree.nodes) {
      if (n.kind == tree::NodeKind::Para) out.emplace_back(tree.text_of(n.as<tree::ParaData>().text));
      if (n.kind == tree::NodeKind::Label) out.emplace_back(tree.text_of(n.as<tree::LabelData>().text));
    }
    return out;
  }
  bool shows(std::string_view text) const {
    const auto all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
  bool enabled(std::size_t slot) const { return tree.node(*tree.find(*screen.hits[slot])).enabled(); }
};

class AccountPagesTest : public ::testing::Test {
 protected:
  ov_host::serve::TestCa ca;
  AccountService service{ca};
  std::shared_ptr<WebClient> client = std::make_shared<WebClient>(WebClient::start(service.client_settings()));
  PageDriver d;

  void SetUp() override {
    d.account = start_account(std::nullopt, std::nullopt, Api{service.base(), std::nullopt, client});
    d.account.offered_read.reset();
    account_frame(d.account);
  }
  // Makes an account on the service and signs this client in with it through the sign-in page.
  void signed_in_as(const std::string& email, const std::string& password) {
    Account other = start_account(std::nullopt, std::nullopt, Api{service.base(), std::nullopt, client});
    track(other, InFlightKind::ForSession, RequestKind::SignUp, sign_up(other.api, email, password, "en"));
    ov_platform::testing::eventually([&] {
      if (take_answer(other, RequestKind::SignUp)) return true;
      account_frame(other);
      return false;
    });
    d.open(kSignInPage);
    d.frame();
    d.type(kSlotAddress, email);
    d.type(kSlotPassword, password);
    d.click(kSlotPrimary);
    ASSERT_EQ(d.settle(), (NavRequest{Action::Back, 0}));
    ASSERT_EQ(d.account.phase, AccountPhase::SignedIn);
    while (!d.account.in_flight.empty()) d.frame();  // the lists
  }
};

TEST_F(AccountPagesTest, APageOutsideTheAccountPagesOnlyEmptiesTheSlots) {
  d.screen.hits[kSlotPrimary] = 7;
  d.screen.email = "kept";
  NavRequest nav;
  const ui::UiInput in{d.input, 1.0f, 0.016f};
  account_screen(d.screen, 8, d.tree, PageFrame{in, {1280, 720}, kPagesNow, false}, d.account, d.local, d.links, nav);
  EXPECT_EQ(d.screen.hits, (std::array<std::optional<std::uint64_t>, kSlotCount>{}));
  EXPECT_EQ(d.screen.email, "kept");
  EXPECT_TRUE(d.tree.nodes.empty());
  EXPECT_EQ(nav, NavRequest{});
}

TEST_F(AccountPagesTest, SignInChecksAtTheFieldsThenRefusalThenSuccessGoesBack) {
  d.open(kSignInPage);
  d.screen.notice = "Your password is changed.";
  d.frame();
  EXPECT_EQ(d.tree.focus, d.screen.hits[kSlotAddress]);  // the first field takes focus on entry
  // Nothing typed: both checks at their fields, nothing sent.
  d.click(kSlotPrimary);
  EXPECT_EQ(d.hint(FormField::Email), "Type your email address.");
  EXPECT_EQ(d.hint(FormField::Password), "Type your password.");
  EXPECT_TRUE(d.account.in_flight.empty());
  EXPECT_TRUE(d.shows("Your password is changed."));
  d.stack = {kPlayPage};

  signed_in_as("ann@example.org", "correct horse battery");
  EXPECT_FALSE(d.screen.notice);  // cleared when the sign-in was sent
  EXPECT_TRUE(d.screen.password.empty());  // the form-done step forgets the password
  EXPECT_EQ(d.top(), kPlayPage);

  // A wrong password: the refusal lands under the password field and what was typed stays.
  PageDriver& p = d;
  p.open(kSignInPage);
  p.frame();
  p.type(kSlotPassword, "not the one");
  p.enter();
  EXPECT_EQ(p.screen.status, StatusLine::note("Signing in…"));
  p.settle();
  EXPECT_EQ(p.hint(FormField::Password), "That email and password don’t match an account.");
  EXPECT_EQ(p.screen.email, "ann@example.org");
  EXPECT_EQ(p.top(), kSignInPage);
}


// A player types fast, or a frame is slow: the last letters of the address and the Tab to the password reach
// one frame together. That frame the edit moves on to the password field, and the address must still land.
TEST_F(AccountPagesTest, TextTypedInTheFrameTabMovesToTheNextFieldLandsInTheFieldTypedIn) {
  using ov_platform::input::keys::Key;
  for (const AccountPage page : {kSignUpPage, kSignInPage}) {
    SCOPED_TRACE(page);
    d.stack.clear();
    d.screen.email.clear();
    d.screen.password.clear();
    d.open(page);
    d.frame();
    ASSERT_EQ(d.tree.focus, d.screen.hits[kSlotAddress]);
    ASSERT_TRUE(d.field.active());
    d.field.typed("ann@exa");
    d.view_field();
    d.frame();  // the first letters land as they are typed
    EXPECT_EQ(d.screen.email, "ann@exa");
    d.field.typed("mple.org");
    d.view_field();
    d.input.keys_pressed.push_back(ov_platform::input::keys::code(Key::Tab));
    d.frame();
    EXPECT_EQ(d.tree.focus, d.screen.hits[kSlotPassword]);
    EXPECT_EQ(d.screen.email, "ann@example.org");
    d.field.typed("lantern quiet orchard");
    d.view_field();
    d.input.keys_pressed.push_back(ov_platform::input::keys::code(Key::Tab));
    d.frame();
    EXPECT_EQ(d.screen.password, "lantern quiet orchard");
    EXPECT_EQ(d.screen.email, "ann@example.org");
  }
}
TEST_F(AccountPagesTest, ASecondPressWhileInFlightAndAWaitingTimeSendNothing) {
  d.open(kSignInPage);
  d.frame();
  d.type(kSlotAddress, "ann@example.org");
  d.type(kSlotPassword, "whatever it is");
  service.script("/signin", AccountService::slow(AccountService::error(401, "invalid_credentials"),
                                                 std::chrono::milliseconds(300)));
  d.click(kSlotPrimary);
  d.frame();
  EXPECT_FALSE(d.enabled(kSlotPrimary));
  d.enter();
  EXPECT_EQ(d.account.in_flight.size(), 1u);
  d.settle();
  // Too many tries: the button stays off and Enter does nothing until the time has passed.
  ApiError too_many = ApiError::code_only("rate_limited", 429);
  too_many.retryAfter = 60;
  show_api_error(d.screen, too_many, RequestKind::SignIn, kPagesNow);
  EXPECT_EQ(d.screen.wait_until, kPagesNow + 60'000);
  EXPECT_EQ(d.screen.status.kind, StatusLine::Kind::Error);
  d.frame();
  EXPECT_FALSE(d.enabled(kSlotPrimary));
  d.enter();
  EXPECT_TRUE(d.account.in_flight.empty());
  d.now += 61'000;
  d.frame();
  EXPECT_TRUE(d.enabled(kSlotPrimary));
}

TEST_F(AccountPagesTest, SignUpShowsEveryTickMessageThenMakesTheAccountAndStartsTheCreator) {
  d.open(kSignUpPage);
  d.frame();
  d.type(kSlotAddress, "bea@example.org");
  d.type(kSlotPassword, "short");
  EXPECT_TRUE(d.shows("A few unrelated words make a strong one."));
  EXPECT_EQ(d.tree.node(*d.tree.find(*d.screen.hits[kSlotPrimary])).as<tree::ButtonData>().style, 6);
  d.click(kSlotPrimary);
  EXPECT_TRUE(d.hint(FormField::Password));
  EXPECT_EQ(d.hint(FormField::AgeTick), "Tick this to say you are 16 or older. Ombrevel is for players 16 and over.");
  EXPECT_EQ(d.hint(FormField::TermsTick), "Tick this to agree to the terms and the privacy policy.");
  EXPECT_TRUE(d.account.in_flight.empty());

  d.click(kSlotTermsLink);
  d.click(kSlotPrivacyLink);
  EXPECT_EQ(d.opened, (std::vector<std::string>{"https://ombrevel.invalid/terms.html",
                                                "https://ombrevel.invalid/privacy.html"}));
  d.type(kSlotPassword, "lanternquietorchard");
  EXPECT_TRUE(d.shows("Strong."));
  d.click(kSlotAge);
  d.click(kSlotTerms);
  EXPECT_TRUE(d.screen.age_ticked && d.screen.terms_ticked);
  EXPECT_EQ(d.tree.node(*d.tree.find(*d.screen.hits[kSlotPrimary])).as<tree::ButtonData>().style, 1);
  d.click(kSlotPrimary);
  EXPECT_EQ(d.screen.status, StatusLine::note("Making your account…"));
  // Signed up with nothing on this device: the knight creator replaces the page.
  EXPECT_EQ(d.settle(), (NavRequest{Action::Replace, kCreatorPage}));
  EXPECT_TRUE(d.screen.restart_creator);
  EXPECT_FALSE(d.screen.age_ticked || d.screen.terms_ticked);
  EXPECT_EQ(service.account_id("bea@example.org").empty(), false);
}

TEST_F(AccountPagesTest, TheLocaleFollowsLangAndTheImportIsOfferedOnce) {
  struct Case {
    std::optional<std::string_view> lang;
    std::string_view locale;
  };
  for (const Case c : {Case{"fr_FR.UTF-8", "fr"}, Case{"FR", "fr"}, Case{"Fr-ca", "fr"}, Case{"f", "en"},
                       Case{std::nullopt, "en"}, Case{"en_GB", "en"}, Case{"de", "en"}}) {
    EXPECT_EQ(sign_up_locale(c.lang), c.locale) << c.lang.value_or("(unset)");
  }
  Account a;
  a.signed_in_this_run = true;
  a.account = AccountRecord{};
  a.account->id = "account-1";
  LocalSaves local;
  EXPECT_FALSE(offers_import(a, local));  // nothing on this device
  local.worlds.push_back({"Old", {}, false});
  EXPECT_FALSE(offers_import(a, local));  // a world that cannot be imported does not count
  local.knights.push_back({"Gawain", "c1"});
  EXPECT_TRUE(offers_import(a, local));
  a.offered = {"account-1"};
  EXPECT_FALSE(offers_import(a, local));
}

TEST_F(AccountPagesTest, ForgottenPasswordSendsAndComesBackWithTheAddressKept) {
  d.open(kForgotPage);
  d.frame();
  d.type(kSlotAddress, "  cyd@example.org ");
  d.click(kSlotPrimary);
  EXPECT_EQ(d.screen.status, StatusLine::note("Sending…"));
  d.settle();
  EXPECT_EQ(d.screen.reset_sent_to, "cyd@example.org");
  d.frame();
  EXPECT_TRUE(d.shows("If cyd@example.org has an account, a link to choose a new password is on its way. It works "
                      "for one hour. If it doesn’t come, look in the spam folder."));
  d.click(kSlotSecond);  // "Send another link"
  d.frame();
  EXPECT_FALSE(d.screen.reset_sent_to);
  EXPECT_EQ(d.screen.email, "  cyd@example.org ");
  d.click(kSlotPrimary);
  d.settle();
  EXPECT_EQ(d.screen.reset_sent_to, "cyd@example.org");
  d.frame();
  EXPECT_EQ(d.click(kSlotPrimary), (NavRequest{Action::Replace, kSignInPage}));
}

TEST_F(AccountPagesTest, ANewPasswordFromAnExpiredLinkOffersANewLink) {
  signed_in_as("dee@example.org", "first password here");
  d.screen.link_token = "expired";
  d.open(kNewPasswordPage);
  d.frame();
  d.type(kSlotPassword, "a second password here");
  d.enter();
  EXPECT_EQ(d.screen.status, StatusLine::note("Saving…"));
  d.settle();
  ASSERT_TRUE(d.screen.link_result);
  EXPECT_FALSE(d.screen.link_ok);
  d.frame();
  EXPECT_TRUE(d.shows(*d.screen.link_result));
  EXPECT_EQ(d.click(kSlotSecond), (NavRequest{Action::Replace, kForgotPage}));
  EXPECT_FALSE(d.screen.link_result);

  // The link's token is the one the service mailed for this address; the old fixed one opens nothing.
  auto asked = request_password_reset(d.account.api, "dee@example.org");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!asked.take() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(service.last_reset_token().empty());
  d.screen.link_token = service.last_reset_token();
  d.stack.back() = kNewPasswordPage;
  d.frame();
  d.type(kSlotPassword, "a second password here");
  d.click(kSlotPrimary);
  EXPECT_EQ(d.settle(), (NavRequest{Action::Replace, kSignInPage}));
  EXPECT_EQ(d.screen.notice, "Your password is changed and every device is signed out. Sign in with the new one.");
  EXPECT_TRUE(d.screen.password.empty());
}

TEST_F(AccountPagesTest, YourAccountFollowsThePhaseAndSignsOutEverywhereOnTheSecondPress) {
  d.account.phase = AccountPhase::Unreachable;
  d.open(kAccountPage);
  d.frame();
  EXPECT_TRUE(d.shows("Ombrevel’s accounts can’t be reached right now."));
  ASSERT_TRUE(d.screen.hits[kSlotSecond]);  // "Try again"

  signed_in_as("eve@example.org", "evening lanterns glow");
  d.open(kAccountPage);
  d.frame();
  EXPECT_TRUE(d.shows("eve@example.org"));
  EXPECT_TRUE(d.shows("1 January 2026"));
  // Unticking the boards choice sends the wish to be left off.
  d.click(kSlotBoards);
  d.settle();
  EXPECT_EQ(d.screen.status, StatusLine::success("Your knights are off the leaderboards now."));
  d.click(kSlotBoards);
  d.settle();
  EXPECT_EQ(d.screen.status,
            StatusLine::success("Your knights are back on the leaderboards (at the next count, within a few minutes)."));
  // The first press only arms "Sign out everywhere".
  d.click(kSlotEverywhere);
  EXPECT_TRUE(d.account.in_flight.empty());
  EXPECT_TRUE(d.shows("Again: every device") ||
              d.tree.text.find("Again: every device") != std::string::npos);
  d.click(kSlotEverywhere);
  ASSERT_EQ(d.account.in_flight.size(), 1u);
  EXPECT_EQ(d.settle(), (NavRequest{Action::Back, 0}));
  EXPECT_EQ(d.screen.notice, "You’re signed out on every device.");
  EXPECT_EQ(service.sessions(), 0u);
}

TEST_F(AccountPagesTest, ABanAndAnUnconfirmedAddressAreShownWithTheirWords) {
  d.account.phase = AccountPhase::SignedIn;
  AccountRecord r;
  r.id = "account-9";
  r.email = "fay@example.org";
  r.confirmed = false;
  r.createdAt = "2026-02-01T10:00:00Z";
  r.ban = Ban{"cheating", std::nullopt};
  d.account.account = r;
  d.open(kAccountPage);
  d.frame();
  EXPECT_TRUE(d.shows(ban_text(*r.ban, kPagesNow)));
  EXPECT_TRUE(d.shows("Confirm your address (fay@example.org) within 7 days, or the account and its knights are "
                      "removed. The link is in the mail we sent."));
  EXPECT_TRUE(d.shows("not confirmed"));
  EXPECT_TRUE(d.screen.hits[kSlotResend]);
  d.account.account->confirmBy = "2026-03-07T00:00:00Z";
  d.account.account->pendingEmail = "fay@new.example.org";
  d.frame();
  EXPECT_TRUE(d.shows("Confirm your address (fay@example.org) " + deadline_words("2026-03-07T00:00:00Z", kPagesNow) +
                      ", or the account and its knights are removed. The link is in the mail we sent."));
  EXPECT_TRUE(d.shows("Changing to fay@new.example.org: press the link we mailed there (it works for 48 hours)."));
  // The client finds itself signed out while the page is open.
  d.account.account.reset();
  d.account.phase = AccountPhase::SignedOut;
  EXPECT_EQ(d.frame(), (NavRequest{Action::Replace, kSignInPage}));
  EXPECT_EQ(d.screen.notice, "You’re signed out (perhaps from another device). Sign in again.");
}

TEST_F(AccountPagesTest, ChangesRefuseAWrongPasswordAndSucceedWithTheirNotices) {
  signed_in_as("gus@example.org", "green meadow clover");
  // Change address: the same address but for case and spaces is refused here.
  d.open(kChangeAddressPage);
  d.frame();
  d.type(kSlotAddress, "  GUS@example.org ");
  d.type(kSlotPassword, "green meadow clover");
  d.click(kSlotPrimary);
  EXPECT_EQ(d.hint(FormField::Email), "That is already your address.");
  d.type(kSlotAddress, "gus@");  // the address check's message comes first
  d.click(kSlotPrimary);
  EXPECT_EQ(d.hint(FormField::Email), check_address("gus@"));
  d.type(kSlotAddress, "gus@new.example.org");
  d.type(kSlotPassword, "wrong");
  d.click(kSlotPrimary);
  d.settle();
  EXPECT_EQ(d.hint(FormField::Password), "That email and password don’t match an account.");
  d.type(kSlotPassword, "green meadow clover");
  d.click(kSlotPrimary);
  EXPECT_EQ(d.settle(), (NavRequest{Action::Back, 0}));
  EXPECT_EQ(d.screen.notice, "We’ve mailed a link to gus@new.example.org. Your address changes when you press it "
                             "(it works for 48 hours).");
  EXPECT_TRUE(d.screen.new_address.empty());

  // Change password: the present check and the new-password rule at once, then a wrong current password.
  d.open(kChangePasswordPage);
  d.frame();
  d.click(kSlotPrimary);
  EXPECT_EQ(d.hint(FormField::CurrentPassword), "Type your password.");
  EXPECT_EQ(d.hint(FormField::Password), password_problem("", "gus@example.org"));
  d.type(kSlotCurrent, "green meadow clover");
  d.type(kSlotPassword, "green meadow clover");
  d.click(kSlotPrimary);
  EXPECT_EQ(d.hint(FormField::Password), "That’s the password you have now. Choose a new one.");
  d.type(kSlotCurrent, "not it at all");
  d.type(kSlotPassword, "blue river stones");
  d.click(kSlotPrimary);
  EXPECT_EQ(d.screen.status, StatusLine::note("Changing…"));
  d.settle();
  // The service's refusal of the credentials is worded at the password field, whatever the page.
  EXPECT_EQ(d.hint(FormField::Password), "That email and password don’t match an account.");
  d.type(kSlotCurrent, "green meadow clover");
  d.click(kSlotPrimary);
  EXPECT_EQ(d.settle(), (NavRequest{Action::Back, 0}));
  EXPECT_EQ(d.screen.notice, "Your password is changed. Your other devices are signed out.");
  EXPECT_TRUE(d.screen.password.empty() && d.screen.current_password.empty());

  // Delete: the list speaks of what goes; a wrong password stays; the right one pops both pages.
  d.open(kAccountPage);
  d.open(kDeletePage);
  d.frame();
  EXPECT_TRUE(d.shows("• You have no knights yet."));
  d.type(kSlotPassword, "wrong");
  d.click(kSlotPrimary);
  d.settle();
  EXPECT_EQ(d.hint(FormField::Password), "That email and password don’t match an account.");
  d.type(kSlotPassword, "blue river stones");
  d.enter();
  EXPECT_EQ(d.screen.status, StatusLine::note("Deleting…"));
  EXPECT_EQ(d.settle(), (NavRequest{Action::BackTwice, 0}));
  EXPECT_EQ(d.top(), kPlayPage);
  EXPECT_EQ(d.screen.notice, "Your account is deleted.");
  EXPECT_TRUE(service.account_id("gus@example.org").empty());
}

TEST_F(AccountPagesTest, TheDeletionListCountsKnightsAndWorlds) {
  d.account.phase = AccountPhase::SignedIn;
  d.account.account = AccountRecord{};
  KnightRecord k;
  k.name = "Gawain";
  k.level = 3;
  d.account.knights = std::vector<KnightRecord>{k};
  WorldRecord w;
  w.name = "Thornvale";
  w.memberCount = 2;
  WorldRecord m;
  m.name = "Elsewhere";
  d.account.worlds = WorldLists{{w}, {m}};
  d.open(kDeletePage);
  d.frame();
  EXPECT_TRUE(d.shows("• Your knight, Gawain (level 3), with everything they carry and their places on the "
                      "leaderboards."));
  EXPECT_TRUE(d.shows("• Your world Thornvale. Its 2 members lose it too."));
  EXPECT_TRUE(d.shows("• Your places in Elsewhere, other players’ world."));
  k.name = "Bors";
  d.account.knights->push_back(k);
  k.name = "Kay";
  d.account.knights->push_back(k);
  d.account.worlds.reset();
  d.frame();
  EXPECT_TRUE(d.shows("• Your 3 knights, Gawain (level 3), Bors (level 3) and Kay (level 3), with everything they "
                      "carry and their places on the leaderboards."));
  EXPECT_TRUE(d.shows("• The worlds you own. Anyone you made a member loses them too."));
}

TEST_F(AccountPagesTest, ImportSendsOneCreationPerTickedItemWithinTheFreePlaces) {
  signed_in_as("hal@example.org", "harbour lights shine");
  for (const char* name : {"Ann", "Bob", "Cid", "Dot", "Eli", "Fay"}) d.local.knights.push_back({name, "c1"});
  for (const char* name : {"W1", "W2", "W3", "W4"}) d.local.worlds.push_back({name, {}, true});
  d.local.worlds.insert(d.local.worlds.begin() + 1, LocalWorld{"Old", {}, false});
  // The service already holds four knights: one place is free. (Their names are ones the service keeps: 3 to 20
  // letters, as the client's own rule has them.)
  for (const char* name : {"Kay", "Kurt", "Karl", "Kent"}) {
    track(d.account, InFlightKind::ForKnight, RequestKind::CreateKnight, create_knight(d.account.api, name, "c1"));
  }
  while (!d.account.in_flight.empty()) d.frame();
  d.account.answers.clear();
  d.open(kImportPage);
  // The creations' answers may still bring the account's lists in, moving the page's rows: it is clicked once
  // no request has been in flight for three frames.
  for (int quiet = 0; quiet < 3;) quiet = (d.frame(), d.account.in_flight.empty()) ? quiet + 1 : 0;
  EXPECT_TRUE(d.shows("Bring 6 knights and 4 worlds from this device into your account?"));
  EXPECT_TRUE(d.screen.hits[kSlotKnightTick + 4]);
  EXPECT_TRUE(d.screen.hits[kSlotWorldTick + 2]);
  d.click(kSlotWorldTick + 1);  // W2 off
  d.click(kSlotPrimary);
  std::size_t knights = 0, worlds = 0;
  for (const InFlight& f : d.account.in_flight) {
    knights += f.kind == RequestKind::BringKnight ? 1 : 0;
    worlds += f.kind == RequestKind::BringWorld ? 1 : 0;
  }
  EXPECT_EQ(knights, 1u);
  EXPECT_EQ(worlds, 2u);
  EXPECT_EQ(d.screen.import_expected, 3u);
  EXPECT_EQ(d.screen.status, StatusLine::note("Bringing them…"));
  // The click's last frame is laid out before any answer is polled; a frame more could already take all three
  // answers and go to the play page on a fast machine, leaving nothing for `settle` to see.
  EXPECT_FALSE(d.enabled(kSlotKnightTick));
  EXPECT_EQ(d.settle(), (NavRequest{Action::Replace, kPlayPage}));
  EXPECT_EQ(d.account.offered, (std::vector<std::string>{d.account.account->id}));
  EXPECT_EQ(d.account.knights->size(), 5u);
  EXPECT_EQ(d.account.worlds->owned.size(), 2u);
}

TEST_F(AccountPagesTest, ARefusedImportStaysWithTheMessage) {
  signed_in_as("ivy@example.org", "ivy climbs the wall");
  d.local.knights.push_back({"Taken", "c1"});
  d.local.knights.push_back({"Fresh", "c1"});
  service.script("/knights", AccountService::error(409, "name_taken"));
  d.open(kImportPage);
  d.frame();
  d.click(kSlotPrimary);
  EXPECT_EQ(d.settle().action, Action::None);
  EXPECT_EQ(d.top(), kImportPage);
  EXPECT_EQ(d.screen.status.kind, StatusLine::Kind::Error);
  EXPECT_EQ(d.screen.status.text,
            api_error_message(ApiError::code_only("name_taken", 409), RequestKind::CreateKnight, kPagesNow).text);
  EXPECT_EQ(d.account.offered.size(), 1u);
  EXPECT_EQ(d.click(kSlotLeave), (NavRequest{Action::Replace, kPlayPage}));
}

TEST_F(AccountPagesTest, TakeAnswerGivesTheNewestAndDropsTheRest) {
  d.account.answers = {{RequestKind::SignIn, ApiError::code_only("old", 400)},
                       {RequestKind::SignUp, std::nullopt},
                       {RequestKind::SignIn, std::nullopt}};
  const auto answer = take_answer(d.account, RequestKind::SignIn);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->error, std::nullopt);
  ASSERT_EQ(d.account.answers.size(), 1u);
  EXPECT_EQ(d.account.answers[0].kind, RequestKind::SignUp);
  // Entering an account page drops an old sign-in answer: it never moves the player.
  d.account.answers.push_back({RequestKind::SignIn, std::nullopt});
  d.open(kSignInPage);
  EXPECT_EQ(d.frame(), NavRequest{});
}

}  // namespace
}  // namespace ov_app::account
