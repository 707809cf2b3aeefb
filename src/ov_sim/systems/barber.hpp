// This file defines the barber: `Looks`, a knight's looks (the looks record of the game's rules, the 18-byte
// appearance, used as it is; the figures read it too), and `barber_system`, which changes a player's hair cut,
// hair colour and beard for coins while the player talks with an inn keeper at work, and switches whether
// others see the player's helmet, for free. Its events are `BarberResult` and `LooksChanged`.
//
// Whether a player's talk is at an inn whose keeper serves now is read from the player's trade talk
// (`trade::Trade`: a talk is at a site when it can trade at one), the trade tables (the site's kind) and
// the keeper's state in `People` (`trade::sites::trade_talk_of`). Without trade tables barber requests are
// ignored.
// The events named here are declared in records/barber_events.hpp, below the systems, where the presentation
// reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/barber_events.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_sim::systems::barber {

// A being's appearance (helmet flag and 17 choices).
using Looks = ov_rules::looks::Looks;

// The looks fields the barber changes: hair cut, hair colour, beard.
inline constexpr std::size_t kHairCut = 8;
inline constexpr std::size_t kHairColour = 9;
inline constexpr std::size_t kBeard = 10;

// Whether `talk`, a player's trade talk (null for none), is at an inn whose keeper serves now.
bool barber_site_ready(const trade::sites::TradeData& trade_data, const people::People& people,
                       const trade::Talk* talk);

// The price of changing `looks` into `wanted`: one field alone at its own price, two or three at the full
// price; none when nothing changes.
std::optional<std::uint32_t> barber_price(const Tuning& tuning, const Looks& looks, const Looks& wanted);

using BarberPlayers = ov_ecs::Query<const components::Id&, const fighting::Combat&, ov_ecs::Mut<fighting::Gear>,
                                    ov_ecs::Mut<Looks>, ov_ecs::With<components::Player>>;

// The barber system: carries out each player's `Barber` and `ShowHelmet` in ascending id order.
void barber_system(ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ids::Ids> ids, ov_ecs::Res<Tuning> tuning,
                   ov_ecs::Res<trade::sites::TradeData> trade_data, ov_ecs::Res<trade::Trade> trade,
                   ov_ecs::Res<people::People> people, ov_ecs::ResMut<events::Events> events,
                   BarberPlayers players);

}  // namespace ov_sim::systems::barber
