// This file defines the operations that edit a person's `DayPlan` as a timeline: ordering it, closing it
// into one unbroken day from 4.0 to 28.0 (`fill_day`), cutting a fixed window into it (`cut_in`, with the
// shop work hours, the evening household duty and the Sunday church stay), appending single stays while a
// plan is built (`push_until`, `push_stay`, `push_tour`, `push_slot_stay`), and the waking bounds of a
// household (`household_day`). They belong to the schedule module with the plan records of
// "ov_rules/people/schedule.hpp"; all are pure functions of their inputs.
#pragma once

#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/schedule.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ov_rules::people::schedule {

// Stays that touch the edges of the day: starting at or before 4.05 or ending at or after 27.95.
inline constexpr double kDayStartEdge = 4.05;
inline constexpr double kDayEndEdge = 27.95;

// A stay at `place` over [start, end] with `activity` and every other field at its default (no second
// place, no journey, no shared lists, flags and mode 0, spot 255).
PlanEntry make_stay(const PlanLocation& place, double start, double end, ActivityCode activity);

// Orders stays by start hour, ascending and stable; hours compare by the total order of f64.
void sort_by_start(std::vector<PlanEntry>& entries);

// Closes a list of stays into a plan covering 4.0 to 28.0: sorted, overlaps cut from the later stay, gaps
// given to the earlier stay, stays of 0.05 h or less dropped, the morning and night filled at `home`.
DayPlan fill_day(std::vector<PlanEntry> entries, const PlanLocation& home);

// Cuts the window [a, b] into `plan`: stays overlapping it are cut back to their parts outside it, and
// `stay` (given the hours a to b) is added; the result is sorted by start.
DayPlan cut_in(DayPlan plan, double a, double b, PlanEntry stay);

// Adds person `person`'s work stays at the shop bench of `shop_hands` (a morning and an afternoon window,
// each at least 0.5 h); unchanged without a shop or on a plan with a journey or a way.
DayPlan add_work_hours(const std::map<std::uint32_t, realm::ShopWork>& shop_hands, std::uint32_t person, DayPlan plan);

// The hour of household `household`'s evening duty on day `day`, from 17.75 to 18.3: one draw from the
// household's own duty stream, so the duty and the children's closing stays agree.
double household_duty_hour(std::uint32_t household, std::uint32_t day);

// Adds the evening duty stay at `home` for the one member of household `household` who does it (person
// `person`), on a day when the household has a child of six or more.
DayPlan add_household_duty(const realm::PeopleRealm& view, std::uint32_t household, std::uint32_t person,
                           std::uint32_t day, DayPlan plan, const PlanLocation& home);

// Cuts the church stay (9.65 to 11.0, praying) at `pew` into `plan`.
DayPlan add_church_hours(DayPlan plan, const PlanLocation& pew);

// The end of the last stay of a list under construction, 4.0 for an empty list.
double last_end(std::span<const PlanEntry> entries);

// Appends a stay at `a` from the last end to `x` with activity `activity`, flag 1, mode 3 when `a` and
// `b` are the same location; nothing when `x` is not after the last end or `a` is no place.
void push_until(const std::optional<PlanLocation>& a, const std::optional<PlanLocation>& b,
                std::vector<PlanEntry>& entries, double x, ActivityCode activity);

// Appends a stay at `place` over [start, end] with `activity` and `mode`; the new stay, or null when
// nothing was appended (start not before end, or no place). The pointer lasts until the list changes.
PlanEntry* push_stay(std::vector<PlanEntry>& entries, double start, double end,
                     const std::optional<PlanLocation>& place, ActivityCode activity, std::uint8_t mode);

// The list form of the tour push: a guard stay at the first of `places` over [start, end].
void push_tour(std::span<const std::optional<PlanLocation>> places, std::vector<PlanEntry>& entries, double start,
               double end);
// The tour form: a stay at `place` walking the shared `tour` (mode 4, activity Stay) over [start, end].
void push_tour(const std::optional<PlanLocation>& place, std::shared_ptr<const std::vector<PlanLocation>> tour,
               std::vector<PlanEntry>& entries, double start, double end);

// A patrol slot: a place, or a round to walk (the tour's first place is where it starts).
struct PatrolSlot {
  std::optional<PlanLocation> place;
  std::shared_ptr<const std::vector<PlanLocation>> tour;  // null for none; never empty
};

// Appends a stay at slot `n` of `slots` over [start, end]: on a slot with a tour, a stay walking it (mode
// 4, Stay); on a slot with a place, a guard stay there with mode `mode`; without a table or on an empty
// slot, a guard stay at `fallback`. Nothing when start is not before end or the chosen place is no place.
void push_slot_stay(const std::vector<PatrolSlot>* slots, const std::optional<PlanLocation>& fallback,
                    std::uint8_t mode, std::vector<PlanEntry>& entries, double start, double end, std::uint32_t n);

// True when two locations are equal field by field (heading, building, flag, point, kind, word, look-at,
// height); numbers compare as f64, so a NaN never equals anything.
bool same_location(const PlanLocation& a, const PlanLocation& b);

// The waking bounds (earliest rising, latest bed hour) of household `household`; (6.0, 22.5) for a
// household without members.
std::pair<double, double> household_day(const realm::PeopleRealm& view, std::uint32_t household);

}  // namespace ov_rules::people::schedule
