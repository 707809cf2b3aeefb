#include "ov_app/testing/front_shots.hpp"

#include "ov_app/account/state.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/ui/screens/front_end/members.hpp"
#include "ov_app/ui/transition.hpp"

#include <array>
#include <string>
#include <vector>

namespace ov_app::testing {
namespace {

namespace fe = ui::screens::front_end;

constexpr double kFrontShotNow = 1'772'668'800'000.0;  // 2026-03-05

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
  for (int i = 0; i < 2; ++i) {
    fe::members_screen(state, t, ui::UiInput{quiet, 1.0f, 0.016f}, {w, h}, acc, kFrontShotNow);
  }
  UiShot shot;
  ui::transition::draw_transition(t, shot.quads, 1);
  shot.words = {"Members", "Thornvale", "Gareth", "Remove"};
  return shot;
}

}  // namespace

std::span<const std::string_view> front_shot_names() {
  static constexpr std::array<std::string_view, 1> kNames = {"members"};
  return kNames;
}

UiShot front_screen_shot(std::string_view name, std::uint32_t width, std::uint32_t height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  if (name == "members") return members_shot(w, h);
  return {};
}

}  // namespace ov_app::testing
