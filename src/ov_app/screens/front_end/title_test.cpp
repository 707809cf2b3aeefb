/*
 * Runs the title screen frame by frame against a held account sender and compares the built tree,
 * the returned navigation or action and the state left behind. A fixture keeps the front end,
 * tree, input and host flags between frames, so a test can sign in or press a button and then step
 * again. Nodes are found by keys derived from the same names the screen uses, so renaming or
 * re-nesting a box there must be followed here. Most tests set sign_in_offered first, because
 * otherwise a signed-out frame navigates to the sign-in page by itself.
 */
#include "ov_app/screens/front_end/title.hpp"

#include "ov_app/testing/account_service_held.hpp"
#include "ov_app/screens/front_end/front_end.hpp"
#include "ov_platform/internal/thread.hpp"

#include <gtest/gtest.h>

namespace ov_app::ui::screens::front_end {
namespace {

using tree::named_key;

// Keys are chained from the parent's key, so a child of the menu is named_key(kMenuKey, name).
const std::uint64_t kMenuKey = named_key(tree::kRootKey, "menu");
const std::uint64_t kCornerKey = named_key(tree::kRootKey, "corner");

// One run of the title screen, with its state kept from frame to frame.
struct TitleRun {
  // Declared before the account, whose initialiser passes it on; members are initialised in the
  // order of declaration.
  std::shared_ptr<testing::HeldSender> sender = std::make_shared<testing::HeldSender>();
  account::Account account =
      account::start_account(std::nullopt, std::nullopt, account::Api{"https://s.test/api/player", std::nullopt, sender});
  FrontEnd front;
  tree::UiTree tree;
  ov_platform::input::InputFrame frame;
  HostFlags host;
  LocalProgress local;
  std::array<float, 2> size{1280, 720};
  TitleResult last;

