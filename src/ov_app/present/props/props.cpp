/*
 * Builds the frame's list of drawn props: loot, chests, projectiles in flight and arrows left
 * standing. `update_presenters` takes the state out of the world, gathers the simulation's view
 * into `PropInputs` and runs `build_props`, which advances the clock, handles arrow hits and fills
 * the list group by group. Growth of loot and opening of lids live in `Fade` entries keyed by id;
 * an entry not marked with the current frame number is dropped. The instances are rebuilt each
 * frame, while the fades, stuck arrows and clock carry over.
 */
#include "ov_app/present/props/props.hpp"

#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::presenters {
namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;  // columns

constexpr double kPi = 3.14159265358979323846;
// Hit classes up to this leave an arrow standing (the ground and solids); bodies and removals do not.
constexpr std::uint8_t kMostStickingHit = 3;
// The highest part number `loot_part` returns; it also sizes the part table in `add_loot`, so the
// two must grow together.
constexpr std::uint64_t kSackPart = 12;

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scale(const Vec3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

Vec3 apply(const Mat3& m, const Vec3& v) {
  return add(add(scale(m[0], v[0]), scale(m[1], v[1])), scale(m[2], v[2]));
}
// Each column of `b` is carried through `a`, so `b` acts first on a vector.
Mat3 multiply(const Mat3& a, const Mat3& b) { return {apply(a, b[0]), apply(a, b[1]), apply(a, b[2])}; }

Mat3 turn_y(double a) {
  const double c = ov_base::cos(a);
  const double s = ov_base::sin(a);
  return {{{c, 0.0, -s}, {0.0, 1.0, 0.0}, {s, 0.0, c}}};
}
Mat3 turn_x(double a) {
  const double c = ov_base::cos(a);
  const double s = ov_base::sin(a);
  return {{{1.0, 0.0, 0.0}, {0.0, c, s}, {0.0, -s, c}}};
}

// The matrix of unit quaternion (x, y, z, w).
Mat3 from_quaternion(double x, double y, double z, double w) {
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
           {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
           {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}}};
}

// The shortest-arc rotation taking the model's −z axis onto unit `dir`.
Mat3 arc_from_minus_z(const Vec3& dir) {
  const double d = -dir[2];
  // Near either pole the general formula is skipped. Straight back along -z needs no turn; towards
  // +z the cross product and 1 + d both vanish, so a half turn about y is chosen.
  if (d > 0.99999976) return turn_y(0.0);
  if (d < -0.99999976) return turn_y(kPi);
  // (−z) × dir = (dir.y, −dir.x, 0).
  const double x = dir[1];
  const double y = -dir[0];
  const double w = 1.0 + d;
  // Normalizing (axis × sine, 1 + cosine) halves the angle, as a quaternion needs. For dir (0, 1,
  // 0) this gives (1, 0, 0, 1) / √2, a quarter turn about x. A zero direction ends as (0, 0, 0,
  // 1), which is no turn.
  const double n = std::sqrt(x * x + y * y + w * w);
  return from_quaternion(x / n, y / n, 0.0, w / n);
}

Vec3 unit_or_zero(const Vec3& v) {
  const double inverse = 1.0 / length(v);
  // A zero length gives an infinite inverse, an infinite length gives 0 and NaN stays NaN; each
  // ends as the zero vector instead of spreading into the matrices.
  if (!std::isfinite(inverse) || inverse <= 0.0) return {0.0, 0.0, 0.0};
  return scale(v, inverse);
}

std::array<float, 4> lanes(const Vec3& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), 0.0f};
}

PropInstance instance(const Vec3& pos, const Mat3& m, const Vec3& offset, models::PartRef part, std::uint32_t id) {
  PropInstance p;
  // The position stays in double; the columns and the offset are small enough to narrow to float.
  p.pos = pos;
  p.columns = {lanes(m[0]), lanes(m[1]), lanes(m[2])};
  p.offset = lanes(offset);
  p.slot = part.slot;
  p.part = part.part;
  p.id = id;
  return p;
}

