// This file defines how the play flow fills the HUD records that the game, not the HUD, decides: the waves
// run (`read_waves`, from the simulation's attack waves and run), the channel display while the player is
// down, watching or defeated (`channel_of`, from the fallen overlay), the wheel as the HUD draws it (`wheel_record`, from the
// controls' wheel), the phone hint's flag and clock (`step_phone_hint`) and the curtain notice over loading
// and travel (`curtain_of`, from the travel caption). The play flow calls them once a frame after the
// status values; the HUD only reads what they leave.
//
// Names: the waves status's "end kind" is the run's `outcome`, or its `ending` while that one waits; the
// "two foe counts" are the waves' `to_spawn` and `alive`; the curtain's time is the caption's `fade`.
#pragma once

#include "ov_app/hud/fallen.hpp"
#include "ov_app/hud/feed.hpp"
#include "ov_app/hud/hud_state.hpp"
#include "ov_app/hud/pause.hpp"
#include "ov_app/controls/wheel.hpp"
#include "ov_ecs/ecs.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_app::play::hud {

// The waves run and its phase (0 fighting, 1 between waves, 2 no waves) from the simulation world: phase 2,
// the run left as it was, when the world lacks the waves or the run. A waves world without its options is a
// broken world and stops the program.
void read_waves(WavesRun& run, std::uint8_t& phase, const ov_ecs::World& sim);

// The channel display from the fallen overlay (fallen.hpp): its mode as the activity (255 hidden), its title,
// red for a defeat and for a knight down that nobody revives, its pieces as the hint (keys as key caps, actions
// accented) and its revive bar. The hint's storage is kept.
void channel_of(ChannelDisplay& channel, const fallen::FallenOverlay& overlay);

// The channel display's activity while the player revives another knight.
inline constexpr std::uint8_t kReviving = 3;

// A revive the player carries out, as the simulation's rules read it this tick.
struct Revive {
  std::uint32_t patient = 0;  // the knight revived
  double progress = 0.0;      // the patient's revive, 0 to 1
  bool scroll = false;        // with a scroll over a fallen knight; else holding interact over a downed one
  friend bool operator==(const Revive&, const Revive&) = default;
};

// The player's revive: the patient of the scroll he reads (his `Mortal` mark), else, while he is on his feet,
// on foot, reviving is allowed and his input of the tick holds interact, the downed teammate the co-op rule
// picks for him (`nearest_downed` within the tuning's reach) once that one's revive has begun. None without
// the player, without the records the rules read, or while he revives nobody.
std::optional<Revive> revive_of(const ov_ecs::World& sim, std::uint32_t player);

// The channel display of the player's revive of the knight named `name` ("Knight" when empty): "Reviving
// {name}", a hint (keep holding the use key; with a scroll, stay close) and the bar at the revive's progress.
void channel_of_revive(ChannelDisplay& channel, const Revive& revive, std::string_view name,
                       std::string_view use_label);

// The wheel as the HUD draws it.
Wheel wheel_record(const ov_app::controls::wheel::WheelState& wheel);

// The phone hint: shown while the game is played by touch on a window taller than wide; its clock runs while
// it shows and starts at 0 each time it appears.
void step_phone_hint(bool& shown, double& clock, bool touch, std::array<float, 2> window, double dt);

// The curtain notice of the travel caption: its text at its fade, none once the fade is out.
std::optional<CurtainNotice> curtain_of(const feed::Caption& caption);

}  // namespace ov_app::play::hud