  // The join screen's worker is the same sender the account has, so a game look-up shows in its
  // count. The lambda holds its own shared pointer and doesn't refer to the fixture.
  TitleRun() { front.join.start_worker = [s = sender] { return s; }; }
  // Puts the record in place directly, without a request. The id is the one the import test looks
  // for in the offered list, and the email is the one the corner test expects. signed_in_this_run
  // and the storage are left as they were.
  void sign_in(bool confirmed = true) {
    account.phase = account::AccountPhase::SignedIn;
    account.account = account::AccountRecord{};
    account.account->id = "u1";
    account.account->email = "ann@example.org";
    account.account->confirmed = confirmed;
  }
  void step() {
    // The time is always 0, so deadlines count from the epoch.
    last = title_screen(front, tree, UiInput{frame, 1.0f, 0.016f}, size, host, local, account, 0);
    // A press lasts one frame. The held buttons are left for the caller to release.
    frame.buttons_pressed = 0;
  }
  // Needs a step beforehand, because the rectangle comes from the last layout; a key that isn't in
  // the tree throws from value(). The result to check is that of the second frame, in which the
  // button is released.
  void click(std::uint64_t key) {
    const auto& r = tree.node(tree.find(key).value()).rect;
    // The rectangle is left, top, width, height, so this is its centre. It must be read before
    // step rebuilds the tree that r refers to.
    frame.pointer = std::array<float, 2>{r[0] + r[2] / 2, r[1] + r[3] / 2};
    frame.buttons_held = ov_platform::input::kLeftButton;
    frame.buttons_pressed = ov_platform::input::kLeftButton;
    step();
    frame.buttons_held = 0;
    step();
  }
  // The texts of the buttons and labels under `parent`, in order.
  std::vector<std::string> texts_under(std::uint64_t parent) const {
    std::vector<std::string> out;
    const auto at = tree.find(parent);
    // A box that wasn't built gives an empty list, not a failure.
    if (!at) return out;
    for (std::uint32_t c = tree.node(*at).first_child; c != tree::kNone; c = tree.node(c).next_sibling) {
      const tree::UiNode& n = tree.node(c);
      if (n.kind == tree::NodeKind::Button) out.emplace_back(tree.text_of(n.as<tree::ButtonData>().text));
      if (n.kind == tree::NodeKind::Label) out.emplace_back(tree.text_of(n.as<tree::LabelData>().text));
      if (n.kind == tree::NodeKind::Box) {
        // Nested boxes are flattened in place, so the pair's Settings and Account come between
        // Leaderboards and Quit.
        for (std::string& s : texts_under(n.key)) out.push_back(std::move(s));
      }
    }
    return out;
  }
  bool has(std::uint64_t key) const { return tree.find(key).has_value(); }
};

TEST(TitleTest, TheMenuFollowsTheSessionAndTheQuitPermission) {
  using Texts = std::vector<std::string>;
  struct Case {
    const char* name;
    account::AccountPhase phase;
    bool quit;
    Texts menu;
  };
  const Case cases[] = {
      {"signed in", account::AccountPhase::SignedIn, true,
       Texts{"Play", "Leaderboards", "Settings", "Account", "Quit"}},
      {"signed in, no quit", account::AccountPhase::SignedIn, false,
       Texts{"Play", "Leaderboards", "Settings", "Account"}},
      {"signed out", account::AccountPhase::SignedOut, true, Texts{"Sign in", "Create account", "Settings", "Quit"}},
      {"checking, no quit", account::AccountPhase::Checking, false, Texts{"Sign in", "Create account", "Settings"}},
      {"unreachable", account::AccountPhase::Unreachable, true,
       Texts{"Sign in", "Create account", "Settings", "Quit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleRun r;
    r.front.sign_in_offered = true;
    // sign_in sets the phase as well, so the case's own phase is written after it.
    if (c.phase == account::AccountPhase::SignedIn) r.sign_in();
    r.account.phase = c.phase;
    r.host.quit_allowed = c.quit;
    r.step();
    EXPECT_EQ(r.texts_under(kMenuKey), c.menu);
  }
}

TEST(TitleTest, TheSignInPageIsOfferedOnceARun) {
  TitleRun r;
  r.account.phase = account::AccountPhase::SignedOut;
  r.step();
  EXPECT_EQ(r.last.nav.kind, NavKind::Push);
  EXPECT_EQ(r.last.nav.screen, FrontScreen::SignIn);
  EXPECT_TRUE(r.front.sign_in_offered);
  // The second frame has the same signed-out account, so only the flag keeps the page from opening
  // again.
  r.step();
  EXPECT_EQ(r.last.nav.kind, NavKind::None);
}

TEST(TitleTest, AWaitingCodeJoinsOnceSignedInAndIsShownUntilThen) {
  TitleRun r;
  // Keeps the sign-in offer out of the way, so that the signed-out frame with a waiting code is
  // expected to navigate nowhere.
  r.front.sign_in_offered = true;
  r.front.pending_code = "ABCDEF";
  r.account.phase = account::AccountPhase::SignedOut;
  r.step();
  EXPECT_EQ(title_status(r.account, r.front, 0), std::optional<std::string>("Sign in to join game ABC-DEF."));
  EXPECT_EQ(r.last.nav.kind, NavKind::None);
  r.sign_in();
  r.step();
  EXPECT_EQ(r.last.nav.kind, NavKind::Push);
  EXPECT_EQ(r.last.nav.screen, FrontScreen::Game);
  EXPECT_FALSE(r.front.pending_code);
  EXPECT_EQ(r.front.join_code, "ABC-DEF");
  // The request must carry the code without the dash, although the join field shows it with one.
  ASSERT_EQ(r.sender->count(), 1u);
  EXPECT_TRUE(r.sender->request(0).url.ends_with("/sessions/ABCDEF"));
}

TEST(TitleTest, StatusLinesByTheAccountsState) {
  struct Case {
    const char* name;
    account::AccountPhase phase;
    bool confirmed;
    // The dated case lies exactly one day after the time 0 passed below, which reads as "within a
    // day".
    std::optional<std::string> confirm_by;
    std::optional<std::string> status;
  };
  const Case cases[] = {
      {"confirmed", account::AccountPhase::SignedIn, true, std::nullopt, std::nullopt},
      {"unconfirmed without a date", account::AccountPhase::SignedIn, false, std::nullopt,
       "Confirm your address within 7 days: the link is in your mail."},
      {"unconfirmed within a day", account::AccountPhase::SignedIn, false, "1970-01-02T00:00:00Z",
       "Confirm your address within a day: the link is in your mail."},
      {"checking", account::AccountPhase::Checking, false, std::nullopt, "Checking your account\xE2\x80\xA6"},
      {"unreachable", account::AccountPhase::Unreachable, false, std::nullopt,
       "Ombrevel\xE2\x80\x99s accounts can\xE2\x80\x99t be reached right now."},
      {"signed out", account::AccountPhase::SignedOut, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleRun r;
    if (c.phase == account::AccountPhase::SignedIn) {
      r.sign_in(c.confirmed);
      // Only a signed-in case has a record to write to; in the others the optional may be empty.
      r.account.account->confirmBy = c.confirm_by;
    }
    r.account.phase = c.phase;
    EXPECT_EQ(title_status(r.account, r.front, 0), c.status);
  }
}

TEST(TitleTest, TheCornerShowsTheUpdateOverTheDownloadAndTheAccount) {
  struct Case {
    const char* name;
    bool update;
    DownloadOffer download;
    bool signed_in;
    std::vector<std::string> corner;
  };
  // Taken from the build itself, so the expected rows don't depend on when it was configured.
  const std::string date(build_date());
  const Case cases[] = {
      {"update and download", true, DownloadOffer::Linux, false,
       {date, "\xC2\xB7", "Update ready \xC2\xB7 Restart"}},
      {"download for windows", false, DownloadOffer::Windows, false, {date, "\xC2\xB7", "Download for Windows"}},
      {"download for linux", false, DownloadOffer::Linux, false, {date, "\xC2\xB7", "Download for Linux"}},
      {"nothing offered", false, DownloadOffer::None, false, {date}},
      {"signed in", false, DownloadOffer::None, true, {"Signed in as ann@example.org", "\xC2\xB7", date}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleRun r;
    r.front.sign_in_offered = true;
    r.account.phase = account::AccountPhase::SignedOut;
    // Comes after the signed-out phase is set and overrides it.
    if (c.signed_in) r.sign_in();
    r.host.update_ready = c.update;
    r.host.download = c.download;
    r.step();
    EXPECT_EQ(r.texts_under(kCornerKey), c.corner);
  }
  EXPECT_TRUE(std::string(build_date()).find(' ') != std::string::npos);
  // The day is written without a leading zero, as 6 and not 06.
  EXPECT_NE(build_date().front(), '0');
}

TEST(TitleTest, TheTitlesSizeAndSpacesFollowTheViewport) {
  struct Case {
    std::array<float, 2> size;
    float title;
    bool top_space;
    float under;
  };
  // At 1280 x 720 the title is 1280 * 0.09 = 115.2 and the space under it 0.3 of that, 34.56. At
  // 1000 x 400 the height allows 48 and the space is a tenth, 4.8. The height of 481 is just past
  // the limit for short screens, so the width alone decides there.
  const Case cases[] = {
      {{1000, 400}, 48, false, 4.8f}, {{1280, 720}, 115.2f, true, 34.56f}, {{2000, 1200}, 120, true, 36},
      {{400, 800}, 48, true, 14.4f},  {{1000, 300}, 36, false, 3.6f},      {{1000, 481}, 90, true, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size[0] << " x " << c.size[1]);
    EXPECT_FLOAT_EQ(title_size(c.size), c.title);
    TitleRun r;
    r.front.sign_in_offered = true;
    r.account.phase = account::AccountPhase::SignedOut;
    r.size = c.size;
    r.step();
    const tree::UiNode& heading = r.tree.node(*r.tree.find(named_key(named_key(tree::kRootKey, "title"), "title")));
    EXPECT_FLOAT_EQ(heading.as<tree::HeadingData>().size, c.title);
    // The root's children: [fixed 24], flexible, the title's column, the space under it.
    std::vector<const tree::UiNode*> kids;
    // Node 0 is the root, and its children are linked through next_sibling until kNone.
    for (std::uint32_t k = r.tree.node(0).first_child; k != tree::kNone; k = r.tree.node(k).next_sibling) {
      kids.push_back(&r.tree.node(k));
    }
    // Short screens have no fixed space at the top, which moves the title's column from index 2 to
    // 1.
    const std::size_t title_at = c.top_space ? 2 : 1;
    ASSERT_GT(kids.size(), title_at + 1);
    EXPECT_EQ(kids[title_at]->key, named_key(tree::kRootKey, "title"));
    if (c.top_space) {
      EXPECT_FLOAT_EQ(kids[0]->height.value, 24);
    }
    EXPECT_EQ(kids[title_at - 1]->height.tag, tree::SizeTag::Fill);
    EXPECT_NEAR(kids[title_at + 1]->height.value, c.under, 1e-4);
  }
}

TEST(TitleTest, PressesOpenScreensOrHandBackActionsAndClearTheNotice) {
  struct Case {
    const char* name;
    bool signed_in;
    std::uint64_t key;
    Nav nav;
    MenuTag tag;
  };
  const std::uint64_t corner = kCornerKey;
  // Follows the nesting of the crash panel: the panel, the block inside it, then the line with the
  // buttons.
  const std::uint64_t crash_line = named_key(named_key(named_key(tree::kRootKey, "crash"), "crash-block"), "crash-line");
  const std::uint64_t pair = named_key(kMenuKey, "pair");
  const Case cases[] = {
      {"play", true, named_key(kMenuKey, "play"), Nav::push(FrontScreen::Play), MenuTag::Nothing},
      {"boards", true, named_key(kMenuKey, "boards"), Nav::push(FrontScreen::Boards), MenuTag::Nothing},
      {"settings signed in", true, named_key(pair, "settings"), Nav::push(FrontScreen::Settings), MenuTag::Nothing},
      {"account signed in", true, named_key(pair, "account"), Nav::push(FrontScreen::Account), MenuTag::Nothing},
      {"sign in", false, named_key(kMenuKey, "account"), Nav::push(FrontScreen::SignIn), MenuTag::Nothing},
      {"create", false, named_key(kMenuKey, "create"), Nav::push(FrontScreen::SignUp), MenuTag::Nothing},
      {"settings", false, named_key(kMenuKey, "settings"), Nav::push(FrontScreen::Settings), MenuTag::Nothing},
      {"quit", false, named_key(kMenuKey, "quit"), Nav{}, MenuTag::Quit},
      {"restart", false, named_key(corner, "restart"), Nav{}, MenuTag::RestartUpdate},
      {"send report", false, named_key(crash_line, "crash-send"), Nav{}, MenuTag::SendCrash},
      {"dismiss report", false, named_key(crash_line, "crash-dismiss"), Nav{}, MenuTag::DiscardCrash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleRun r;
    r.front.sign_in_offered = true;
    r.account.phase = account::AccountPhase::SignedOut;
    if (c.signed_in) r.sign_in();
    // With an update and a crash awaiting consent, the restart and report buttons exist in every
    // case, next to the menu.
    r.host.update_ready = true;
    r.host.crash = CrashState::Consent;
    r.size = {1280, 1000};
    r.front.title_notice = "The update failed";
    r.step();
    // Stops the case here when the button is missing, before the empty result would be
    // dereferenced below.
    ASSERT_TRUE(r.has(c.key));
    const auto& rect = r.tree.node(*r.tree.find(c.key)).rect;
    r.frame.pointer = std::array<float, 2>{rect[0] + rect[2] / 2, rect[1] + rect[3] / 2};
    r.frame.buttons_held = r.frame.buttons_pressed = ov_platform::input::kLeftButton;
    r.step();
    r.frame.buttons_held = 0;
    r.step();
    EXPECT_EQ(r.last.nav.kind, c.nav.kind);
    // A navigation of kind None names no screen worth comparing.
    if (c.nav.kind == NavKind::Push) {
      EXPECT_EQ(r.last.nav.screen, c.nav.screen);
    }
    EXPECT_EQ(r.last.action.tag, c.tag);
    // Holds for both outcomes: opening a screen and handing back an action each clear the notice.
    EXPECT_FALSE(r.front.title_notice);
  }
}

TEST(TitleTest, PlayOffersTheImportOnlyToAnAccountNotYetOfferedWithLocalProgress) {
  struct Case {
    const char* name;
    bool offered_before;
    bool knight;
    std::vector<bool> worlds;
    FrontScreen opens;
    bool this_run = true;  // the account record was loaded in this run, not restored from the credential store
  };
  // The last two rows have a knight and a world with progress, so only the offered list or the
  // restored session can keep the offer away.
  const Case cases[] = {
      {"a local knight", false, true, {}, FrontScreen::Offer},
      {"a world with progress", false, false, {false, true}, FrontScreen::Offer},
      {"worlds without progress", false, false, {false}, FrontScreen::Play},
      {"offered before", true, true, {true}, FrontScreen::Play},
      {"a session restored from the store", false, true, {true}, FrontScreen::Play, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleRun r;
    r.front.sign_in_offered = true;
    r.sign_in();
    r.account.signed_in_this_run = c.this_run;
    // wants_offer refuses an account without storage, so every case needs one for its own
    // condition to decide.
    r.account.storage.emplace(
        ov_platform::storage::Storage::start_with(std::nullopt, &ov_platform::internal::refuse_thread));
    // Another account's id stands in front, so the search has to find this one further along.
    if (c.offered_before) r.account.offered = {"u0", "u1"};
    r.local.has_knight = c.knight;
    r.local.worlds_with_progress = c.worlds;
    // Builds and lays out the tree that click takes the button's rectangle from.
    r.step();
    r.click(named_key(kMenuKey, "play"));
    EXPECT_EQ(r.last.nav.kind, NavKind::Push);
    EXPECT_EQ(r.last.nav.screen, c.opens);
  }
}

}  // namespace
}  // namespace ov_app::ui::screens::front_end