// An arrow along `dir`: thicker (columns 0 and 1 × 1.6), not longer, its tip on the position.
PropInstance arrow(const Vec3& pos, const Vec3& dir, float tip, models::PartRef part, std::uint32_t id) {
  const Mat3 r = arc_from_minus_z(dir);
  // `tip` is the model's lowest z, and r[2] is where its +z axis points. With a tip at -0.5 the
  // offset is 0.5 along r[2], which cancels it and puts the point exactly on `pos`.
  const Vec3 offset = scale(r[2], -static_cast<double>(tip));
  return instance(pos, {scale(r[0], 1.6), scale(r[1], 1.6), r[2]}, offset, part, id);
}

void add_stuck_arrows(Presenters& state, std::span<const ov_sim::events::Event> events) {
  for (const ov_sim::events::Event& event : events) {
    const auto* hit = event.get<ov_sim::systems::combat::ProjectileHit>();
    if (hit == nullptr || hit->kind != 0 || hit->code > kMostStickingHit) continue;
    const Vec3 dir = unit_or_zero({hit->dir_x, hit->dir_y, hit->dir_z});
    // Read before the push: at the limit the new arrow goes in at the back and the oldest leaves
    // from the front, so the count stays the same.
    const bool full = state.stuck_arrows.size() >= kMostStuckArrows;
    // Moved 0.12 further along the flight, so the tip sits inside what it hit.
    state.stuck_arrows.push_back({add({hit->x, hit->y, hit->z}, scale(dir, 0.12)), dir, 0.0});
    if (full) state.stuck_arrows.erase(state.stuck_arrows.begin());
  }
}

void age_stuck_arrows(Presenters& state, double dt) {
  for (StuckArrow& a : state.stuck_arrows) a.age += dt;
  // Written as not-less-than so that a NaN age is removed as well.
  std::erase_if(state.stuck_arrows, [](const StuckArrow& a) { return !(a.age < kStuckArrowLife); });
}

// The sine and cosine of `a`, from the fade entry when it holds them for this angle.
void fixed_turn(Fade& fade, double a) {
  // The angle is compared exactly, which works because each record passes the same fixed angle
  // every frame; sine and cosine are then worked out once.
  if (fade.turn == a) return;  // a new entry holds the values of angle 0
  fade.turn = a;
  fade.sin_turn = ov_base::sin(a);
  fade.cos_turn = ov_base::cos(a);
}

// A turn about the vertical axis given its sine and cosine.
Mat3 turn_y_of(double s, double c) { return {{{c, 0.0, -s}, {0.0, 1.0, 0.0}, {s, 0.0, c}}}; }

// The sine and cosine of a small angle (|x| at most 0.12 here) from their series: exact to far below f32.
void small_sin_cos(double x, double& s, double& c) {
  const double x2 = x * x;
  s = x * (1.0 - x2 / 6.0 * (1.0 - x2 / 20.0 * (1.0 - x2 / 42.0)));
  c = 1.0 - x2 / 2.0 * (1.0 - x2 / 12.0 * (1.0 - x2 / 30.0));
}

