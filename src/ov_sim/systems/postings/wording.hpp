// This file defines the words of a notice: `notice_text` (its title and body), `beast_kind` (what is out
// there at a landmark) and `board_entry`, the line the board view and the map screen show for a notice,
// with the vague spot where its target is drawn. The texts are made each time a board is looked at; nothing
// here is stored. The line's record, `BoardEntry`, is records/postings_board.hpp.
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/records/postings_board.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ov_sim::systems::postings {

// What `beast_kind` finds at a landmark.
inline constexpr std::uint8_t kBeastDead = 0;
inline constexpr std::uint8_t kBeastWolf = 1;
inline constexpr std::uint8_t kBeastBear = 2;

struct NoticeText {
  std::string title{};
  std::string body{};
  friend bool operator==(const NoticeText&, const NoticeText&) = default;
};

// The title and body of a notice. A board place, recipient or recipient's home past the realm's lists stops
// the program.
NoticeText notice_text(const trade::sites::TradeTables& data, const Notice& notice);

// The title alone (the body is not made).
std::string notice_title(const trade::sites::TradeTables& data, const Notice& notice);

// What haunts the target of a notice: `kBeastDead`, `kBeastWolf` or `kBeastBear`, from the realm site within
// 40 m, the notice's level and a hash of its id. Also the band of a camp made for a beast posting.
std::uint8_t beast_kind(const ov_realm::Realm& realm, const Notice& notice);

// The name of realm place `place`; empty when its name is past the texts. A place past the list stops the
// program.
std::string place_name(const ov_realm::Realm& realm, std::uint32_t place);

// The board line of a notice (for a taken posting, its notice) in state `line_state`, with `bag` the player's
// carried bag places.
BoardEntry board_entry(const PostingsContext& context, const Notice& notice, std::uint8_t line_state,
                       std::span<const ov_rules::items::ItemStack> bag);

}  // namespace ov_sim::systems::postings
