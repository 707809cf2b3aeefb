// This file defines the events of buying from and selling to the travelling trader, each with its log kind and
// channel name, so that the presentation reads them without the systems that raise them. Fields are in log order.
#pragma once

#include "ov_rules/items.hpp"

#include <cstdint>
#include <string_view>

namespace ov_sim::systems::trader {

// A command reached a trader that does not trade now.
struct TraderAway {
  static constexpr std::uint8_t kKind = 0x4d;
  static constexpr std::string_view kName = "traderAway";
  std::uint32_t player = 0;
  friend bool operator==(const TraderAway&, const TraderAway&) = default;
};

// A player's coins fell short of a price.
struct TooPoorToBuy {
  static constexpr std::uint8_t kKind = 0x4c;
  static constexpr std::string_view kName = "tooPoorToBuy";
  std::uint32_t player = 0;
  std::uint32_t price = 0;
  ov_rules::items::ItemKind kind = 0;
  friend bool operator==(const TooPoorToBuy&, const TooPoorToBuy&) = default;
};

// A player bought one item.
struct BoughtFromTrader {
  static constexpr std::uint8_t kKind = 0x4a;
  static constexpr std::string_view kName = "boughtFromTrader";
  std::uint32_t player = 0;
  std::uint32_t price = 0;
  ov_rules::items::ItemKind kind = 0;
  friend bool operator==(const BoughtFromTrader&, const BoughtFromTrader&) = default;
};

// A player sold `count` items for `coins` in all.
struct SoldToTrader {
  static constexpr std::uint8_t kKind = 0x4b;
  static constexpr std::string_view kName = "soldToTrader";
  std::uint32_t player = 0;
  std::uint32_t count = 0;
  std::uint32_t coins = 0;
  ov_rules::items::ItemKind kind = 0;
  friend bool operator==(const SoldToTrader&, const SoldToTrader&) = default;
};

}  // namespace ov_sim::systems::trader
