/*
 * Publishes what the law knows as the word other systems read, and sends people whose hold has
 * ended back to their day. Publishing first compares the standing word with the records and
 * reports, and clears and refills its containers only when something differs. A place comes on
 * alert through a crime report or through a large enough debt there.
 */
#include "ov_sim/systems/law/word.hpp"

namespace ov_sim::systems::law {

namespace {

// Places where somebody owes this much are on alert.
constexpr double kAlertFrom = 1.0;

// Whether `word` holds exactly what `law` would publish, walked in key order without building anything.
bool word_holds(const Law& law, const law_word::LawWord& word) {
  // Both iterators advance in step with the records: player outside, place or town inside, which
  // is the order of the pair keys. One missing, added or changed entry therefore breaks the match
  // at once.
  auto wanted = word.wanted.begin();
  auto standing = word.standing.begin();
  std::size_t alert_count = 0;
  for (const auto& [player, record] : law.records) {
    for (const auto& [place, gold] : record.wanted) {
      if (wanted == word.wanted.end() || wanted->first != std::pair{player, place} || wanted->second != gold) {
        return false;
      }
      ++wanted;
      if (gold >= kAlertFrom && !word.alert.contains(place)) return false;
    }
    for (const auto& [town, value] : record.standing) {
      if (standing == word.standing.end() || standing->first != std::pair{player, town} || standing->second != value) {
        return false;
      }
      ++standing;
    }
  }
  // Entries left over mean the word still tells of something the records have dropped, such as a
  // debt since paid.
  if (wanted != word.wanted.end() || standing != word.standing.end()) return false;
  for (const CrimeReport& report : law.reports) {
    if (!word.alert.contains(report.place)) return false;
  }
  // Every place on alert must have a reason to be there.
  for (const std::uint32_t place : word.alert) {
    bool reason = false;
    for (const CrimeReport& report : law.reports) reason = reason || report.place == place;
    for (auto it = law.records.begin(); !reason && it != law.records.end(); ++it) {
      const auto owed = it->second.wanted.find(place);
      reason = owed != it->second.wanted.end() && owed->second >= kAlertFrom;
    }
    if (!reason) return false;
    ++alert_count;
  }
  return alert_count == word.alert.size();
}

}  // namespace

void publish_word(const Law& law, law_word::LawWord& word) {
  if (word_holds(law, word)) return;
  word.wanted.clear();
  word.standing.clear();
  word.alert.clear();
  for (const auto& [player, record] : law.records) {
    for (const auto& [place, gold] : record.wanted) {
      word.wanted[{player, place}] = gold;
      if (gold >= kAlertFrom) word.alert.insert(place);
    }
    for (const auto& [town, value] : record.standing) word.standing[{player, town}] = value;
  }
  for (const CrimeReport& report : law.reports) word.alert.insert(report.place);
}

void release_holds(Law& law, people::PeopleOrders& orders, std::int64_t tick, Touched& touched) {
  // A hold that ends exactly now is released: at tick 100 an end of 100 goes and 101 stays.
  // Erasing yields the next entry, so only kept holds are stepped over by hand.
  for (auto it = law.holds.begin(); it != law.holds.end();) {
    if (it->second > tick) {
      ++it;
      continue;
    }
    orders.list.push_back({.realm_index = it->first, .values = people::CalmDownOrder{}});
    touched.porders = true;
    it = law.holds.erase(it);
  }
}

}  // namespace ov_sim::systems::law
