/*
 * Sorts people into fight roles and arms by the exact words of their role, standing and craft.
 * Both public wrappers first copy a realm person into a RolePerson and then apply the word rules
 * with the realm's strings. The choices come from ids and indexes, not from chance, so the same
 * person gets the same answer each time.
 */
#include "ov_rules/people/roles.hpp"

namespace ov_rules::people {

// A number past the table reads as an empty word, which matches none of the words tested here.
std::string_view text_at(TextTable texts, std::uint32_t index) {
  if (index >= texts.size()) return {};
  return texts[index];
}

bool is_watch(TextTable texts, std::uint32_t role) {
  const std::string_view word = text_at(texts, role);
  return word == "guard" || word == "watchman";
}

FightRole fight_role(TextTable texts, const RolePerson& person) {
  const std::string_view role = text_at(texts, person.role);
  // The watch comes before the life stage, so a guard of stage 0 or 3 still counts as Watch.
  if (role == "guard" || role == "watchman") return FightRole::Watch;
  if (person.life_stage == 0 || person.life_stage == 3) return FightRole::Flees;
  if (role == "quarryman" || role == "smith" || role == "miner") return FightRole::Fights;
  const std::string_view standing = text_at(texts, person.standing);
  if (person.woman != 0) {
    // A quarter of the women who head a household: bits 4 and 5 of the id both clear.
    if (standing == "head") return (person.id & 0x30u) == 0 ? FightRole::Fights : FightRole::Flees;
    return FightRole::Flees;
  }
  if (standing == "head" || standing == "kin") {
    // A third flee, in blocks of 16 ids: 0 to 15 flee, 16 to 47 fight.
    return (person.id >> 4) % 3 == 0 ? FightRole::Flees : FightRole::Fights;
  }
  return FightRole::Flees;
}

Arms arms_of(TextTable texts, std::uint32_t person_index, const RolePerson& person) {
  const std::string_view role = text_at(texts, person.role);
  if (role == "guard") return {1, true};
  if (role == "watchman") {
    // 64-bit so that the sum of two u32 indices cannot wrap.
    switch ((std::uint64_t{person_index} + person.home_place) % 3) {
      case 0:
        return {0, false};
      case 1:
        return {1, true};
      default:
        return {2, true};
    }
  }
  if (person.life_stage == 0) return {6, false};
  if (role == "smith" || role == "quarryman") return {3, false};
  if (role == "farmer" || role == "cottar") return {person.woman != 0 ? std::uint8_t{5} : std::uint8_t{4}, false};
  if (role == "goodwife") return {5, false};
  if (role == "craftsman") {
    const std::string_view craft = text_at(texts, person.craft);
    for (std::string_view wood : {"cooper", "carpenter", "joiner", "turner"}) {
      // A part of the craft text is enough, so "ship carpenter" matches.
      if (craft.find(wood) != std::string_view::npos) return {3, false};
    }
  }
  return {6, false};
}

// The craft word is read from name_d and the standing from kin.
RolePerson role_person(const ov_realm::RealmPerson& person) {
  return {.id = person.id,
          .home_place = person.place,
          .role = person.role,
          .craft = person.name_d,
          .standing = person.kin,
          .life_stage = person.age,
          .woman = static_cast<std::uint8_t>(person.flag_a ? 1 : 0)};
}

std::uint8_t work_class(const ov_realm::Realm& realm, const ov_realm::RealmPerson& person) {
  return static_cast<std::uint8_t>(fight_role(realm.strings, role_person(person)));
}

Arms role_class(const ov_realm::Realm& realm, std::uint32_t person_index, const ov_realm::RealmPerson& person) {
  return arms_of(realm.strings, person_index, role_person(person));
}

}  // namespace ov_rules::people