void add_loot(Presenters& state, const models::ModelRegistry& registry, std::span<const ov_sim::view::LootView> loot,
              double dt, std::vector<PropInstance>& out) {
  // Drops records not drawn this frame. Loot that leaves the view and returns grows in again, and
  // while the model is missing all entries go, so loot grows in once it has loaded.
  const auto prune = [&] { std::erase_if(state.loot_fades, [&](const auto& e) { return e.second.seen != state.frame; }); };
  if (!models::model_variant(registry.entries, kLootModel, 0) || loot.empty()) return prune();
  // The model's parts, looked up once a frame.
  std::array<std::optional<models::PartRef>, kSackPart + 1> parts;
  for (std::uint64_t n = 0; n < parts.size(); ++n) parts[n] = models::model_variant(registry.entries, kLootModel, n);
  // The frame's shared angles: each record's turn, tilt and bob are its fixed angle (its id) plus these.
  const double t = state.clock;
  const double s11 = ov_base::sin(1.1 * t), c11 = ov_base::cos(1.1 * t);
  const double s13 = ov_base::sin(1.3 * t), c13 = ov_base::cos(1.3 * t);
  const double s24 = ov_base::sin(2.4 * t), c24 = ov_base::cos(2.4 * t);
  // Taken from the shared clock, so all old loot blinks in step, hidden for a little under half of
  // each cycle.
  const bool blink_off = ov_base::sin(14.0 * t) < -0.2;
  for (const ov_sim::view::LootView& l : loot) {
    const std::optional<std::uint64_t> part_number = loot_part(l.kind);
    if (!part_number || !parts[*part_number]) continue;
    const models::PartRef part = *parts[*part_number];
    Fade& fade = state.loot_fades.try_emplace(l.id).first->second;
    // Loot grows in over 0.4 s: with dt = 0.1 each frame adds 0.25, and the fourth reaches 1.
    fade.progress = std::min(fade.progress + dt / 0.4, 1.0);
    fade.seen = state.frame;
    const double s = ov_base::smoothstep01(fade.progress);
    const auto id = static_cast<double>(l.id);
    Mat3 m;
    Vec3 offset;
    if (*part_number == kSackPart) {
      // Sacks lie still: the turn depends on the id alone, and neither tilt, bob nor blinking
      // applies.
      fixed_turn(fade, id * 2.39996);
      const Mat3 r = turn_y_of(fade.sin_turn, fade.cos_turn);
      m = {scale(r[0], s), scale(r[1], s), scale(r[2], s)};
      offset = {0.0, -0.02, 0.0};
    } else {
      fixed_turn(fade, id);
      const double si = fade.sin_turn;
      const double ci = fade.cos_turn;
      const double visible = l.old != 0 && blink_off ? 0.0 : 1.0;
      double size = l.kind == ov_rules::items::kMeatLarge ? 1.7 : 1.15;
      // Gold grows by 0.04 for each piece up to 0.6: 10 pieces give 1.4, and 15 or more give 1.6.
      if (l.kind == ov_rules::items::kGold) size = 1.0 + std::min(static_cast<double>(l.count) * 0.04, 0.6);
      const double k = visible * size * s;
      double st = 0.0;
      double ct = 1.0;
      // The sine of a sum, sin(id + 1.3t), built from the stored and shared values without another
      // sine call. It lies within 1, so the tilt stays within the 0.12 rad that the series is
      // meant for.
      small_sin_cos(0.12 * (si * c13 + ci * s13), st, ct);
      const Mat3 tilt{{{1.0, 0.0, 0.0}, {0.0, ct, st}, {0.0, -st, ct}}};
      const Mat3 r = multiply(turn_y_of(si * c11 + ci * s11, ci * c11 - si * s11), tilt);
      m = {scale(r[0], k), scale(r[1], k), scale(r[2], k)};
      // The height swings between 0.06 and 0.14 and is scaled by the growth, so new loot rises
      // from the ground.
      offset = {0.0, s * (0.1 + 0.04 * (si * c24 + ci * s24)), 0.0};
    }
    // Skips loot that is blinked off or has hardly begun to grow. Its entry was marked seen above,
    // so its growth is not lost.
    if (length(m[0]) < 0.001) continue;
    out.push_back(instance({l.x, l.y, l.z}, m, offset, part, l.id));
  }
  prune();
}

double lid_angle(double t) {
  // Returned exactly, because the sine of a rounded pi is not quite zero. Before the end the added
  // sine carries the lid past its rest: t = 0.8 gives about 2.03.
  if (t == 1.0) return 1.95;
  const double u = 1.0 - t;
  return 1.95 * ((1.0 - u * u * u) + 0.08 * ov_base::sin(kPi * t));
}

