/*
 * Builds four front-end screens from fixed, hand-filled state and turns each into a `UiShot`: its
 * quads, its panel fills and the words expected on it. `front_screen_shot` picks a builder by
 * name. A builder fills its state first, then either runs the real screen function over one tree
 * for a few passes or, for the new-world form, lays its rows out once through `form_shot`.
 * `draw_transition` and `panel_fills` come last, because they read the finished tree. The builders
 * share only the fixed clock below and take no live input.
 */
#include "ov_app/testing/front_shots.hpp"

#include "ov_app/account/state.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/screens/creator/creator.hpp"
#include "ov_app/screens/front_end/members.hpp"
#include "ov_app/screens/front_end/waves.hpp"
#include "ov_app/screens/new_game/build.hpp"
#include "ov_app/ui/layout.hpp"
#include "ov_app/ui/portrait.hpp"
#include "ov_app/ui/transition.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace ov_app::testing {
namespace {

namespace fe = ui::screens::front_end;

// Milliseconds since the Unix epoch, at midnight UTC. The members and creator screens get it as
// their current time, so their pictures don't depend on when they are taken.
constexpr double kFrontShotNow = 1'772'668'800'000.0;  // 2026-03-05

// Starts an account from nothing and writes the signed-in phase and the member list straight into
// it. The list and the screen's state both carry the world id "w1", and the third record has no
// knights, so that case is in the picture too.
UiShot members_shot(float w, float h) {
  account::Account acc = account::start_account(std::nullopt, std::nullopt, account::Api{});
  acc.restore_step = account::RestoreStep::Done;
  acc.phase = account::AccountPhase::SignedIn;
  acc.members = account::MembersView{
      "w1",
      {account::MemberRecord{"a1", {"Kay", "Bors"}, "2026-02-11T09:00:00Z"},
       account::MemberRecord{"a2", {"Gareth"}, "2026-02-28T18:30:00Z"},
       account::MemberRecord{"a3", {}, "2026-03-02T12:00:00Z"}}};
  fe::WorldMembersState state{"w1", "Thornvale", "", 1, "Type the name of one of their knights."};
  ui::tree::UiTree t;
  const ov_platform::input::InputFrame quiet{};
  // The second pass runs with the state and tree the first one left behind; only its result is
  // drawn.
  for (int i = 0; i < 2; ++i) {
    fe::members_screen(state, t, ui::UiInput{quiet, 1.0f, 0.016f}, {w, h}, acc, kFrontShotNow);
  }
  UiShot shot;
  ui::transition::draw_transition(t, shot.quads, 1);
  shot.fills = panel_fills(t);
  shot.words = {"Members", "Thornvale", "Gareth", "Remove"};
  return shot;
}

// A form of setting rows in a framed panel under its heading, as the front end shows it.
template <class Rows>
UiShot form_shot(float w, float h, std::string_view title, Rows rows) {
  // Rows are added through a callback, so a caller supplies only the form's content while the
  // heading, the panel and its width are settled here. `words` is left empty for the caller to
  // fill.
  ui::tree::UiTree t;
  ui::tree::UiStyle root;
  root.spacing = 12;
  root.cross = ui::tree::Align::Center;
  root.justify = ui::tree::Justify::Center;
  root.panel = 3;
  ui::tree::Builder b = t.begin({w, h}, root);
  b.push(ui::tree::named_key(b.key, "title"), ui::tree::NodeKind::Heading,
         ui::tree::HeadingData{h <= 480 ? 24.0f : 34.0f, b.tree->append_text(title)});
  ui::tree::UiStyle column;
  column.spacing = 6;
  column.cross = ui::tree::Align::Stretch;
  column.pad_left = column.pad_right = column.pad_top = column.pad_bottom = 12;
  column.panel = 2;
  const std::uint64_t key = ui::tree::named_key(b.key, "form");
  const std::uint32_t box = b.push(key, ui::tree::NodeKind::Box, column);
  // Keeps 16 pixels free on either side of a narrow window and stops growing at 640: a width of
  // 400 gives 368, a width of 800 gives 640.
  t.node(box).width = ui::tree::SizeRule::fixed(std::min(w - 32.0f, 640.0f));
  // Whatever `rows` pushes between `enter` and `leave` lands inside the column box; `leave` needs
  // the saved position to return the builder to the root.
  const ui::tree::Builder::Saved saved = b.enter(box, key);
  rows(b);
  b.leave(saved, box);
  // No screen function runs here, so the layout has to be asked for before the tree is drawn.
  ui::layout::layout_tree(t);
  UiShot shot;
  ui::transition::draw_transition(t, shot.quads, 1);
  shot.fills = panel_fills(t);
  return shot;
}

// The defaults replace the whole options value, so the wave break and the weather are changed only
// after them; set earlier, they would be lost.
UiShot waves_shot(float w, float h) {
  ui::screens::waves_setup::NewWavesState state;
  state.name = "Barrow Night";
  state.options = fe::waves_defaults(2);
  state.difficulty = 2;
  state.tab = 3;
  state.options.waveBreak = 12;
  state.options.weather = ov_rules::weather::Climate::Rainy;
  ui::tree::UiTree t;
  const ov_platform::input::InputFrame quiet{};
  for (int i = 0; i < 2; ++i) fe::waves_screen(state, t, ui::UiInput{quiet, 1.0f, 0.016f}, {w, h});
  UiShot shot;
  ui::transition::draw_transition(t, shot.quads, 1);
  shot.fills = panel_fills(t);
  // The World tab's own label sits on a small framed tab the reader garbles; its rows show the tab is open.
  shot.words = {"Waves", "Time of day", "Weather", "Open game"};
  return shot;
}

// The row callback holds `form` by reference, which is sound because `form_shot` calls it before
// returning. The words are set on the shot afterwards.
UiShot new_world_shot(float w, float h) {
  ui::screens::new_game::NewGameForm form;
  form.name = "Thornvale";
  form.advanced = true;
  form.options.enemyHealth = 150;
  UiShot shot = form_shot(w, h, "New world", [&](ui::tree::Builder& b) {
    ui::screens::new_game::NewGameKeys keys;
    ui::screens::new_game::build(keys, form, true, {1, 0, 0}, b);
  });
  shot.words = {"Difficulty", "Enemies", "health", "Reset"};
  return shot;
}

// The knight creator on its Arms step, with two colours too close to tell apart.
// A stand-in painting of the creator's figure for its portrait cell (128 × 128): on the studio's clear ground,
// a head, a tabard in the chosen blue with a navy half, and two legs.
std::vector<std::uint8_t> creator_cell() {
  // RGBA, four bytes a pixel, 65,536 in all, starting as zeros; pixels outside the figure stay
  // fully transparent.
  constexpr std::uint32_t kSide = 128;
  std::vector<std::uint8_t> px(std::size_t{kSide} * kSide * 4, 0);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      std::array<std::uint8_t, 4> c = {0, 0, 0, 0};
      const int dx = static_cast<int>(x) - 64, dy = static_cast<int>(y) - 26;
      if (dx * dx + dy * dy <= 12 * 12) c = {220, 180, 140, 255};                                 // the head
      // The tabard splits at x = 64: pixel (63, 60) is blue and (64, 60) is navy. The head ends at
      // y = 38 and the legs start at y = 96, so no two shapes overlap and the order of the tests
      // doesn't matter.
      if (x >= 46 && x < 82 && y >= 40 && y < 96) c = x < 64 ? std::array<std::uint8_t, 4>{50, 96, 200, 255}
                                                              : std::array<std::uint8_t, 4>{30, 40, 90, 255};
      if (((x >= 50 && x < 62) || (x >= 66 && x < 78)) && y >= 96 && y < 124) c = {70, 58, 46, 255};  // the legs
      std::copy(c.begin(), c.end(), px.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * kSide + x) * 4));
    }
  }
  return px;
}

