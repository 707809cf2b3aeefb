// This file defines the records of a person's plan for a day: `DayPlan`, its `PlanEntry` stays, the
// `PlanLocation` of each stay with its `SpotKind`, and the `ActivityCode` of what the person does there.
// Hours are day hours from 4.0 to 28.0 (28.0 is four o'clock the next morning). The builders of the people
// rules produce these records; the people systems of the simulation walk each person through the stays by
// the clock.
#pragma once

#include "ov_rules/people/travel.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_rules::people::schedule {

// A point of the world's horizontal plane, in metres.
struct Point {
  double x = 0.0;
  double z = 0.0;
  friend bool operator==(const Point&, const Point&) = default;
};

// What a spot is for, by the position of its kind text in `kSpotKindTexts`. `PlanLocation::kind` holds the
// code as a byte, as plans are stored.
enum class SpotKind : std::uint8_t {
  Door, Yard, Garden, Bench, Work, Field, Stall, Market, Green,
  Shore, Post, InnSeat, InnBar, InnStage, InnStand, Church, Bed, Seat,
  Hearth, Pew, Altar, Wild, Play, Wall, Counter,
};
inline constexpr std::array<std::string_view, 25> kSpotKindTexts = {
    "door",   "yard",    "garden",   "bench",    "work", "field", "stall", "market", "green",
    "shore",  "post",    "innSeat",  "innBar",   "innStage", "innStand", "church", "bed", "seat",
    "hearth", "pew",     "altar",    "wild",     "play",  "wall",  "counter"};
static_assert(kSpotKindTexts.size() == static_cast<std::size_t>(SpotKind::Counter) + 1);

// The byte `PlanLocation::kind` holds for `kind`.
constexpr std::uint8_t kind_code(SpotKind kind) { return static_cast<std::uint8_t>(kind); }

// The `word` value that stands for "counter" without a text of the realm's table.
inline constexpr std::uint32_t kCounterWord = 0xFFFFFFFFu;

// A place to be: where to stand, which way to face and what kind of spot it is.
struct PlanLocation {
  std::optional<Point> look_at;       // a point to look at
  std::optional<double> height;       // floor height of the spot (indoor spots)
  std::optional<std::uint32_t> word;  // text index naming the spot; `kCounterWord` is "counter"
  Point point;                        // where to stand
  double heading = 0.0;               // radians; heading h faces (−sin h, −cos h)
  std::int32_t building = -1;         // building number within the place; −1 outdoors
  std::uint8_t flag = 0;              // 1 inside the person's own house or work building
  std::uint8_t kind = 0;              // spot kind: a `SpotKind` code

  // Whether the spot is of kind `k`.
  bool is(SpotKind k) const { return kind == kind_code(k); }
  friend bool operator==(const PlanLocation&, const PlanLocation&) = default;
};

// The word naming a location's spot: "counter" for `kCounterWord`, else the text at its index (the empty
// word past the table); nothing when the location has no word.
std::optional<std::string_view> location_word(std::span<const std::string> texts, const PlanLocation& location);

// What a person does during a stay. Code 15 has no name: only the shelter rules test it, nothing sets it.
// Codes 13, 18 and 26 are not used.
enum class ActivityCode : std::uint8_t {
  Stay = 0,
  Sit = 1,
  Hammer = 2,
  Reap = 3,
  Sweep = 4,
  Visit = 5,
  Drink = 6,
  Fiddle = 7,
  Mend = 8,
  Guard = 9,
  Weed = 10,
  KnotCircle = 11,
  Idle = 12,
  Carry = 14,
  Serve = 16,
  Pray = 17,
  Sleep = 19,
  Eat = 20,
  Cook = 21,
  Weave = 22,
  Warm = 23,
  Preach = 24,
  Spin = 25,
  Tune = 27,
  Duty = 28,
  KnotRing = 29,
  KnotRows = 30,
  KnotLine = 31,
  DayOutWay = 32,
  MarketWay = 33,
  CircuitWay = 34,
  ChurchWay = 35,
  HuntWay = 36,
  Linger = 37,
  Counter = 38,
  Knead = 39,
  BellowsBench = 40,
  StockBench = 41,
  LeatherBench = 42,
  TradeBench = 43,
  MillBench = 44,
  PotsBench = 45,
};
// The number of activity codes, the last one included; byte forms refuse codes from here on.
inline constexpr std::uint8_t kActivityCodeCount = static_cast<std::uint8_t>(ActivityCode::PotsBench) + 1;

