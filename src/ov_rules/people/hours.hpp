// This file defines the hours a person keeps on a day and a household's waking span. Each person's day
// has a small random stream that depends only on the person's id and the day number: its first draw gives
// the rising hour, its second the bedtime (the day-plan builder goes on from the third). `hours_of` turns
// the hours of a household's members into the household's span: the earliest rising and the latest
// bedtime among the members who count.
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_rules/people/children.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/schedule.hpp"
#include "ov_rules/people/travel.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>

namespace ov_rules::people::hours {

// The starting state of a person's day stream: id XOR (day × 0x9E3779B1 + 0x9E3779B1), wrapping.
std::uint32_t day_stream(std::uint32_t id, std::uint32_t day);

// The hour the person gets up on `day`: max(offset + jitter(5.5, 0.25), 4.4), the stream's first draw.
double rising_hour(const ov_realm::RealmPerson& person, std::uint32_t day);

// The hour the person goes to bed on `day`: min(late + base + jitter(0, 0.4), 23.6), the stream's second
// draw; base 20.2 for a child, 21.2 for the old, 22.2 else; 0.6 later with `late` (an evening seat).
double bedtime(const ov_realm::RealmPerson& person, std::uint32_t day, bool late);

// Builds the day plan of a member whose hours come from the plan (fiddlers and the day's travellers):
// the day-plan builder with the work hours added. It must return at least one stay.
using MemberPlan = std::function<schedule::DayPlan(std::uint32_t person)>;

// The waking span (rising, bedtime) of household `household` on the day of `people`; nothing when no
// member counts. `travellers` are the persons who travel that day (any order); `member_plan` builds the
// plans of fiddlers and travellers.
std::optional<std::pair<double, double>> hours_of(const realm::PeopleRealm& view,
                                                  std::span<const std::uint32_t> travellers,
                                                  const children::PlacePeople& people, std::uint32_t household,
                                                  const MemberPlan& member_plan);

// The waking span of household `household` on the day of `people`, with the travellers of `trips` and
// the members' plans from the day-plan builder with their shop work hours added.
std::optional<std::pair<double, double>> hours_of(const realm::PeopleRealm& view, const travel::TravelDay& trips,
                                                  const children::PlacePeople& people, std::uint32_t household);

}  // namespace ov_rules::people::hours
