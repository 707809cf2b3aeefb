/*
 * Builds and sends the shout that brings a household's children in. The children are gathered in a
 * shared scratch vector and sorted by age, and that list then serves twice: for the nearness check
 * with the caller's turn, and for the names in the text. The finished text is stored with the
 * people state, so that the event can carry a view of it.
 */
#include "ov_sim/systems/people/household.hpp"

#include "ov_base/math.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_sim/records/heed.hpp"

#include <algorithm>
#include <array>

namespace ov_sim::systems::people {

namespace {

constexpr std::array<std::string_view, 4> kFirstCall = {"Supper!", "Home now!", "In you come!", "It's getting dark!"};
constexpr std::array<std::string_view, 3> kRepeatCall = {"Now!", "I said now!", "Home!"};

constexpr std::uint8_t kYoungestCalled = 6;  // years; younger children stay with whoever minds them
constexpr std::size_t kNamesCalled = 3;

// The child as a person about: created, not gone and not tucked away at its spot.
const Person* about(const People& people, std::uint32_t realm_index) {
  const auto slot = people.find(realm_index);
  if (!slot) return nullptr;
  const Person& p = people.persons[*slot];
  return p.gone == 0 && p.at_spot == 0 ? &p : nullptr;
}

}  // namespace

std::string_view household_phrase(std::uint32_t seed, bool repeat) {
  if (repeat) return kRepeatCall[((seed + 7u) >> 5) % kRepeatCall.size()];
  return kFirstCall[(seed >> 5) % kFirstCall.size()];
}

void call_household_home(PeopleTick& tick, People& people, Person& caller, bool repeat) {
  const ov_realm::Realm& realm = tick.realm();
  const ov_realm::RealmPerson& me = realm.persons[caller.realm_index];
  if (me.household >= realm.households.size()) return;
  std::vector<std::uint32_t>& children = people.members_scratch;
  children.clear();
  for (const std::uint32_t m : realm.households[me.household].members) {
    if (m >= realm.persons.size()) continue;
    const ov_realm::RealmPerson& child = realm.persons[m];
    if (ov_rules::people::fields::life_stage(child) != 0) continue;
    if (ov_rules::people::fields::age_years(child) < kYoungestCalled || people.removed.contains(m)) continue;
    children.push_back(m);
  }
  if (children.empty()) return;
  // Stable, so children of equal age keep their order in the member list and the text comes out
  // the same each time.
  std::stable_sort(children.begin(), children.end(), [&](std::uint32_t a, std::uint32_t b) {
    return ov_rules::people::fields::age_years(realm.persons[a]) >
           ov_rules::people::fields::age_years(realm.persons[b]);
  });
  bool all_near = true;
  const Person* first_about = nullptr;
  for (const std::uint32_t c : children) {
    const Person* child = about(people, c);
    if (child == nullptr) continue;
    if (first_about == nullptr) first_about = child;
    const double dx = child->x - caller.x;
    const double dz = child->z - caller.z;
    // A child at exactly 6 m counts as away. With no child about, the flag stays true and a repeat
    // ends silently.
    if (dx * dx + dz * dz >= 36.0) all_near = false;
  }
  if (!repeat) {
    caller.called_home_at = tick.now;
  } else if (all_near) {
    return;
  }
  if (first_about != nullptr) {
    const double dx = first_about->x - caller.x;
    const double dz = first_about->z - caller.z;
    caller.heading = dx == 0.0 && dz == 0.0 ? 0.0 : ov_base::atan2(-dx, -dz);
  }
  ++caller.revision;

  std::string& text = people.call_scratch;
  text.clear();
  // Names come from the whole list, including children who are not about.
  const std::size_t named = std::min(kNamesCalled, children.size());
  for (std::size_t i = 0; i < named; ++i) {
    text += realm.text(realm.persons[children[i]].name);
    text += "! ";
  }
  text += household_phrase(me.id, repeat);
  // The same household calls the same words day after day: each text is kept once and viewed by every call.
  auto interned = people.call_texts.find(std::string_view(text));
  // The scratch buffer is overwritten by the next call, so the view in the event must point at the
  // stored copy.
  if (interned == people.call_texts.end()) interned = people.call_texts.insert(text).first;
  if (tick.events != nullptr) {
    events::send(*tick.events, PersonCall{std::string_view(*interned), caller.realm_index, 0, kCallLoud});
  }
}

}  // namespace ov_sim::systems::people