// One stay of a plan: where, from when to when, and what the person does. Shared lists and the way are
// immutable and reference-counted: copying a stay shares them.
struct PlanEntry {
  PlanLocation place;                        // where the stay is
  std::optional<Point> focus;                // a point to turn to (the centre of a children's knot)
  std::optional<PlanLocation> second_place;  // a second place: where things are carried, a second slot, a venue
  std::optional<std::uint32_t> journey;      // destination place index of a journey stay
  std::optional<std::uint32_t> group;        // the children's knot the stay belongs to
  double start = 0.0;                        // start hour
  double end = 0.0;                          // end hour
  std::shared_ptr<const std::vector<PlanLocation>> tour;      // the places of a round (mode 4); null for none
  std::shared_ptr<const travel::TravelWay> link;              // the way a journey stay walks; null for none
  std::shared_ptr<const std::vector<std::uint32_t>> members;  // person indices of a children's knot
  std::uint8_t flag = 0;                                      // set on the stays the role tables mark
  std::uint8_t late = 0;          // a child's closing stay that begins just before the household duty
  std::uint8_t fiddler_stay = 0;  // a fiddler's stay at the playing place
  std::uint8_t mode = 0;          // 1 carrying, 2 over a field, 3 moving about, 4 walking the tour, 5 play
  std::uint8_t spot = 255;        // arrangement of a children's knot; 255 none
  ActivityCode activity = ActivityCode::Stay;
};

// A person's plan for one day: stays ordered by start hour.
struct DayPlan {
  std::vector<PlanEntry> entries;
};

// The wall an open-air wall spot sits on.
struct OpenSpotWall {
  Point centre;             // the wall's centre
  Point direction;          // the wall's direction pair with its second value negated
  double length = 0.0;      // metres
};

// Open-air spot kinds: where a spot of `OpenSpot::kind` came from.
inline constexpr std::uint8_t kOpenArea = 0;     // centre of a market, green or paddock
inline constexpr std::uint8_t kOpenOutline = 1;  // centre of an outline near the place centre
inline constexpr std::uint8_t kOpenField = 2;    // centre of a fallow or pasture field
inline constexpr std::uint8_t kOpenLine = 3;     // a point along a lane, path or street
inline constexpr std::uint8_t kOpenWall = 4;     // the middle of a dry-stone wall

// A point of open ground of a place with the free ground around it.
struct OpenSpot {
  PlanLocation loc;                  // the spot as a location
  std::optional<OpenSpotWall> wall;  // present only for wall spots
  double radius = 0.0;               // free ground around the point, metres
  std::uint8_t kind = 0;             // open-spot kind
};

// How many persons a spot of spot kind `kind` holds at once.
std::uint32_t spot_capacity(std::uint8_t kind);

// A booked stretch of hours (start, end).
using Stretch = std::pair<double, double>;

// The stretches already booked on each spot, by (group, spot index): the group keeps bookings of
// different spot lists apart, the index is the spot's position in its list.
using Bookings = std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<Stretch>>;

// The spot `pick_free_spot` chose: its group, its index in the candidate list and a copy of it.
struct PickedSpot {
  std::uint32_t group = 0;
  std::uint32_t index = 0;
  PlanLocation location;
};

// Chooses one of the (up to three) nearest spots within `radius` of `centre` that still have room for
// the stretch [start, end), with one draw from `random_state`; nothing when none is in reach or all are
// full. The caller books the chosen stretch.
std::optional<PickedSpot> pick_free_spot(const Bookings& bookings, std::uint32_t group,
                                         std::span<const PlanLocation> spots, Point centre, double radius,
                                         std::uint32_t& random_state, Stretch stretch);

}  // namespace ov_rules::people::schedule