// `reset_new` comes first so that the name, step and colours set below survive it.
UiShot creator_shot(float w, float h) {
  ui::screens::creator::CreatorState state;
  ui::screens::creator::reset_new(state, 0);
  state.name = "Aude of the Marsh";
  state.step = 3;
  state.looks.fields[ov_rules::looks::kMainColour] = 3;    // blue
  state.looks.fields[ov_rules::looks::kSecondColour] = 15;  // navy
  state.looks.fields[ov_rules::looks::kPattern] = 1;
  // Pushed after the colours and pattern are set, so the history entry equals the looks on show.
  state.history.push_back(state.looks);
  account::Account acc = account::start_account(std::nullopt, std::nullopt, account::Api{});
  ui::tree::UiTree t;
  const ov_platform::input::InputFrame quiet{};
  // The figure's portrait: asked on the first frame, painted by the frame sync, shown from the third.
  ui::portrait::PortraitState portraits;
  for (int i = 0; i < 3; ++i) {
    ui::screens::creator::creator_screen(state, t, ui::UiInput{quiet, 1.0f, 0.016f}, {w, h}, acc, kFrontShotNow,
                                         false, &portraits);
    ui::portrait::sync_portraits(portraits);
  }
  UiShot shot;
  ui::transition::draw_transition(t, shot.quads, 1);
  const auto cell = ui::portrait::cell_uv(0);
  // `cell_uv` gives fractions of a 1024-pixel side, so 0.125 becomes pixel 128. The 128 × 128 size
  // must match `kSide` in `creator_cell`, or the pixel data won't fit the rectangle.
  shot.layers.push_back({0, static_cast<std::uint32_t>(cell[0] * 1024.0f), static_cast<std::uint32_t>(cell[1] * 1024.0f),
                         128, 128, creator_cell()});
  shot.fills = panel_fills(t);
  shot.words = {"New knight", "Arms", "Emblem", "Make knight"};
  return shot;
}

}  // namespace

// The array is static because the returned span only points at it. A name added here also needs a
// branch in `front_screen_shot`.
std::span<const std::string_view> front_shot_names() {
  static constexpr std::array<std::string_view, 4> kNames = {"members", "waves", "new-world", "creator"};
  return kNames;
}

// An unknown name gives an empty shot rather than an error.
UiShot front_screen_shot(std::string_view name, std::uint32_t width, std::uint32_t height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  if (name == "members") return members_shot(w, h);
  if (name == "waves") return waves_shot(w, h);
  if (name == "new-world") return new_world_shot(w, h);
  if (name == "creator") return creator_shot(w, h);
  return {};
}

}  // namespace ov_app::testing
