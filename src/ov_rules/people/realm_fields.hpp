// This file defines how the people rules read the fields of the decoded realm whose record names differ
// from the rules' own names (docs/realm.md, "People rules"). Every such reading goes through one of these
// functions, so a field whose place in the file is settled later changes here only.
//
// Choices made where the realm record leaves a field open:
// - household home building = `value_a` and slot = `value_b` (the number the indoor walking is handed);
//   plot = `value_c` (the signed number the people systems test for none); kept building = `value_d`;
//   `no_keeper` = `flag`. The file carries no work building: it reads as none (−1).
// - building kind text = `trade` (the trade or use word: "inn", "smithy", "bakehouse", "byre", ...);
//   the `kept` flag = `flag_0`.
// - person rising offset = `value_a`, outing value = `value_b`, life stage = `age`, age in years =
//   `day_order`, woman = `flag_a`.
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
inline std::int32_t work_building(const ov_realm::Household&) { return -1; }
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
inline std::uint8_t life_stage(const ov_realm::RealmPerson& p) { return p.age; }
inline std::uint8_t age_years(const ov_realm::RealmPerson& p) { return p.day_order; }
inline bool woman(const ov_realm::RealmPerson& p) { return p.flag_a; }
inline bool fiddler(const ov_realm::RealmPerson& p) { return p.fiddler; }

// ---- Interiors ----
inline std::uint8_t room_byte(const ov_realm::InteriorRoom& r) { return r.byte_a; }
inline std::uint32_t furnishing_name(const ov_realm::InteriorFixture& f) { return f.kind; }
inline std::int32_t furnishing_room(const ov_realm::InteriorFixture& f) { return f.ref_a; }
inline std::int32_t furnishing_claim(const ov_realm::InteriorFixture& f) { return f.ref_b; }

}  // namespace ov_rules::people::fields
