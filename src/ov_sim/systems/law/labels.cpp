/*
 * Turns realm numbers into text for display. key_label splits a door code into place and building,
 * reads a household number from the key's text, picks a household of that place and names its
 * first member through first_name. Without a household that has members it falls back to a label
 * with the place alone.
 */
#include "ov_sim/systems/law/labels.hpp"

#include "ov_base/fatal.hpp"
#include "ov_rules/people/realm_fields.hpp"

#include <charconv>
#include <optional>

namespace ov_sim::systems::law {

// The realm's household numbers as the people systems read them.
namespace fields = ov_rules::people::fields;

namespace {

// The household number after the first ":" of a key's text, up to the next ":"; 0 when it is not a u32.
std::uint32_t household_number(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return 0;
  std::string_view field = text.substr(colon + 1);
  field = field.substr(0, field.find(':'));
  // std::from_chars accepts no plus sign, so one is skipped here: "household:+12:3" gives 12.
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  if (field.empty()) return 0;
  std::uint32_t n = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), n);
  // The whole field must be digits that fit: "12a" and "4294967296" both give 0.
  if (error != std::errc{} || end != field.data() + field.size()) return 0;
  return n;
}

std::string_view place_name_of(const ov_realm::Realm& realm, std::uint32_t place) {
  return place < realm.places.size() ? realm.text(realm.places[place].name) : std::string_view();
}

}  // namespace

std::string first_name(const ov_realm::Realm& realm, std::uint32_t person) {
  if (person >= realm.persons.size()) ov_base::fatal("person {} past the realm's persons", person);
  const std::string_view name = realm.text(realm.persons[person].name);
  return std::string(name.substr(0, name.find(" of ")));
}

std::string key_label(const ov_realm::Realm& realm, std::uint32_t code, std::string_view text) {
  // Code 6149 is 3 × 2048 + 5, so place 3 and building 5.
  const std::uint32_t place = code >> 11;
  const std::uint32_t building = code & 0x7FFu;
  const std::string_view where = place_name_of(realm, place);
  std::optional<std::uint32_t> chosen;
  if (text.size() > 8 && text.starts_with("household") && place < realm.places_households.size()) {
    const std::uint32_t n = household_number(text);
    // A household whose home is the building and whose number is the key's wins at once; failing
    // that, the first one that has its home there or keeps the building stays chosen.
    for (const std::uint32_t h : realm.places_households[place]) {
      const ov_realm::Household& household = realm.households[h];
      const bool home = household.value_a == building;
      if (!home && fields::kept_building(household) != static_cast<std::int32_t>(building)) continue;
      if (home && household.value_b == n) {
        chosen = h;
        break;
      }
      if (!chosen) chosen = h;
    }
  }
  if (chosen && !realm.households[*chosen].members.empty()) {
    return "the key to " + first_name(realm, realm.households[*chosen].members.front()) + "'s door, " +
           std::string(where);
  }
  return "a key (" + std::string(where) + ")";
}

}  // namespace ov_sim::systems::law
