// This file defines how a farm beast moves and where it may go: its position at a tick
// (`beast_position_at`), starting a move or a stand (`set_beast_activity`, `stand`), the beasts' draws
// (`random_unit`, `random_between`) and seconds as ticks (`secs_to_ticks`), the herd's centre, the polygon
// tests, the step test over the ground (`beast_can_step`), whether a spot is taken, and the two searches for a
// free reachable spot. It also holds the herd slot helpers: a young beast's mother, the order in which a
// herd's beasts set out, a slot's stall, a random point inside an area and whether an area's props are
// loaded. A beast is never stepped tick by tick: it stands or walks one straight line until it thinks again.
#pragma once

#include "ov_sim/records/herd.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_sim::systems::life {

// Seconds as whole ticks: × 30, halves up, saturating; NaN gives 0.
std::int64_t secs_to_ticks(double seconds);
// A tick count given as a fraction, made whole the same way (46.2 gives 46, 1.5 gives 2).
std::int64_t whole_ticks(double ticks);

// One draw in [0, 1) from the stream; every draw advances it by one Mulberry32 step.
double random_unit(std::uint32_t& rng);
// a + u × (b − a) for one draw u.
double random_between(std::uint32_t& rng, double a, double b);

// The full get-up time of the kind, and its shares when a beast rises to step (0.7) or to flee (0.6).
std::int64_t get_up_ticks(std::uint8_t kind);
std::int64_t get_up_step_ticks(std::uint8_t kind);
std::int64_t get_up_flee_ticks(std::uint8_t kind);

// Planar distance, computed without overflow.
double distance(Point a, Point b);

// Where the beast is at tick `now`.
Point beast_position_at(const Beast& beast, std::int64_t now);

// Starts a move to (tx, tz) at `speed`, or a stand when the speed is 0 or the target lies within 0.05 m.
// A stand in the state the beast already stood in writes only `next_think`.
void set_beast_activity(Beast& beast, std::int64_t now, BeastState state, double tx, double tz, double speed,
                        std::int64_t next);
// A stand where the beast is.
void stand(Beast& beast, std::int64_t now, BeastState state, std::int64_t next);

// The mean position of the herd's members that are neither dogs nor dead; `own` stands for its own id,
// which has been taken out of the map. The gathering point with no member counted.
Point herd_centre(const HerdState& state, const BeastMap& beasts, const Beast& own, std::int64_t now);

// The even-odd test over the closed ring; an empty ring is outside.
bool point_in_polygon(double x, double z, std::span<const Point> points);
// Inside, and at least `margin` from every edge when the margin is above 0.
bool inside_with_margin(double x, double z, std::span<const Point> points, double margin);

// Whether a beast of `kind` of the herd may walk straight from `from` to `to`: inside the polygon (when
// given), out of the no-go areas, by day out of the fold, off bad ground, over ground that rises slowly
// enough, with no water deeper than 0.06 m, past the solids and, unless quick, clear at the end.
bool beast_can_step(const BeastStepContext& ctx, HerdView herd, std::uint8_t kind, Point from, Point to,
                    const Path* polygon, bool quick);

// Whether `p` is too near an onlooker (with the test), a person of `others`, or the target of a living herd
// member (`own_id` skipped).
bool spot_taken(const BeastStepContext& ctx, std::span<const std::uint32_t> ids, const BeastMap& beasts,
                std::uint32_t own_id, std::uint8_t kind, Point p, bool check_onlookers);

// Up to 6 random tries within `radius` of `centre`, each pulled to at most 9 m from `from`.
std::optional<Point> find_spot_near(const BeastStepContext& ctx, HerdView herd, std::span<const std::uint32_t> ids,
                                    const BeastMap& beasts, std::uint32_t own_id, std::uint8_t kind, Point from,
                                    Point centre, double radius, const Path* polygon);
// Up to 5 tries ahead of the beast or toward `toward`, between `lo` and `hi` m from `from`.
std::optional<Point> find_spot_ahead(const BeastStepContext& ctx, HerdView herd, std::span<const std::uint32_t> ids,
                                     const BeastMap& beasts, const Beast& beast, Point from, Point toward, double lo,
                                     double hi, const Path* polygon);

// The adult number of the mother of young beast j.
std::uint32_t mother_of(HerdView herd, std::uint64_t j);
// The time order of a slot: the slot itself for adults and dogs; just after the mother for the young.
double slot_stagger(HerdView herd, std::uint8_t herd_kind, std::uint64_t slot);

// A slot's stall, with the offsets of laps and young guests applied.
struct StallSpot {
  Point inner{};
  Point entry{};
  double heading = 0.0;
};
// Only for a herd whose pen has at least one stall.
StallSpot stall_for_slot(HerdView herd, std::uint8_t herd_kind, std::uint64_t slot);

// A circle on the ground.
struct Circle {
  Point centre{};
  double radius = 0.0;
};
// Up to 24 tries (two draws each) for a point inside `polygon` at least `margin` from its edges, within the
// circle when given, and outside every polygon of `avoid`.
std::optional<Point> random_point_in_area(std::uint32_t& rng, std::span<const Point> polygon, double margin,
                                          std::optional<Circle> circle, std::span<const Path> avoid);
// The same, avoiding two lists of polygons (the no-go areas and the fold).
std::optional<Point> random_point_in_area(std::uint32_t& rng, std::span<const Point> polygon, double margin,
                                          std::optional<Circle> circle, std::span<const Path> avoid,
                                          std::span<const Path> avoid_too);

// Whether the props of every 64 m chunk meeting the box are loaded.
bool props_cover_area(const world_data::Props& props, double x0, double z0, double x1, double z1);

}  // namespace ov_sim::systems::life
