// This file defines how a person of the realm behaves when a fight breaks out, read from the person's
// role, craft and standing words: whether the person is of the watch, whether they stand and fight or
// flee, and which arms they take. The rules keep no state.
//
// The words are read through the realm's text table by index; an index past the table reads as the empty
// word. The person fields come from the realm's person record; `RolePerson` carries the ones read here, so
// that `fight_role` and `arms_of` can be tried on a bare text table. `work_class` and `role_class` are the
// same rules read straight from a realm person record: callers holding a realm use those.
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ov_rules::people {

// The realm's text table as these rules read it.
using TextTable = std::span<const std::string>;

// The word at `index`, or the empty word past the end of the table.
std::string_view text_at(TextTable texts, std::uint32_t index);

// The fields of a realm person record that the fight rules read.
struct RolePerson {
  std::uint32_t id = 0;          // the person's stable id
  std::uint32_t home_place = 0;  // home place index
  std::uint32_t role = 0;        // text index of the role word ("farmer", "smith", "guard", ...)
  std::uint32_t craft = 0;       // text index of the craft word ("carpenter", "cooper", ...)
  std::uint32_t standing = 0;    // text index of the household-standing word ("head", "kin", ...)
  std::uint8_t life_stage = 1;   // 0 child, 1 and 2 adult, 3 old
  std::uint8_t woman = 0;        // set for women
};

// How a person answers a fight.
enum class FightRole : std::uint8_t {
  Watch = 0,   // of the watch
  Fights = 1,  // stands and fights
  Flees = 2,
};

// What a fighter of the people carries: a code (0..6) that the fighting systems and the figure
// presenters turn into a weapon or tool, and whether it counts as armed.
struct Arms {
  std::uint8_t code = 6;
  bool armed = false;
  friend bool operator==(const Arms&, const Arms&) = default;
};

// True when the role word is "guard" or "watchman".
bool is_watch(TextTable texts, std::uint32_t role);

// The fight role of a person: the watch, the strong trades and some heads of households stand; children,
// the old and everyone else flee.
FightRole fight_role(TextTable texts, const RolePerson& person);

// The arms a person takes up; `person_index` (with the home place) spreads watchmen over three arms.
Arms arms_of(TextTable texts, std::uint32_t person_index, const RolePerson& person);

// The fields of a realm person record that the fight rules read. The realm file has no craft field of its
// own: the first unnamed word (`name_d`) is read as the craft (docs/realm.md).
RolePerson role_person(const ov_realm::RealmPerson& person);

// A realm person's resolve in a fight, its work class: 0 the watch, 1 stands and fights, 2 flees (the
// numbers of `FightRole`).
std::uint8_t work_class(const ov_realm::Realm& realm, const ov_realm::RealmPerson& person);

// The arms realm person `person_index` takes up: its weapon class (0 to 6) and, in `armed`, its shield.
Arms role_class(const ov_realm::Realm& realm, std::uint32_t person_index, const ov_realm::RealmPerson& person);

}  // namespace ov_rules::people
