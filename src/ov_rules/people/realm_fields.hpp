// This file defines how the people rules read the fields of the decoded realm whose record names differ
// from the rules' own names (docs/realm.md, "People rules"). Every such reading goes through one of these
// functions, so a field whose place in the file is settled later changes here only.
//
// Choices made where the realm record leaves a field open:
// - household home building = `value_a` and slot = `value_b` (the number the indoor walking is handed);
//   plot = `value_c` (the signed number the people systems test for none); kept building = `value_d`;
//   `no_keeper` = `flag`.
// - household work building = `value_d` as well. The file gives a household one building besides its home
//   (the law's "second building (i32, −1 = none)"), and the rules' two extra numbers, the building kept and
//   the building worked at, are both that one: a smith's household keeps the smithy and works there, a
//   baker's the bakehouse (the second keeper pass asks exactly those households for "bakehouse", "smithy" and
//   "mill"). A household whose second building is only its place of work, such as the guards of a hall, is
//   kept out of the keeper pass by its `no_keeper` bit: that is what the bit is for. The work building is a
//   building number within the home place, as the rules' lookups of key b and b × 4 in the place's spots say.
// - person talk factor (the trade talk's rumour count) = `value_b`, the outing value. The record has two
//   numbers in thousandths: `value_a` is signed hours (the rising offset), `value_b` an unsigned share in
//   0..1 that the people rules read as how readily the person goes out and the law as the keeper's temper;
//   floor(2.5 × t) + 1 over that range gives 1 to 3 rumours, between a child's 1 and an old person's 3.
// - building kind text = `trade` (the trade or use word: "inn", "smithy", "bakehouse", "byre", ...);
//   the `kept` flag = `flag_0`.
// - person rising offset = `value_a`, outing value = `value_b`, life stage = `age`, age in years =
//   `day_order`, woman = `flag_a`; grown up = life stage above 0 (the first flag is the woman's, never the
//   grown-ups': a reader that took it for adulthood made every man and boy a child, every girl a grown-up).
// - interior room byte = `byte_a`; furnishing name, room and claim = `kind`, `ref_a`, `ref_b`.
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>

namespace ov_rules::people::fields {

// ---- Households ----
inline std::int32_t home_building(const ov_realm::Household& h) { return static_cast<std::int32_t>(h.value_a); }
inline std::int32_t home_slot(const ov_realm::Household& h) { return static_cast<std::int32_t>(h.value_b); }
inline std::int32_t plot(const ov_realm::Household& h) { return h.value_c; }
inline std::int32_t kept_building(const ov_realm::Household& h) { return h.value_d; }
inline std::int32_t work_building(const ov_realm::Household& h) { return h.value_d; }
inline bool no_keeper(const ov_realm::Household& h) { return h.flag; }
// The household's home key: home building × 4 + slot, in u32 arithmetic.
inline std::uint32_t home_key(const ov_realm::Household& h) { return h.value_a * 4u + h.value_b; }

// ---- Buildings ----
inline std::uint32_t building_kind(const ov_realm::RealmBuilding& b) { return b.trade; }
// The building's form text ("townhouse", ...).
inline std::uint32_t building_form(const ov_realm::RealmBuilding& b) { return b.kind; }
inline bool kept(const ov_realm::RealmBuilding& b) { return b.flag_0; }

// ---- Persons ----
inline double rising_offset(const ov_realm::RealmPerson& p) { return p.value_a; }
inline double outing_value(const ov_realm::RealmPerson& p) { return p.value_b; }
// The talk factor the trade talk counts a person's rumours by: the outing value's number (see the file
// comment).
inline double talk_factor(const ov_realm::RealmPerson& p) { return p.value_b; }
inline std::uint8_t life_stage(const ov_realm::RealmPerson& p) { return p.age; }
inline std::uint8_t age_years(const ov_realm::RealmPerson& p) { return p.day_order; }
inline bool woman(const ov_realm::RealmPerson& p) { return p.flag_a; }
// A grown-up, man or woman: of a life stage past childhood (0).
inline bool grown_up(const ov_realm::RealmPerson& p) { return p.age != 0; }
inline bool fiddler(const ov_realm::RealmPerson& p) { return p.fiddler; }

// ---- Interiors ----
inline std::uint8_t room_byte(const ov_realm::InteriorRoom& r) { return r.byte_a; }
inline std::uint32_t furnishing_name(const ov_realm::InteriorFixture& f) { return f.kind; }
inline std::int32_t furnishing_room(const ov_realm::InteriorFixture& f) { return f.ref_a; }
inline std::int32_t furnishing_claim(const ov_realm::InteriorFixture& f) { return f.ref_b; }

}  // namespace ov_rules::people::fields
