// This file defines the event of two partners tending each other, each with its log kind and channel name, so that
// the presentation reads them without the systems that raise them. Fields are in log order.
#pragma once

#include <cstdint>
#include <string_view>

namespace ov_sim::systems::items {

// Two players tended each other: what each healed, where, and who.
struct PartnersTended {
  static constexpr std::uint8_t kKind = 0x2a;
  static constexpr std::string_view kName = "partnersTended";
  double healed = 0.0;          // the actor's health gained
  double partner_healed = 0.0;  // the partner's
  double x = 0.0;               // midpoint of the two
  double y = 0.0;               // the higher of the two
  double z = 0.0;
  std::uint32_t player = 0;
  std::uint32_t partner = 0;
  friend bool operator==(const PartnersTended&, const PartnersTended&) = default;
};

}  // namespace ov_sim::systems::items
