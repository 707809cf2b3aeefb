#include "ov_sim/view/person_label.hpp"

#include "ov_base/fatal.hpp"
#include "ov_rules/talk/words.hpp"
#include "ov_rules/trade/trades.hpp"
#include "ov_sim/systems/law/labels.hpp"

#include <string_view>

namespace ov_sim::view {

namespace person_label_parts {

namespace trades = ov_rules::trade::trades;

// What a person's shop changes in the title.
struct KeeperTitle {
  bool fence = false;       // keeps the fence: always "a porter"
  bool herb_seller = false;  // a herbalist with no stall of his own: ", herbs to sell"
};

// The keeper's part of the title; nothing for a person who keeps no shop, or whose keeper the people removed.
KeeperTitle keeper_title(const systems::trade::sites::TradeTables& tables, const std::set<std::uint32_t>& removed,
                         std::uint32_t person) {
  const systems::trade::sites::TradeSite* site = tables.keeper_site(person);
  if (site == nullptr || removed.contains(person)) return {};
  return KeeperTitle{.fence = trades::shop_kind(site->kind).fence != 0,
                     .herb_seller = site->kind == trades::kHerbalistShop && !site->building.has_value()};
}

}  // namespace person_label_parts

std::string person_label(const systems::trade::sites::TradeTables& tables, const std::set<std::uint32_t>& removed,
                         std::uint32_t person, bool through_door) {
  using namespace person_label_parts;
  const ov_realm::Realm& realm = *tables.realm;
  if (person >= realm.persons.size()) {
    ov_base::fatal("index out of bounds: the len is {} but the index is {}", realm.persons.size(), person);
  }
  const ov_realm::RealmPerson& record = realm.persons[person];
  const KeeperTitle keeper = keeper_title(tables, removed, person);

  std::string label = through_door ? "Through the door: " : "";
  // A child is of age class 0. (The person's first flag is the woman's, as the people rules read it: a label
  // that took it for the grown-ups' named every man and boy a child.)
  if (record.age == 0) {
    label += realm.text(record.name_b);
    label += ", a child";
    return label;
  }
  std::string title = ov_rules::talk::words::role_title(realm.text(record.role), realm.text(record.name_d));
  if (keeper.herb_seller) {
    if (title.empty()) title = "a herbalist";
    title += ", herbs to sell";
  }
  if (keeper.fence) title = "a porter";
  label += systems::law::first_name(realm, person);
  if (!title.empty()) {
    label += ", ";
    label += title;
  }
  return label;
}

}  // namespace ov_sim::view
