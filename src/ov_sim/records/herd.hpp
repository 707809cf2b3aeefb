// This file defines the farm beasts' records (`Beast`, `HerdState` with `HerdMode`, the state code
// `BeastState`), the constant table of the fifteen beast kinds (`beast_kind`), the realm herd as the beasts
// read it (`HerdView`: the realm record keeps its fields under the file's own names, tabled in
// docs/realm.md), and what the behaviour steps are lent each tick (`Onlooker`, `NearPerson`,
// `BeastStepContext`). The resource that holds them, `Beasts`, is in "ov_sim/seed.hpp"; the beasts system in
// "ov_sim/systems/life/beasts.hpp".
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/residency.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace ov_sim::systems::life {

using Point = ov_realm::Point;
using Path = ov_realm::Path;

// What a beast is doing.
enum class BeastState : std::uint8_t {
  Standing = 0,
  Grazing = 1,
  Watching = 2,
  Walking = 3,
  Lying = 4,    // entering it sets `lying_since`
  Rising = 5,   // getting up or pausing; always followed by Standing
  Fleeing = 6,
  Dead = 7,     // a carcass, ignored by every test
};

// Where a herd belongs at this hour, fixed by the spawn pass.
enum class HerdMode : std::uint8_t {
  Out = 0,   // in the open: pasture or bed ground
  Away = 1,  // gone in for the night: retired, not spawned
  Pen = 2,   // in its pen: spawned beasts stand in their stalls, an active herd walks home
};

// The beast kinds' codes that the rules name.
inline constexpr std::uint8_t kCattle = 1;
inline constexpr std::uint8_t kGoat = 2;
inline constexpr std::uint8_t kPig = 3;
inline constexpr std::uint8_t kOx = 4;
inline constexpr std::uint8_t kDog = 6;
inline constexpr std::uint8_t kHen = 8;
inline constexpr std::uint8_t kFirstYoung = 9;
inline constexpr std::uint8_t kKindCount = 15;
inline constexpr std::uint8_t kNoYoung = 255;

// π, for the headings and the draws of angles.
inline constexpr double kPi = std::numbers::pi;

// One row of the constant kind table.
struct BeastKind {
  std::uint8_t young;      // the kind of a herd's young; kNoYoung: the herd's own kind
  double radius;           // body radius and spawn clearance, m
  double health;           // starting health
  double alarm_range;      // how near a galloping onlooker may come before the herd takes fright, m
  double shy_mounted;      // how near a mounted onlooker may come before the beast walks off, m
  double shy_on_foot;      // the same for one on foot, m
  double shy_speed;        // 0.85 × 2 × walk speed: cattle and oxen walk off at it, m/s
  double range;            // how far a herd spreads, m
  double height;           // body height for blows, m
  std::uint8_t worth;      // carried by the kill event
  double walk_speed;       // m/s
  double trot_speed;       // m/s
  double run_speed;        // m/s
  double wander;           // the share the lying chance is made from
  double get_up_ticks;     // the full get-up time
};

// The row of `kind` (0..14); a kind past the table is a broken invariant.
const BeastKind& beast_kind(std::uint8_t kind);
// 0.45 × `range`: how far a beast strays from its herd's aim before it catches up.
double spread_of(std::uint8_t kind);

// A herd of the realm with the fields under the names the beasts use. Borrowed for as long as the realm is.
struct HerdView {
  const ov_realm::Herd& herd;

  Point home() const { return herd.anchor; }
  Point bed_ground() const { return herd.gather_point; }
  std::uint32_t place() const { return herd.home_place; }
  std::int32_t household() const { return herd.household; }
  std::uint32_t adults() const { return herd.count; }
  std::uint32_t young() const { return herd.second_count; }
  std::uint32_t dogs() const { return herd.flag0 ? 1u : 0u; }
  std::uint32_t seed() const { return herd.extra; }
  bool steep_ok() const { return herd.flag1; }
  bool free_ground() const { return herd.flag2; }
  std::uint8_t kind() const { return herd.kind; }
  std::uint8_t looks() const { return herd.variant; }
  std::uint64_t size() const { return std::uint64_t{adults()} + dogs() + young(); }

  // The pasture polygon, when it has 3 or more points.
  const Path* pasture() const { return herd.area.size() >= 3 ? &herd.area : nullptr; }
  // Areas the beasts must not enter; none when the herd has no such part.
  const std::vector<Path>* no_go() const { return herd.option_3 ? &*herd.option_3 : nullptr; }
  std::optional<Point> roost() const { return herd.option_4 ? std::optional(herd.option_4->point) : std::nullopt; }
  bool drove() const { return herd.option_5.has_value(); }
  bool has_fold() const { return herd.option_6.has_value(); }
  const Path& fold() const { return herd.option_6->path; }
  Point fold_gate() const { return herd.option_6->a; }
  Point fold_approach() const { return herd.option_6->b; }
  bool has_pen() const { return herd.option_7.has_value(); }
  const Path& pen_path() const { return herd.option_7->path; }
  Point door_point() const { return herd.option_7->point; }
  Point pen_out() const { return Point{herd.option_7->u, herd.option_7->v}; }
  // The pen's stalls (inner point `a`, entry point `b`, heading); empty without a pen.
  std::span<const ov_realm::HerdMark> stalls() const {
    return herd.option_7 ? std::span<const ov_realm::HerdMark>(herd.option_7->marks) : std::span<const ov_realm::HerdMark>();
  }
  // The kind of the herd's young: the kind table's for kinds 0, 1, 2, 3, 7 and 8, else the herd's own.
  std::uint8_t young_kind() const;
};

// The alarm of a herd: where the fright came from and until which tick it flees.
struct HerdAlarm {
  double x = 0.0;
  double z = 0.0;
  std::int64_t until = 0;
  friend bool operator==(const HerdAlarm&, const HerdAlarm&) = default;
};

// The pen door of a herd once looked up: `found` false when no door stands near the door point.
struct HerdDoor {
  bool found = false;
  std::uint32_t door = 0;
  friend bool operator==(const HerdDoor&, const HerdDoor&) = default;
};

// The state of a herd that is alive or remembered today.
struct HerdState {
  std::optional<HerdAlarm> alarm{};
  std::vector<std::uint32_t> ids{};    // life ids in slot order of the last spawn; 0: the slot's beast is gone
  std::optional<HerdDoor> door{};      // none: not looked up yet
  double gather_x = 0.0;               // the gathering point; starts at the herd's home
  double gather_z = 0.0;
  std::int64_t regroup_at = 0;         // tick of the next new gathering point
  std::set<std::uint64_t> gone_slots{};  // slots that left today and stay away until the new day
  bool active = false;                 // the beasts are spawned
  HerdMode mode = HerdMode::Out;

  // A new herd state gathering at `home`.
  static HerdState at(Point home) {
    HerdState s;
    s.gather_x = home.x;
    s.gather_z = home.z;
    return s;
  }
  friend bool operator==(const HerdState&, const HerdState&) = default;
};

// A shared, built-once way a beast follows.
using SharedPath = std::shared_ptr<const Path>;

// One spawned beast. Its position at a tick follows from `from`, `target`, `phase_start` and `speed`
// (`beast_position_at`); nothing else stores one.
struct Beast {
  std::optional<std::int64_t> lying_since{};  // present only while Lying
  std::uint64_t slot = 0;
  double from_x = 0.0;
  double from_z = 0.0;
  double target_x = 0.0;
  double target_z = 0.0;
  std::int64_t phase_start = 0;  // tick the move or stand began; for a carcass, the tick of death
  double speed = 0.0;            // m/s of the move; 0 while standing
  double heading = 0.0;          // radians; faces (−sin, −cos)
  std::int64_t next_think = 0;
  double health = 0.0;
  SharedPath path{};
  std::uint32_t life_id = 0;
  std::uint32_t herd = 0;
  std::uint32_t seed = 0;        // handed to the presenters
  std::int32_t path_step = 0;    // 0 off the pen path; c > 0 home toward point c; c < 0 out toward −c − 1
  bool penned = false;
  BeastState state = BeastState::Standing;
  std::uint8_t kind = 0;
  std::uint8_t looks = 0;

  friend bool operator==(const Beast& a, const Beast& b);
};

using BeastMap = std::map<std::uint32_t, Beast>;

// A player near the beasts this tick.
struct Onlooker {
  double x = 0.0;
  double z = 0.0;
  double heading = 0.0;
  bool mounted = false;     // rides a horse
  bool fast_horse = false;  // its horse goes at gait 3 or more
  bool sheathed = false;
  bool fighting = false;    // fight state 1 or 2
};

// A person present in the world.
struct NearPerson {
  double x = 0.0;
  double z = 0.0;
  double heading = 0.0;
  std::uint32_t household = 0;
  bool walking = false;
};

// What the behaviour steps are lent for one tick; they change only `rng`, `scratch` and `others`' reader.
struct BeastStepContext {
  std::vector<NearPerson>& others;   // persons in the current herd's box, less its own household
  const ground::WorldAccess& ground;
  std::span<const ov_realm::Herd> herds;
  std::span<const residency::Watcher> watchers;
  std::span<const Onlooker> onlookers;
  std::span<const NearPerson> persons;
  std::uint32_t& rng;
  std::vector<ground::Solid>& scratch;
  double hour = 0.0;   // 4 <= hour < 28
  std::int64_t tick = 0;
  double secs_per_hour = 60.0;
};

}  // namespace ov_sim::systems::life
