/*
 * Builds four fixed screens from hand-written records and returns each as quads plus the fill,
 * title and words to be found in its picture. `account_shot` picks a builder by name. The builder
 * fills its own local state, runs the screen function over one tree with idle input, draws that
 * tree into the shot and then has `frame_checks` read the expected places from the same laid-out
 * nodes. Time comes from one constant, so the builders never read a clock.
 */
#include "ov_app/testing/account_shots.hpp"

#include "ov_app/account/pages.hpp"
#include "ov_app/account/play.hpp"
#include "ov_app/screens/boards/screen.hpp"
#include "ov_app/ui/transition.hpp"
#include "ov_render/face/overlay.hpp"

#include <cmath>

namespace ov_app::testing {
namespace {

namespace tree = ui::tree;
// Milliseconds since the Unix epoch, at midnight UTC. The other dates are set around it: the ban
// ends 27 days later, so it is still running, and the board was computed three minutes earlier.
constexpr double kShotNow = 1'772'668'800'000.0;  // 2026-03-05

// Lays `top` over `under` at opacity `a`, which must stay within 0 to 255; above that the weight
// of `under` turns negative.
std::array<std::uint8_t, 3> blend(std::array<std::uint8_t, 3> under, std::array<std::uint8_t, 3> top, std::uint32_t a) {
  std::array<std::uint8_t, 3> out{};
  for (std::size_t k = 0; k < 3; ++k) {
    const float v = static_cast<float>(top[k]) * static_cast<float>(a) / 255.0f +
                    static_cast<float>(under[k]) * (1.0f - static_cast<float>(a) / 255.0f);
    // Rounded, since the cast alone would truncate: 8 at opacity 158 over black is 4.96 and must
    // give 5, not 4.
    out[k] = static_cast<std::uint8_t>(std::lround(v));
  }
  return out;
}

// The frame's fill (panel 1 over the root's shade, style 3) and the heading's text, as the settings shots.
void frame_checks(UiShot& shot, const tree::UiTree& t) {
  // Needs a tree that a screen has already filled, because node 1 is read without a check.
  // Rectangles are x, y, width, height.
  const tree::UiNode& box = t.node(1);
  // The shade over black comes to {5, 6, 11}, and the panel at 240 over that to {15, 13, 10}. A
  // change to either colour or opacity in the frame's style has to be repeated here.
  const auto under = blend({0, 0, 0}, {0x08, 0x0A, 0x12}, 0x9E);
  shot.fills.push_back({"account frame", static_cast<std::uint32_t>(box.rect[0] + 12),
                        static_cast<std::uint32_t>(box.rect[1] + 12), blend(under, {0x10, 0x0D, 0x0A}, 240)});
  // Only the first heading counts as the title; a tree without one adds no text check.
  for (const tree::UiNode& n : t.nodes) {
    if (n.kind != tree::NodeKind::Heading) continue;
    const auto& d = n.as<tree::HeadingData>();
    const std::string_view text = t.text_of(d.text);
    // The heading is centred in its node, so the rectangle is narrowed to the measured text: a 120
    // wide title in a 400 wide node at x 100 starts at 240.
    const float tw = ov_render::overlay::text_width(1, d.size, text).first;
    shot.texts.push_back({std::string(text), {n.rect[0] + (n.rect[2] - tw) / 2, n.rect[1], tw, n.rect[3]},
                          {240, 192, 96}});
    break;
  }
}

// Any page other than the sign-in page gets the signed-in, banned account.
UiShot page_shot(account::AccountPage page, float w, float h) {
  account::AccountScreen screen;
  account::Account acc;
  acc.offered_read.reset();
  if (page == account::kSignInPage) {
    screen.email = "ann@";
    // The message comes from the real address check, so the picture follows its wording. The
    // dereference relies on "ann@" being rejected, so the sample address must remain an invalid
    // one.
    screen.field_errors = {{account::FormField::Email, *account::check_address("ann@")}};
    acc.phase = account::AccountPhase::SignedOut;
  } else {
    acc.phase = account::AccountPhase::SignedIn;
    account::AccountRecord r;
    r.id = "account-1";
    r.email = "ann@example.org";
    r.createdAt = "2026-01-14T09:00:00Z";
    r.ban = account::Ban{"cheating", std::string("2026-04-01T00:00:00Z")};
    acc.account = r;
  }
  tree::UiTree t;
  const ov_platform::input::InputFrame quiet{};
  const ui::UiInput in{quiet, 1.0f, 0.016f};
  account::NavRequest nav;
  const account::LocalSaves local;
  const account::SiteLinks links;
  // Both passes share the tree and the screen state, so the second starts from what the first left
  // behind, and it is the second that is drawn.
  for (int i = 0; i < 2; ++i) {
    account::account_screen(screen, page, t, account::PageFrame{in, {w, h}, kShotNow, true}, acc, local, links, nav);
  }
  UiShot shot;
  ui::transition::draw_transition(t, shot.quads, 1);
  frame_checks(shot, t);
  // Words the reader finds at this size (it passes over the large heading and the short labels of a form).
  shot.words = page == account::kSignInPage ? std::vector<std::string>{"Password", "Stay signed in", "Create account"}
                                            : std::vector<std::string>{"Your account", "banned", "Address"};
  return shot;
}

// One owned world and one joined world fill the two lists. The joined one also names its owner and
// is open.
UiShot play_shot(float w, float h) {
  account::Account acc;
  acc.phase = account::AccountPhase::SignedIn;
  acc.account = account::AccountRecord{};
  account::KnightRecord k;
  k.id = "knight-1";
  k.name = "Gawain";
  k.level = 7;
  k.title = "Wolfsbane";
  acc.knights = std::vector<account::KnightRecord>{k};
  account::WorldRecord own;
  own.id = "world-1";
  own.name = "Thornvale";
  own.role = "owner";
  own.memberCount = 2;
  account::WorldRecord other;
  other.id = "world-2";
  other.name = "Greywater";
  other.role = "member";
  other.ownerKnight = "Bors";
  other.open = true;
  acc.worlds = account::WorldLists{{own}, {other}};
  account::PlayScreen screen;
  account::GameChoice choice;
  account::MembersPage members;
  account::JoinLookup lookup;
  account::NavRequest nav;
  account::PlayCommand command{};
  const account::PortraitLookup portraits;
  tree::UiTree t;
  const ov_platform::input::InputFrame quiet{};
  for (int i = 0; i < 2; ++i) {
    account::play_screen(command, screen, t, {{quiet, 1.0f, 0.016f}, {w, h}, kShotNow}, acc, portraits, choice,
                         members, lookup, nav);
  }
  UiShot shot;
  ui::transition::draw_transition(t, shot.quads, 1);
  frame_checks(shot, t);
  // "Greywater" and "Gawain" come from the records above, so finding them shows that the data
  // reached the screen; rename them in both places.
  shot.words = {"Your worlds", "Greywater", "Gawain", "Join a game"};
  return shot;
}

UiShot boards_shot(float w, float h) {
  namespace boards = ui::screens::boards;
  account::Account acc;
  acc.phase = account::AccountPhase::SignedOut;
  boards::BoardsScreen screen;
  boards::BoardAnswer answer;
  answer.board = "level";
  answer.period = "all";
  answer.computedAt = "2026-03-04T23:57:00Z";
  const char* names[] = {"Gawain", "Bors", "Kay", "Lamorak", "Percival", "Tristan", "Gareth", "Bedivere"};
  // Ranks run 1 to 8 and levels fall from 40 to 19, one row per entry of `names`. The subtraction
  // is unsigned and would wrap from `i` = 14. Titles alternate with empty ones, so both kinds of
  // row are present.
  for (std::uint32_t i = 0; i < 8; ++i) {
    boards::BoardRow r;
    r.rank = i + 1;
    r.knightId = "k" + std::to_string(i);
    r.name = names[i];
    r.title = i % 2 == 0 ? "Wolfsbane" : "";
    r.level = 40 - i * 3;
    r.value = r.level;
    answer.top.push_back(r);
  }
  boards::BoardRow mine;
  // Rank 27 leaves a gap after the eighth row, and level 12 keeps the order falling.
  mine.rank = 27;
  mine.knightId = "me";
  mine.name = "Elaine";
  mine.level = 12;
  mine.value = 12;
  answer.mine = boards::BoardMine{"me", {mine}};
  // The answer is placed straight in the cache under the same time the screen is given below, so
  // it has no age when looked up.
  screen.cache.push_back({"level::", kShotNow, answer});
  tree::UiTree t;
  const ov_platform::input::InputFrame quiet{};
  bool leave = false;
  for (int i = 0; i < 2; ++i) {
    boards::boards_screen(screen, t, {quiet, 1.0f, 0.016f}, {w, h}, acc, {}, leave, kShotNow);
  }
  UiShot shot;
  ui::transition::draw_transition(t, shot.quads, 1);
  frame_checks(shot, t);
  // The list opens scrolled to the player's row, past the first two ranks.
  shot.words = {"Leaderboards", "Lamorak", "Bedivere"};
  return shot;
}

}  // namespace

// Names must match exactly; any other yields a default shot instead of an error.
UiShot account_shot(std::string_view name, std::uint32_t width, std::uint32_t height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  if (name == "account-signin") return page_shot(account::kSignInPage, w, h);
  if (name == "account-yours") return page_shot(account::kAccountPage, w, h);
  if (name == "account-play") return play_shot(w, h);
  if (name == "account-boards") return boards_shot(w, h);
  return {};
}

}  // namespace ov_app::testing
