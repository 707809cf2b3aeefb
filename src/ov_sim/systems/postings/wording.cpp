#include "ov_sim/systems/postings/wording.hpp"

#include "ov_sim/systems/trade/sites/tables.hpp"

namespace ov_sim::systems::postings {

NoticeText notice_text(const trade::sites::TradeTables&, const Notice&) { return {}; }
std::string notice_title(const trade::sites::TradeTables&, const Notice&) { return {}; }
std::uint8_t beast_kind(const ov_realm::Realm&, const Notice&) { return kBeastDead; }
std::string place_name(const ov_realm::Realm& realm, std::uint32_t place) {
  return std::string(realm.text(realm.places.at(place).name));
}
BoardEntry board_entry(const PostingsContext&, const Notice& notice, std::uint8_t line_state,
                       std::span<const ov_rules::items::ItemStack>) {
  return BoardEntry{.id = notice.id, .line_state = line_state};
}

}  // namespace ov_sim::systems::postings