void add_chests(Presenters& state, const models::ModelRegistry& registry,
                std::span<const ov_sim::view::ChestView> chests, double dt, std::vector<PropInstance>& out) {
  const auto body = models::model_part(registry.entries, kKitModel, "v9", 0);
  const auto lid = models::model_part(registry.entries, kKitModel, "v10", 0);
  // Both parts are needed. Without them no lid is marked seen, so all entries are dropped below,
  // and a chest already taken later starts fully open.
  if (body && lid) {
    for (const ov_sim::view::ChestView& c : chests) {
      const bool open = c.taken;
      // A chest first met already taken starts at 1, so its lid does not play the opening.
      Fade& fade = state.chest_lids.try_emplace(c.id, Fade{open ? 1.0 : 0.0, 0}).first->second;
      // Opening takes 0.6 s; a chest that is not taken snaps shut.
      fade.progress = open ? std::min(fade.progress + dt / 0.6, 1.0) : 0.0;
      fade.seen = state.frame;
      const auto a = static_cast<float>(lid_angle(fade.progress));
      const double k = c.tier == 0 ? 0.75 : (c.tier == 1 ? 1.0 : 1.25);
      fixed_turn(fade, c.heading);
      const double ch = fade.cos_turn;
      const double sh = fade.sin_turn;
      const Vec3 x{k * ch, 0.0, -k * sh};
      const Vec3 y{0.0, k, 0.0};
      const Vec3 z{k * sh, 0.0, k * ch};
      const Vec3 pos{c.x, c.y, c.z};
      // Negating both x and z is a half turn about the vertical, which keeps the model from being
      // mirrored.
      PropInstance b = instance(pos, {scale(x, -1.0), y, scale(z, -0.9615385)}, {0.0, 0.0, 0.0}, *body, c.id);
      // A lid at rest (shut, or fully open) takes its angle's values from constants.
      static const double kOpenCos = ov_base::cos(static_cast<double>(1.95f));
      static const double kOpenSin = ov_base::sin(static_cast<double>(1.95f));
      const bool still = fade.progress == 0.0 || fade.progress == 1.0;
      const double ca = fade.progress == 0.0 ? 1.0 : (still ? kOpenCos : ov_base::cos(static_cast<double>(a)));
      const double sa = fade.progress == 0.0 ? 0.0 : (still ? kOpenSin : ov_base::sin(static_cast<double>(a)));
      // The lid's up and forward axes turn about the chest's x axis: at angle 0 they equal y and
      // z, and as it opens the up axis leans towards z.
      const Vec3 ya = add(scale(y, ca), scale(z, sa));
      const Vec3 za = add(scale(z, ca), scale(y, -sa));
      // The pivot lies 0.42 up and 0.25 along z, and the lid's origin 0.26 back from it along the
      // lid's own axis, so the origin swings as the lid turns. The axes already carry the tier's
      // size, so these distances scale too.
      const Vec3 hinge = add(add(scale(y, 0.42), scale(z, 0.25)), scale(za, -0.26));
      PropInstance l = instance(pos, {scale(x, -1.0), ya, scale(za, -0.9999999)}, hinge, *lid, c.id);
      for (PropInstance* p : {&b, &l}) {
        p->tint = {0.323f, 0.181f, 0.082f};
        p->flags = kChestFlags;
        out.push_back(*p);
      }
    }
  }
  std::erase_if(state.chest_lids, [&](const auto& e) { return e.second.seen != state.frame; });
}

void add_projectiles(const Presenters& state, const models::ModelRegistry& registry, const PropInputs& inputs,
                     std::vector<PropInstance>& out) {
  const auto arrow_part = models::model_part(registry.entries, kArrowModel, "", 0);
  const auto bounds = models::model_bounds(registry, kArrowModel, 0);
  // The default tip stands in until the model's bounds are known.
  const float tip = bounds ? bounds->bounds.min_z : kDefaultArrowTip;
  const auto seed_part = models::model_part(registry.entries, kSeedModel, "", 0);
  const Vec3 focus{inputs.focus.x, inputs.focus.y, inputs.focus.z};
  for (const ov_sim::fighting::Projectile& p : inputs.projectiles) {
    const Vec3 velocity{p.vx, p.vy, p.vz};
    // The record holds the position at the latest tick. Fraction 0 draws it one whole tick back
    // along its velocity and fraction 1 exactly there, which smooths motion between ticks.
    const Vec3 pos = add({p.x, p.y, p.z}, scale(velocity, (inputs.fraction - 1.0) / ov_sim::kTicksPerSecond));
    if (length(add(pos, scale(focus, -1.0))) < kProjectileNear) continue;
    if (p.kind == ov_sim::fighting::ProjectileKind::Arrow && arrow_part) {
      out.push_back(arrow(pos, unit_or_zero(velocity), tip, *arrow_part, p.id));
    } else if (p.kind == ov_sim::fighting::ProjectileKind::Brambles && seed_part) {
      // Brambles tumble with age, 9 rad a second about y and 0.7 of that about x.
      const double g = p.age * 9.0;
      out.push_back(instance(pos, multiply(turn_y(g), turn_x(0.7 * g)), {0.0, 0.0, 0.0}, *seed_part, p.id));
    }
  }
  if (!arrow_part) return;
  // Stuck arrows share the id 0 and skip the nearness test.
  for (const StuckArrow& a : state.stuck_arrows) out.push_back(arrow(a.pos, a.dir, tip, *arrow_part, 0));
}

}  // namespace

