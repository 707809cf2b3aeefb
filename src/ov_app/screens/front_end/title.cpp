// Status lines: signed in with a confirmed address shows none (the corner names the account); an unconfirmed
// one asks for the confirmation within the time left; checking and unreachable say so; signed out shows the
// game code waiting for the sign-in, if there is one.
#include "ov_app/screens/front_end/title.hpp"

#include "ov_app/screens/front_end/build_date.hpp"
#include "ov_net/code.hpp"

#include <algorithm>

namespace ov_app::ui::screens::front_end {
namespace {

using tree::Builder;
using tree::NodeKind;
using account::AccountPhase;

// The title notice and the account's status line can stand under the menu in the same frame, so
// each has its own colour.
constexpr std::uint32_t kNoticeColour = 0xff60c0f0u;
constexpr std::uint32_t kStatusColour = 0xff88a8b8u;

// Adds a gap of a fixed height and no width of its own. push must come first, since last_node then
// means the node just added.
void space(Builder& b, float height) {
  b.push(tree::tag_key(b.key, "space"), NodeKind::Space, tree::SpaceData{});
  b.last_node().width = tree::SizeRule::fixed(0);
  b.last_node().height = tree::SizeRule::fixed(height);
}

// Used above the title and again above the corner row. Both gaps fill with the same weight, so
// spare height isn't given to one side before the other.
void flexible_space(Builder& b) {
  b.push(tree::tag_key(b.key, "flex"), NodeKind::Space, tree::SpaceData{});
  b.last_node().width = tree::SizeRule::fixed(0);
  b.last_node().height = tree::SizeRule::fill();
  b.last_node().weight = 2;
}

// The base style for this screen's boxes. Rows start from it too and change only the direction,
// which keeps their children centred across the row.
tree::UiStyle column(float gap) {
  tree::UiStyle s;
  s.spacing = gap;
  s.cross = tree::Align::Center;
  return s;
}

void corner_label(Builder& b, std::string_view text) {
  tree::LabelData d;
  d.tone = 4;
  d.size = 13;
  d.text = b.tree->append_text(text);
  b.push(tree::tag_key(b.key, "label"), NodeKind::Label, d);
}

// Key 0 stands for a button that wasn't built in this frame, so it is turned away before the
// search. The events are those of the current tree, so this is asked only after handle_input.
bool pressed(const tree::UiTree& t, std::uint64_t key) {
  if (key == 0) return false;
  return std::ranges::any_of(t.events, [&](const tree::UiEvent& e) {
    return e.key == key && e.kind == tree::EventKind::Activated;
  });
}

// The keys of one frame's buttons. Each starts at 0 and is set only where its button is built:
// signed out, play and boards stay 0; signed in, create does.
struct Keys {
  std::uint64_t play = 0, boards = 0, settings = 0, account = 0, create = 0, quit = 0;
  std::uint64_t restart = 0, download = 0, crash_send = 0, crash_dismiss = 0;
};

// The import is offered to an account that signed in during this run only: a session the credential store
// brought back was offered (or not) when it first signed in. Without storage the offered list is never read.
bool wants_offer(const account::Account& account, const LocalProgress& local) {
  // These checks come first because the next line reads the account's record, which may be absent.
  // A set offered_read also means no offer, and Play then opens directly.
  if (!account.signed_in_this_run || !account.account || !account.storage || account.offered_read) return false;
  // The offered list is kept by account id, so an offer made to one account doesn't use up that of
  // another on the same machine.
  if (std::ranges::find(account.offered, account.account->id) != account.offered.end()) return false;
  // One world with progress is enough: {false, true} counts, while {false} or an empty list needs
  // a knight.
  return local.has_knight || std::ranges::find(local.worlds_with_progress, true) != local.worlds_with_progress.end();
}

}  // namespace

std::string_view build_date() { return kBuildDate; }

float title_size(std::array<float, 2> size) {
  float t = std::clamp(size[0] * 0.09f, 48.0f, 120.0f);
  // The height limit is applied after the clamp, so a short viewport may go below 48. At 1000 x
  // 300 the width gives 90 and the height brings it down to 36; at 1000 x 481 the 90 stays.
  if (size[1] <= 480) t = std::max(std::min(t, size[1] * 0.12f), 36.0f);
  return t;
}

std::optional<std::string> title_status(const account::Account& account, const FrontEnd& front, double now_ms) {
  switch (account.phase) {
    case AccountPhase::SignedIn: {
      // A signed-in phase without a record also gives no line, and testing that first keeps the
      // reads below from touching an empty optional.
      if (!account.account || account.account->confirmed) return std::nullopt;
      // The words go into the middle of the sentence below, so either source has to give a phrase
      // like "within a day". Without a deadline the text falls back to 7 days.
      const std::string within = account.account->confirmBy
                                     ? account::deadline_words(*account.account->confirmBy, now_ms)
                                     : std::string("within 7 days");
      return "Confirm your address " + within + ": the link is in your mail.";
    }
    case AccountPhase::Checking: return std::string("Checking your account\xE2\x80\xA6");
    case AccountPhase::Unreachable:
      // A hex escape takes in every hex digit that follows it. The letters s and t end it here; a
      // letter from a to f would be read as part of the escape.
      return std::string("Ombrevel\xE2\x80\x99s accounts can\xE2\x80\x99t be reached right now.");
    case AccountPhase::SignedOut:
      if (!front.pending_code) return std::nullopt;
      return "Sign in to join game " + ov_net::code::display(*front.pending_code) + ".";
  }
  return std::nullopt;
}

TitleResult title_screen(FrontEnd& front, tree::UiTree& tree, const UiInput& input, std::array<float, 2> size,
                         const HostFlags& host, const LocalProgress& local, account::Account& account,
                         double now_ms) {
  TitleResult out;
  // Taken once, before building, so that the menu, the focus and the screen behind the account
  // button agree within the frame.
  const bool signed_in = account.phase == AccountPhase::SignedIn;
  // Before building: the waiting code, then the one sign-in offer.
  if (front.pending_code && signed_in) {
    // The join field gets the code as displayed, ABC-DEF, while the look-up gets it as stored,
    // ABCDEF. Both must read it before the reset, which also keeps the next frame from starting
    // the look-up again.
    front.join_code = ov_net::code::display(*front.pending_code);
    account::look_up_game(front.join, *front.pending_code);
    front.pending_code.reset();
    out.nav = Nav::push(FrontScreen::Game);
  } else if (account.phase == AccountPhase::SignedOut && !front.sign_in_offered) {
    // Set together with the navigation, so coming back from the sign-in page without signing in
    // leaves the player on the title.
    front.sign_in_offered = true;
    out.nav = Nav::push(FrontScreen::SignIn);
  }
  const std::optional<std::string> status = title_status(account, front, now_ms);

  const float w = size[0], h = size[1];
  const bool short_screen = h <= 480;
  tree::UiStyle root = column(8);
  Builder b = tree.begin(size, root);
  if (!short_screen) space(b, 24);
  flexible_space(b);

  const float t = title_size(size);
  {
    const std::uint64_t k = tree::named_key(b.key, "title");
    const std::uint32_t box = b.push(k, NodeKind::Box, column(0));
    const Builder::Saved saved = b.enter(box, k);
    tree::HeadingData d;
    d.size = t;
    d.text = b.tree->append_text("Ombrevel");
    // The heading has the same name as its box, but its key is made from the box's key, so the two
    // differ.
    b.push(tree::named_key(b.key, "title"), NodeKind::Heading, d);
    b.leave(saved, box);
  }
  space(b, short_screen ? t * 0.1f : t * 0.3f);

  Keys keys;
  {
    const std::uint64_t k = tree::named_key(b.key, "menu");
    const std::uint32_t box = b.push(k, NodeKind::Box, column(8));
    const Builder::Saved saved = b.enter(box, k);
    if (signed_in) {
      keys.play = b.button("play", "Play", 1);
      keys.boards = b.button("boards", "Leaderboards", 0);
      tree::UiStyle pair = column(8);
      pair.direction = tree::Direction::Row;
      // Signed in, Settings and Account sit inside this box and take their keys from it. Signed
      // out, the same names hang directly under the menu and so have other keys.
      const std::uint64_t pk = tree::named_key(b.key, "pair");
      const std::uint32_t pbox = b.push(pk, NodeKind::Box, pair);
      const Builder::Saved in_pair = b.enter(pbox, pk);
      keys.settings = b.button("settings", "Settings", 0);
      keys.account = b.button("account", "Account", 0);
      b.leave(in_pair, pbox);
    } else {
      keys.account = b.button("account", "Sign in", 1);
      keys.create = b.button("create", "Create account", 0);
      keys.settings = b.button("settings", "Settings", 0);
    }
    if (host.quit_allowed) keys.quit = b.button("quit", "Quit", 0);
    b.leave(saved, box);
  }

  // A viewport 400 wide gives 368, one 1280 wide gives 480.
  const float wrap = std::min(w - 32.0f, 480.0f);
  if (front.title_notice) b.para(*front.title_notice, 16, kNoticeColour, wrap);
  if (status) b.para(*status, 14, kStatusColour, wrap);

  if (host.crash != CrashState::None) {
    tree::UiStyle panel = column(8);
    panel.panel = 2;
    panel.pad_left = panel.pad_right = 12;
    panel.pad_top = panel.pad_bottom = 8;
    const std::uint64_t k = tree::named_key(b.key, "crash");
    const std::uint32_t box = b.push(k, NodeKind::Box, panel);
    const Builder::Saved saved = b.enter(box, k);
    const std::uint64_t bk = tree::named_key(b.key, "crash-block");
    const std::uint32_t block = b.push(bk, NodeKind::Box, column(8));
    const Builder::Saved in_block = b.enter(block, bk);
    tree::UiStyle line = column(8);
    line.direction = tree::Direction::Row;
    const std::uint64_t lk = tree::named_key(b.key, "crash-line");
    const std::uint32_t line_box = b.push(lk, NodeKind::Box, line);
    const Builder::Saved in_line = b.enter(line_box, lk);
    // The two buttons exist only in the default branch, which None can't reach because of the test
    // above. In the other states their keys stay 0 and can't be pressed.
    switch (host.crash) {
      case CrashState::Sending: corner_label(b, "Sending the report\xE2\x80\xA6"); break;
      case CrashState::Sent: corner_label(b, "Report sent, thank you."); break;
      case CrashState::Failed: corner_label(b, "The report couldn\xE2\x80\x99t be sent."); break;
      default:
        corner_label(b, "The game stopped unexpectedly last time.");
        keys.crash_send = b.button("crash-send", "Send report", 5);
        keys.crash_dismiss = b.button("crash-dismiss", "Dismiss", 5);
        break;
    }
    b.leave(in_line, line_box);
    if (host.crash == CrashState::Consent) {
      // Placed after leaving the line, so it stands below the label and buttons. The 24 is the
      // panel's left and right padding of 12 each.
      b.para("Sending shares the error and its trace, the game's version, your system's name, how long the game "
             "ran and your graphics settings. File paths are shortened to ~. Nothing about your account.",
             14, kStatusColour, wrap - 24);
    }
    b.leave(in_block, block);
    b.leave(saved, box);
    // Set through the box's index, because last_node no longer means the panel after its children
    // were added.
    b.tree->node(box).width = tree::SizeRule::fixed(wrap);
  }
  flexible_space(b);

  {
    tree::UiStyle row = column(6);
    row.direction = tree::Direction::Row;
    const std::uint64_t k = tree::named_key(b.key, "corner");
    const std::uint32_t box = b.push(k, NodeKind::Box, row);
    const Builder::Saved saved = b.enter(box, k);
    bool any = false;
    if (signed_in && account.account && account.account->confirmed) {
      corner_label(b, "Signed in as " + account.account->email);
      any = true;
    }
    // The separator belongs to the account label before it. An unconfirmed account has none, and
    // the row then starts with the date.
    if (any) corner_label(b, "\xC2\xB7");
    corner_label(b, build_date());
    // A waiting update hides the download offer, so at most one of the two buttons is built.
    if (host.update_ready) {
      corner_label(b, "\xC2\xB7");
      keys.restart = b.button("restart", "Update ready \xC2\xB7 Restart", 5);
    } else if (host.download != DownloadOffer::None) {
      corner_label(b, "\xC2\xB7");
      keys.download = b.button("download",
                             host.download == DownloadOffer::Windows ? "Download for Windows" : "Download for Linux", 5);
    }
    b.leave(saved, box);
  }
  // The branch that built the menu has also set the key chosen here.
  tree.default_focus = signed_in ? keys.play : keys.account;

  // The tree has to be complete by now: the presses read below are looked up by the keys just
  // built.
  handle_input(tree, input);

  // A navigation chosen before building wins, and presses in that frame are dropped. Otherwise the
  // first match in the chain is the only one acted on.
  if (out.nav.kind == NavKind::None) {
    if (pressed(tree, keys.play)) {
      if (account.phase == AccountPhase::SignedIn) {
        out.nav = Nav::push(wants_offer(account, local) ? FrontScreen::Offer : FrontScreen::Play);
      }
    } else if (pressed(tree, keys.boards)) {
      out.nav = Nav::push(FrontScreen::Boards);
    } else if (pressed(tree, keys.settings)) {
      out.nav = Nav::push(FrontScreen::Settings);
    } else if (pressed(tree, keys.create)) {
      out.nav = Nav::push(FrontScreen::SignUp);
    } else if (pressed(tree, keys.account)) {
      out.nav = Nav::push(signed_in ? FrontScreen::Account : FrontScreen::SignIn);
    } else if (pressed(tree, keys.quit)) {
      out.action = action(MenuTag::Quit);
    } else if (pressed(tree, keys.download)) {
      out.action = action(MenuTag::OpenDownload);
    } else if (pressed(tree, keys.restart)) {
      out.action = action(MenuTag::RestartUpdate);
    } else if (pressed(tree, keys.crash_send)) {
      out.action = action(MenuTag::SendCrash);
    } else if (pressed(tree, keys.crash_dismiss)) {
      out.action = action(MenuTag::DiscardCrash);
    }
  }
  // The notice stays until the player leaves or an action is handed back, the automatic
  // navigations included. This frame's tree already holds it, so it is gone from the next one.
  if (out.nav.kind != NavKind::None || out.action.tag != MenuTag::Nothing) front.title_notice.reset();
  return out;
}

}  // namespace ov_app::ui::screens::front_end
