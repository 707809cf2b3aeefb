/*
 * Turns the coarse stays of a person's day plan into stays at exact indoor spots. `plan_indoor`
 * first asks `household_slots` for the person's bed, seat, cooking, fire and chore spots at home,
 * then walks the stays in order and cuts each into pieces: sleep, meals and idle fills at home, or
 * a spot that fits the trade at work. Pieces replace their stay without leaving gaps, and a stay
 * that yields none is kept as it was. One random stream per person and day runs through all these
 * steps, so adding, dropping or reordering a draw changes the later choices of that day.
 */
#include "ov_rules/people/indoor.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_rules/people/day_schedule.hpp"
#include "ov_rules/people/index.hpp"
#include "ov_rules/people/realm_fields.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>

namespace ov_rules::people::indoor {

namespace {

using realm::IndoorSpot;
using schedule::DayPlan;
using schedule::PlanEntry;



// Compares spots by content, not address, so that `household_slots` can also leave out copies of
// the chosen cooking spot from its fire list.
bool same_spot(const IndoorSpot& a, const IndoorSpot& b) {
  return a.approach == b.approach && a.pos == b.pos && a.local == b.local && a.heading == b.heading &&
         a.approach_y == b.approach_y && a.extra == b.extra && a.group == b.group && a.room == b.room &&
         a.prop == b.prop && a.action == b.action && a.room_byte == b.room_byte && a.flag == b.flag;
}

// A stable sort that is an insertion sort for short lists, as the orderings of a dwelling's spots are.
template <class T, class Less>
void stable_order(std::vector<T>& items, Less less) {
  if (items.size() > 20) {
    std::stable_sort(items.begin(), items.end(), less);
    return;
  }
  // Each item moves left past the items it is strictly less than and stops at an equal one, which
  // keeps equal items in their old order. The position is found first and the item then rotated
  // into it.
  for (std::size_t i = 1; i < items.size(); ++i) {
    std::size_t j = i;
    while (j > 0 && less(items[i], items[j - 1])) --j;
    if (j != i) {
      std::rotate(items.begin() + static_cast<std::ptrdiff_t>(j), items.begin() + static_cast<std::ptrdiff_t>(i),
                  items.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
  }
}

// The spots of building `building` of the place: empty without an interior; a number past the place's
// buildings stops the program.
std::span<const IndoorSpot> spots_of(const realm::PlaceSpots& spots, std::int64_t building) {
  // A negative number means no building and gives an empty list, while a number past the end stops
  // the program. The returned span points into `spots`, so it must not outlive it.
  if (building < 0) return {};
  const auto& entry = at(spots.building_spots, static_cast<std::uint64_t>(building));
  if (!entry) return {};
  return *entry;
}

// The text of building `number` of place `place` read by `field`; empty past the place's buildings.
template <class Field>
std::string_view building_text(const realm::PeopleRealm& view, std::uint32_t place, std::int64_t number, Field field) {
  const ov_realm::Realm& r = view.realm();
  const ov_realm::RealmPlace& p = at(r.places, place);
  // Building numbers count from 0 within the place; adding the place's first building gives the
  // index in the realm's list. With first building 40, number 2 reads entry 42.
  if (number < 0 || static_cast<std::uint64_t>(number) >= p.building_count) return {};
  return view.text(field(at(r.buildings, std::uint64_t{p.first_building} + static_cast<std::uint64_t>(number))));
}

struct Call {
  const realm::PeopleRealm& view;
  const realm::PlaceSpots& spots;
  const schedule::PersonRef& person;
  bool group_is(const IndoorSpot& s, std::string_view word) const { return view.text(s.group) == word; }
};

void push_piece(std::vector<Piece>& pieces, const PlanLocation& place, double a, double b, ActivityCode activity,
                std::uint8_t flag = 0) {
  // Mode and second place keep their defaults here; callers that need them set them on the last
  // piece right after the push.
  Piece p;
  p.place = place;
  p.start = a;
  p.end = b;
  p.flag = flag;
  p.activity = activity;
  pieces.push_back(std::move(p));
}

struct Meals {
  double lunch = 0.0;
  double supper = 0.0;
};

// The seed holds the household and the day but no person, so the members of a household eat at the
// same hours, and these draws leave the person's own stream untouched. Lunch starts from 12.15 to
// 12.55 and supper from 18.35 to 18.95; a draw of 0.5 gives 12.35 and 18.65.
Meals meals_of(std::uint32_t household, std::uint32_t day) {
  std::uint32_t state = (household * 0x2545F491u + 0x9A01823Bu) ^ (day * 0x9E3779B1u + 0xDAA66D13u);
  const double u1 = ov_base::mulberry32_draw(state);
  const double u2 = ov_base::mulberry32_draw(state);
  return {12.15 + 0.4 * u1, 18.35 + 0.6 * u2};
}

constexpr double kLunchLength = 0.55;
constexpr double kSupperLength = 0.7;

// The home day over [s, e]: meals with cooking before them, and idle fills around them.
void home_day(const HouseholdSlots& slots, const Meals& meals, bool cook, bool child, bool old, double s, double e,
              std::vector<Piece>& pieces, std::uint32_t& stream) {
  // A meal counts when it overlaps the stay at all. With lunch at 12.3, a stay from 12.5 still
  // catches its end, as 12.85 lies after 12.5.
  const bool lunch_in = meals.lunch < e && meals.lunch + kLunchLength > s;
  const bool supper_in = meals.supper < e && meals.supper + kSupperLength > s;
  if (!lunch_in && !supper_in) {
    fill_at_home(slots, cook, child, old, pieces, s, e, stream);
    return;
  }
  // The first meal in the stay: lunch when it is in, else supper. A second meal can follow only
  // when both are in.
  const double h = lunch_in ? meals.lunch : meals.supper;
  const double h_end = h + (lunch_in ? kLunchLength : kSupperLength);
  const double b0 = ov_base::max_num(s, h);
  const double c = ov_base::max_num(h - 0.7, s);
  // Cooking takes up to 0.7 hours before the meal and must begin before it. For a cook at home
  // from 9 to 17 with lunch at 12.3: fill to 11.6, cook to 12.3, eat to 12.85, fill to 17. In a
  // stay from 12.5 no time is left to cook, so the other branch runs with an empty fill.
  if (cook && slots.cook && c < h) {
    fill_at_home(slots, cook, child, old, pieces, s, c, stream);
    const double cook_end = ov_base::min_num(h, e);
    push_piece(pieces, *slots.cook, c, cook_end, ActivityCode::Cook);
  } else {
    fill_at_home(slots, cook, child, old, pieces, s, b0, stream);
  }
  // Without a seat no meal is pushed and the time stays open; `plan_indoor` later gives it to the
  // piece before.
  if (slots.seat && b0 < ov_base::min_num(h_end, e)) {
    push_piece(pieces, *slots.seat, b0, ov_base::min_num(h_end, e), ActivityCode::Eat, 1);
  }
  // From here `t` is the hour up to which the stay is dealt with.
  double t = ov_base::max_num(ov_base::min_num(h_end, e), b0);
  if (lunch_in && supper_in) {
    const double sh = meals.supper;
    const double sh_end = sh + kSupperLength;
    // Bounded by `t`, so cooking for supper cannot reach back into lunch.
    const double c2 = ov_base::max_num(sh - 0.7, t);
    if (cook && slots.cook && c2 < sh) {
      fill_at_home(slots, cook, child, old, pieces, t, c2, stream);
      push_piece(pieces, *slots.cook, c2, ov_base::min_num(sh, e), ActivityCode::Cook);
    } else {
      fill_at_home(slots, cook, child, old, pieces, t, ov_base::max_num(t, sh), stream);
    }
    const double eat = ov_base::max_num(t, sh);
    if (slots.seat && eat < ov_base::min_num(sh_end, e)) {
      push_piece(pieces, *slots.seat, eat, ov_base::min_num(sh_end, e), ActivityCode::Eat, 1);
    }
    t = ov_base::max_num(ov_base::min_num(sh_end, e), eat);
  }
  fill_at_home(slots, cook, child, old, pieces, t, e, stream);
}

// The first spot of `list` with action `action`, in use, whose group word is `word`.
const IndoorSpot* first_spot(const Call& call, std::span<const IndoorSpot> list, std::uint8_t action,
                             std::string_view word) {
  // The list order decides between several matches. The pointer leads into the list, and null
  // means that no spot fits.
  for (const IndoorSpot& s : list) {
    if (s.action == action && s.flag != 0 && call.group_is(s, word)) return &s;
  }
  return nullptr;
}

}  // namespace

// Gives the person their places in the home building, mostly by their position in the household,
// so members spread over beds and seats without knowing of each other. Returns nothing when there
// is no home building with indoor spots, or when the person gets no bed, no seat and no cooking
// spot. The stream is used only to pick a chore.
std::optional<HouseholdSlots> household_slots(const realm::PeopleRealm& view, const realm::PlaceSpots& spots,
                                              const schedule::PersonRef& person, std::uint32_t& stream) {
  const Call call{view, spots, person};
  const ov_realm::Household& h = view.household(person.person.household);
  const std::int32_t w = fields::home_building(h);
  if (w < 0 || static_cast<std::size_t>(w) >= spots.building_spots.size()) return std::nullopt;
  const auto& entry = spots.building_spots[static_cast<std::size_t>(w)];
  if (!entry || entry->empty()) return std::nullopt;
  const std::vector<IndoorSpot>& list = *entry;
  const std::int32_t slot = fields::home_slot(h);
  const bool dwelling_is_inn = building_text(view, spots.place, w, [](const ov_realm::RealmBuilding& b) {
                                 return fields::building_kind(b);
                               }) == "inn";
  const auto belongs = [&](const IndoorSpot& s) { return s.extra[0] == slot; };
  // Besides the household's own spots, those with no owner (a negative first extra) and room byte
  // 0 are open to it. In an inn they are not, so a household there keeps to its own.
  const auto open = [&](const IndoorSpot& s) {
    return belongs(s) || (s.extra[0] < 0 && s.room_byte == 0 && !dwelling_is_inn);
  };

  // Position of the person among the members; it stays 0 if the person is not in the list.
  std::size_t p = 0;
  for (std::size_t i = 0; i < h.members.size(); ++i) {
    if (h.members[i] == person.index) {
      p = i;
      break;
    }
  }

  std::vector<const IndoorSpot*> beds;
  std::vector<const IndoorSpot*> floors;
  std::vector<const IndoorSpot*> tables;
  std::vector<const IndoorSpot*> cooks;
  std::vector<const IndoorSpot*> chores;
  struct Seat {
    const IndoorSpot* spot;
    double d2;
  };
  std::vector<Seat> seats;
  for (const IndoorSpot& s : list) {
    const bool in_use = s.flag != 0;
    switch (s.action) {
      case realm::kActSleep:
        if (belongs(s) && in_use) beds.push_back(&s);
        break;
      case realm::kActSit:
        if (in_use && open(s) && !call.group_is(s, "pray")) seats.push_back({&s, 0.0});
        break;
      case realm::kActTable:
        // Tables count whether in use or not, since they serve only to measure how near a seat is.
        if (belongs(s) || s.extra[0] < 0) tables.push_back(&s);
        break;
      case realm::kActCook:
        if (in_use && open(s)) cooks.push_back(&s);
        break;
      case realm::kActWork:
        if (in_use && open(s)) {
          const std::string_view g = view.text(s.group);
          if (g == "spin" || g == "mend" || g == "weave" || g == "churn") chores.push_back(&s);
        }
        break;
      case realm::kActFloor:
        if (belongs(s) && in_use) floors.push_back(&s);
        break;
      default:
        break;
    }
  }
  // Orders beds by their second extra, with negative numbers taken as 0 and ties left in list
  // order. Member 0 then gets the first bed, member 1 the second.
  stable_order(beds, [](const IndoorSpot* a, const IndoorSpot* b) {
    return std::max(a->extra[1], 0) < std::max(b->extra[1], 0);
  });
  // Squared distance to the nearest table, so that the first members get seats at the table.
  // Without tables it is infinite for every seat.
  for (Seat& seat : seats) {
    double best = std::numeric_limits<double>::infinity();
    for (const IndoorSpot* t : tables) {
      const double dx = seat.spot->local.x - t->local.x;
      const double dz = seat.spot->local.z - t->local.z;
      best = ov_base::min_num(best, dx * dx + dz * dz);
    }
    seat.d2 = best;
  }
  stable_order(seats, [](const Seat& a, const Seat& b) {
    // The plain equality is needed for two infinite distances: their difference is not a number
    // and would fail the tolerance test. Seats equally near are then ordered by x and z.
    const bool same = a.d2 == b.d2 || std::abs(a.d2 - b.d2) < 1e-6;
    if (!same) return ov_base::total_cmp(a.d2, b.d2) < 0;
    if (const auto c = ov_base::total_cmp(a.spot->pos.x, b.spot->pos.x); c != 0) return c < 0;
    return ov_base::total_cmp(a.spot->pos.z, b.spot->pos.z) < 0;
  });

  HouseholdSlots out;
  const IndoorSpot* bed = p < beds.size() ? beds[p] : nullptr;
  const IndoorSpot* seat = p < seats.size() ? seats[p].spot : nullptr;
  const IndoorSpot* cook = nullptr;
  // Prefers a spot of the group "cook"; failing that, the line after the loop takes the first
  // cooking spot.
  for (const IndoorSpot* c : cooks) {
    if (call.group_is(*c, "cook")) {
      cook = c;
      break;
    }
  }
  if (cook == nullptr && !cooks.empty()) cook = cooks.front();

  // Places to warm oneself: first the other cooking spots, then the seats left over once each
  // member has one, and last the chosen cooking spot. The person by the fire thus keeps clear of
  // the cook while other places exist; if it is the sole entry, everyone shares it.
  std::vector<const IndoorSpot*> fire_list;
  for (const IndoorSpot* c : cooks) {
    if (cook == nullptr || !same_spot(*c, *cook)) fire_list.push_back(c);
  }
  const std::size_t skip = std::min(seats.size(), h.members.size());
  for (std::size_t i = skip; i < seats.size(); ++i) fire_list.push_back(seats[i].spot);
  if (cook != nullptr) fire_list.push_back(cook);

  if (!chores.empty()) {
    // Draws from the stream only when there is a chore spot, so a home without one leaves the
    // stream as it was.
    const IndoorSpot* chore = chores[ov_base::mulberry32_index(stream, chores.size())];
    out.chore = realm::indoor_location(*chore, w, realm::SpotKind::Work);
    const std::string_view g = view.text(chore->group);
    out.chore_code = g == "spin"    ? ActivityCode::Spin
                     : g == "weave" ? ActivityCode::Weave
                     : g == "churn" ? ActivityCode::Cook
                                    : ActivityCode::Mend;
  }

  // Sleeping falls back from an own bed to a floor spot, then to a cooking spot or seat. No bed
  // means that p is at least the number of beds, so the subtraction cannot wrap. With 2 beds and 3
  // floor spots, member 4 gets floor (4 - 2) % 3 = 2.
  if (bed != nullptr) {
    out.sleeping = realm::indoor_location(*bed, w, realm::SpotKind::Bed);
  } else if (!floors.empty()) {
    out.sleeping = realm::indoor_location(*floors[(p - beds.size()) % floors.size()], w, realm::SpotKind::Hearth);
  } else if (!cooks.empty() || !seats.empty()) {
    const std::size_t n = cooks.size() + seats.size();
    // Counts through cooking spots first, then seats: with 1 cooking spot, 3 seats and no beds,
    // member 2 gets i = 2, the second seat.
    const std::size_t i = (p + beds.size()) % n;
    out.sleeping = realm::indoor_location(i < cooks.size() ? *cooks[i] : *seats[i - cooks.size()].spot, w,
                                          realm::SpotKind::Hearth);
  }
  // Floor or chore spots alone do not make a usable home, so a sleeping place found above is
  // dropped here too.
  if (bed == nullptr && seat == nullptr && cook == nullptr) return std::nullopt;
  if (seat != nullptr) out.seat = realm::indoor_location(*seat, w, realm::SpotKind::Seat);
  if (cook != nullptr) out.cook = realm::indoor_location(*cook, w, realm::SpotKind::Hearth);
  if (!fire_list.empty())
    out.fire = realm::indoor_location(*fire_list[p % fire_list.size()], w, realm::SpotKind::Hearth);
  return out;
}

// Fills one span with at most a single piece, chosen by who the person is and which places exist.
// A span that is empty or reversed adds nothing and draws nothing, so callers may pass one freely.
void fill_at_home(const HouseholdSlots& slots, bool cook, bool child, bool old, std::vector<Piece>& pieces, double a,
                  double b, std::uint32_t& stream) {
  if (!(a < b)) return;
  // A cook does the chore three times out of four; otherwise the choice goes on below as for
  // anyone else, with a fresh draw.
  if (slots.chore && cook) {
    if (ov_base::mulberry32_draw(stream) < 0.75) {
      push_piece(pieces, *slots.chore, a, b, slots.chore_code);
      return;
    }
  }
  // A child without a fire place falls through to the seat rule below.
  if (child && slots.fire) {
    push_piece(pieces, *slots.fire, a, b, ActivityCode::Warm);
    return;
  }
  if (!child && old && slots.fire) {
    // Without a seat the draw is skipped and the old person warms at the fire.
    if (slots.seat && ov_base::mulberry32_draw(stream) < 0.5) {
      push_piece(pieces, *slots.seat, a, b, ActivityCode::Sit, 1);
    } else {
      push_piece(pieces, *slots.fire, a, b, ActivityCode::Warm);
    }
    return;
  }
  if (slots.seat) {
    if (ov_base::mulberry32_draw(stream) < 0.7) {
      push_piece(pieces, *slots.seat, a, b, ActivityCode::Sit, 1);
    } else if (slots.fire) {
      push_piece(pieces, *slots.fire, a, b, ActivityCode::Warm);
    } else {
      // With no fire to turn to, the person keeps the seat but with flag 0, where the usual
      // sitting has 1.
      push_piece(pieces, *slots.seat, a, b, ActivityCode::Sit, 0);
    }
    return;
  }
  // With neither seat nor fire nothing is pushed, and the span is closed by the piece next to it.
  if (slots.fire) push_piece(pieces, *slots.fire, a, b, ActivityCode::Warm);
}

// Takes the plan by value and moves its stays into the result. The trade branches form one chain
// in which the first match wins, and idle time at home is tested before any trade.
DayPlan plan_indoor(const realm::PeopleRealm& view, const realm::PlaceSpots& spots, const schedule::PersonRef& person,
                    std::uint32_t day, DayPlan plan) {
  const Call call{view, spots, person};
  const std::uint32_t household_index = person.person.household;
  const ov_realm::Household& household = view.household(household_index);
  const std::int32_t w = fields::home_building(household);
  const std::int32_t work = fields::work_building(household);
  const std::uint8_t stage = fields::life_stage(person.person);
  const bool child = stage == 0;
  const bool old = stage == 3;
  const bool cook =
      person.role == realm::Role::Goodwife || (person.house_role == realm::Standing::Spouse &&
                                               person.role != realm::Role::Goodwife && fields::woman(person.person));

  // This stream belongs to the person and the day. Its draws run in a fixed order: the chore spot,
  // the stays as they come, and the church visit at the end.
  std::uint32_t stream = (day * 0x27D4EB2Fu + 0x831EA453u) ^ person.person.id;
  const std::optional<HouseholdSlots> slots = household_slots(view, spots, person, stream);
  const Meals meals = meals_of(household_index, day);
  // Seeded by place and day without the person, so the smiths of a place share one choice for the
  // day.
  std::uint32_t forge_state = (spots.place * 0x7FEB352Du + 0x7F9809E1u) ^ (day * 0x846CA68Bu + 0xCB370F3Bu);
  const double forge_draw = ov_base::mulberry32_draw(forge_state);

  DayPlan out;
  out.entries.reserve(plan.entries.size() + 8);
  std::vector<Piece> pieces;
  for (PlanEntry& stay : plan.entries) {
    // Journeys and linked stays pass through unchanged.
    if (stay.journey || stay.link) {
      out.entries.push_back(std::move(stay));
      continue;
    }
    pieces.clear();
    const double s = stay.start;
    const double e = stay.end;
    const ActivityCode a = stay.activity;
    const std::int32_t b = stay.place.building;
    const bool at_home_idle = slots && a == ActivityCode::Idle && b == w;
    // An idle stay at home that touches either edge of the day is the night and becomes one sleep,
    // without meals. If there is no sleeping place, no piece is made and the stay remains.
    if (at_home_idle && (s <= schedule::kDayStartEdge || e >= schedule::kDayEndEdge)) {
      if (slots->sleeping) push_piece(pieces, *slots->sleeping, s, e, ActivityCode::Sleep);
    } else if (at_home_idle) {
      home_day(*slots, meals, cook, child, old, s, e, pieces, stream);
    } else if (person.role == realm::Role::Smith && a == ActivityCode::Hammer && work >= 0) {
      const std::span<const IndoorSpot> list = spots_of(spots, work);
      const IndoorSpot* forge = first_spot(call, list, realm::kActWork, "smith");
      if (forge == nullptr) forge = first_spot(call, list, realm::kActWork, "smithBench");
      if (forge != nullptr) {
        const PlanLocation at_forge = realm::indoor_location(*forge, work, realm::SpotKind::Work);
        // On about a third of the days the smith works inside for the whole stay. Otherwise the
        // middle, from 8.2 to 16.3, keeps the stay's own place and mode: a stay from 7 to 18 gives
        // the forge to 8.2, the old place to 16.3 and the forge again to 18.
        if (forge_draw < 0.35) {
          push_piece(pieces, at_forge, s, e, ActivityCode::Hammer);
        } else {
          if (s < ov_base::min_num(e, 8.2))
            push_piece(pieces, at_forge, s, ov_base::min_num(e, 8.2), ActivityCode::Hammer);
          const double m0 = ov_base::max_num(s, 8.2);
          const double m1 = ov_base::min_num(e, 16.3);
          if (m0 < m1) {
            push_piece(pieces, stay.place, m0, m1, ActivityCode::Hammer);
            pieces.back().mode = stay.mode;
          }
          if (ov_base::max_num(s, 16.3) < e)
            push_piece(pieces, at_forge, ov_base::max_num(s, 16.3), e, ActivityCode::Hammer);
        }
      }
    } else if (person.role == realm::Role::Priest) {
      if (a == ActivityCode::Idle && b >= 0 && b != w) {
        const std::span<const IndoorSpot> list = spots_of(spots, b);
        const IndoorSpot* pulpit = first_spot(call, list, realm::kActWork, "preach");
        const IndoorSpot* pew = first_spot(call, list, realm::kActSit, "pray");
        if (pulpit != nullptr) {
          // The sermon takes the first 0.8 hours and prayer the rest: 9 to 11 splits at 9.8.
          // Without a pew the sermon is stretched to the stay's end by the closing step below.
          push_piece(pieces, realm::indoor_location(*pulpit, b, realm::SpotKind::Altar), s,
                     ov_base::min_num(s + 0.8, e), ActivityCode::Preach);
          if (pew != nullptr && e > s + 0.8)
            push_piece(pieces, realm::indoor_location(*pew, b, realm::SpotKind::Pew), s + 0.8, e, ActivityCode::Pray);
        }
      }
    } else if (person.role == realm::Role::Baker && a == ActivityCode::Carry && work >= 0 && b == work) {
      std::vector<const IndoorSpot*> benches;
      for (const IndoorSpot& spot : spots_of(spots, b)) {
        if (spot.action == realm::kActWork && spot.flag != 0 &&
            (call.group_is(spot, "knead") || call.group_is(spot, "bake"))) {
          benches.push_back(&spot);
        }
      }
      if (!benches.empty()) {
        // Chosen by the person's index, not by a draw, so a baker keeps the same bench from day to
        // day while the list is the same.
        const IndoorSpot& bench = *benches[person.index % benches.size()];
        push_piece(pieces, realm::indoor_location(bench, b, realm::SpotKind::Work), s, e,
                   call.group_is(bench, "knead") ? ActivityCode::Knead : ActivityCode::Cook);
      }
    } else if (person.role == realm::Role::Craftsman && person.house_role == realm::Standing::Head &&
               (a == ActivityCode::Mend || a == ActivityCode::Hammer) && w >= 0 &&
               building_text(view, spots.place, w, [](const ov_realm::RealmBuilding& rb) {
                 return fields::building_form(rb);
               }) == "townhouse") {
      for (const IndoorSpot& spot : spots_of(spots, w)) {
        if (spot.action == realm::kActServe && spot.flag != 0) {
          push_piece(pieces, realm::indoor_location(spot, w, realm::SpotKind::Work), s, e, ActivityCode::Stay);
          break;
        }
      }
    } else if (person.role == realm::Role::Innkeeper &&
               (stay.place.is(realm::SpotKind::InnSeat) || stay.place.is(realm::SpotKind::InnBar)) &&
               std::any_of(spots.venues.begin(), spots.venues.end(),
                           [&](const realm::Venue& v) { return v.number == w; })) {
      const std::span<const IndoorSpot> list = spots_of(spots, w);
      const IndoorSpot* counter = nullptr;
      for (const IndoorSpot& spot : list) {
        if (spot.action == realm::kActServe && spot.flag != 0) {
          counter = &spot;
          break;
        }
      }
      if (counter != nullptr) {
        const PlanLocation at_counter = realm::indoor_location(*counter, w, realm::SpotKind::InnBar);
        // The head of the household stands at the counter. Other innkeepers serve between the
        // counter and a drawn guest seat, or have the counter as both places when there is no
        // seat.
        if (person.house_role == realm::Standing::Head) {
          push_piece(pieces, at_counter, s, e, ActivityCode::Counter, 1);
        } else {
          std::vector<const IndoorSpot*> seats;
          for (const IndoorSpot& spot : list) {
            if (spot.action == realm::kActSit && spot.room_byte == 0 && spot.flag != 0 &&
                !call.group_is(spot, "pray")) {
              seats.push_back(&spot);
            }
          }
          PlanLocation second = at_counter;
          if (!seats.empty()) {
            const IndoorSpot& seat = *seats[ov_base::mulberry32_index(stream, seats.size())];
            second = realm::indoor_location(seat, w, realm::SpotKind::InnSeat);
          }
          push_piece(pieces, at_counter, s, e, ActivityCode::Serve, 1);
          pieces.back().second_place = second;
          pieces.back().mode = 1;
        }
      }
    }
    if (pieces.empty()) {
      out.entries.push_back(std::move(stay));
      continue;
    }
    // The pieces cover the stay one after the other; where a piece is too short to keep, or a fill found
    // no spot, the time goes to the piece before (to the first piece at the stay's start), so the plan
    // keeps covering the day without gaps.
    const std::size_t first = out.entries.size();
    for (Piece& piece : pieces) {
      // Drops pieces of 0.02 hours or less, including reversed ones, which the splits above can
      // produce.
      if (!(piece.end - piece.start > 0.02)) continue;
      PlanEntry entry = schedule::make_stay(piece.place, piece.start, piece.end, piece.activity);
      entry.second_place = std::move(piece.second_place);
      entry.flag = piece.flag;
      entry.mode = piece.mode;
      // Stretches the piece before up to this one, closing gaps from dropped pieces or missing
      // spots. The comparison with `first` keeps the stay before this one untouched.
      if (out.entries.size() > first) out.entries.back().end = entry.start;
      out.entries.push_back(std::move(entry));
    }
    // Every piece was too short, so the original stay is kept; it has not been moved from at this
    // point.
    if (out.entries.size() == first) {
      out.entries.push_back(std::move(stay));
      continue;
    }
    // Pins the outer ends to the stay's own hours, in case the first or last piece was dropped or
    // left out.
    out.entries[first].start = s;
    out.entries.back().end = e;
  }

  // Every seventh day (6, 13, 20) the old and the goodwives may go to church. The draw comes after
  // the stays, so it does not alter the choices made for them.
  if (day % 7 == 6 && (old || person.role == realm::Role::Goodwife)) {
    if (ov_base::mulberry32_draw(stream) < 0.55) {
      const ov_realm::RealmPlace& place = at(view.realm().places, spots.place);
      for (const auto& [n, list] : spots.keyed_spot_lists) {
        if (n < 0 || static_cast<std::uint32_t>(n) >= place.building_count || list.empty()) continue;
        if (building_text(view, spots.place, n,
                          [](const ov_realm::RealmBuilding& rb) { return fields::building_kind(rb); }) != "church") {
          continue;
        }
        std::vector<const IndoorSpot*> pews;
        for (const IndoorSpot& spot : spots_of(spots, n)) {
          if (spot.action == realm::kActSit && spot.flag != 0 && call.group_is(spot, "pray")) pews.push_back(&spot);
        }
        // A church without a pew in use is passed over and the search goes on; the first one with
        // pews ends it, so church hours are added at most once.
        if (pews.empty()) continue;
        const IndoorSpot& pew = *pews[ov_base::mulberry32_index(stream, pews.size())];
        out = schedule::add_church_hours(std::move(out), realm::indoor_location(pew, n, realm::SpotKind::Pew));
        break;
      }
    }
  }
  return out;
}

}  // namespace ov_rules::people::indoor