std::optional<std::uint64_t> loot_part(ov_rules::items::ItemKind kind) {
  namespace items = ov_rules::items;
  switch (kind) {
    case items::kGold:
      return 0;
    case items::kMeatSmall:
    case items::kMeatLarge:
    case items::kBread:
    case items::kCheese:
    case items::kStew:
    case items::kApples:
    case items::kSmokedFish:
      return 1;
    case items::kHealthPotion:
      return 2;
    case items::kManaPotion:
      return 3;
    case items::kTonic:
    case items::kAle:
    case items::kHerbs:
      return 4;
    case items::kSack:
      return kSackPart;
    default:
      break;
  }
  // Checked before the table lookup, so an unknown kind is not looked up and is left undrawn.
  if (kind >= items::kItemKindCount) return std::nullopt;
  const items::ItemDef& def = items::item_def(kind);
  const auto slot = static_cast<std::uint8_t>(def.slot);
  const auto category = static_cast<std::uint8_t>(def.category);
  // Slots 0 to 4 take parts 5 to 9. This comes before the category tests, so the slot decides when
  // both would match.
  if (slot <= 4) return 5 + slot;
  if (def.category == items::ItemCategory::Trinket) return 10;
  if (category >= 4 && category <= 8) return 11;
  if (def.slot == items::EquipSlot::Book) return 11;
  return std::nullopt;
}

void build_props(Presenters& state, const models::ModelRegistry& registry, const PropInputs& inputs, double dt) {
  state.clock += dt;
  // Hits come before ageing, so a new arrow has already aged by `dt` when it is first drawn.
  add_stuck_arrows(state, inputs.events);
  age_stuck_arrows(state, dt);
  // The list is rebuilt into its own storage: cleared, not freed, so steady frames allocate nothing.
  std::vector<PropInstance> props = std::move(state.props);
  props.clear();
  // Raised before the groups are added, or last frame's marks would count as current and nothing
  // would be pruned.
  ++state.frame;
  add_loot(state, registry, inputs.loot, dt, props);
  add_chests(state, registry, inputs.chests, dt, props);
  add_projectiles(state, registry, inputs, props);
  state.props = std::move(props);
}

void update_presenters(ov_ecs::World& world, double dt) {
  // Taken out so that the state can change while the host and registry are borrowed from the same
  // world; it goes back in at the end.
  std::optional<Presenters> taken = world.remove_resource<Presenters>();
  if (!taken) ov_base::fatal("presenters::init first");
  Presenters& state = *taken;
  if (!state.models_requested && !world.resource<ov_world::MenusOnly>().value) {
    auto& registry = world.resource_mut<models::ModelRegistry>();
    for (const std::string_view path : {kLootModel, kArrowModel, kSeedModel, kKitModel}) {
      models::request_model(registry, path);
    }
    state.models_requested = true;
  }
  const std::optional<ov_world::WorldPos> focus = sync_scratch::focus_position(world);
  const auto& host = world.resource<play::sim_host::SimHost>();
  const auto& registry = world.resource<models::ModelRegistry>();
  // The simulation may hold no projectile list; an empty span then stands for it.
  const auto* projectiles = host.sim.world.get_resource<ov_sim::fighting::Projectiles>();
  const PropInputs inputs{
      .loot = host.current.loot,
      .chests = host.current.chests,
      .events = host.events,
      .projectiles = projectiles != nullptr ? std::span<const ov_sim::fighting::Projectile>(projectiles->list)
                                            : std::span<const ov_sim::fighting::Projectile>(),
      .fraction = host.alpha,
      .focus = focus.value_or(ov_world::WorldPos{}),
  };
  build_props(state, registry, inputs, dt);
  world.insert_resource(std::move(state));
}

// Must run before the first `update_presenters`, which stops the program without this state.
void init_presenters(ov_ecs::World& world) { world.init_resource<Presenters>(); }

}  // namespace ov_app::presenters
