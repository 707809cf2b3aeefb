#include "ov_app/present/boats/boats.hpp"

#include "ov_anim/palette.hpp"
#include "ov_anim/skin.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/models/gpu.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/textures/transcode.hpp"
#include "ov_assets/boat_models.hpp"
#include "ov_assets/figures/dressed.hpp"
#include "ov_assets/paths.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_base/math.hpp"
#include "ov_ecs/schedule.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_render/face/figures.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/tick.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/waves.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::boats {

using ov_assets::boat_models::kBoatModels;
using ov_assets::boat_models::kHullModel;
using ov_assets::boat_models::kManModel;
using ov_assets::boat_models::kOarModel;

ov_render::water::WavesBlock wave_block(const ov_sim::boating::WaterWaves& waves, const std::array<double, 3>& origin,
                                        double alpha) {
  ov_render::water::WavesBlock block{};
  const double time = waves.stamp - (1.0 - alpha) / ov_sim::kTicksPerSecond;
  const std::array<ov_world::waves::WaveRun, 4> runs = ov_world::waves::wave_runs(waves.direction);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const ov_world::waves::WaveRun& run = runs[i];
    double phase = std::fmod(run.k * (run.dx * origin[0] + run.dz * origin[2]) - run.w * time, ov_base::kTwoPi);
    if (phase < 0.0) phase += ov_base::kTwoPi;
    // A remainder just below zero raised by 2π rounds to 2π in floats: that is the phase 0.
    auto stored = static_cast<float>(phase);
    if (stored >= static_cast<float>(ov_base::kTwoPi)) stored = 0.0f;
    block.runs[i] = {static_cast<float>(run.dx), static_cast<float>(run.dz), static_cast<float>(run.k), stored};
    block.shares[i] = static_cast<float>(run.share);
  }
  // The lakes nearest the origin: (squared distance to the rectangle, list position), ascending, the first
  // kMostLakes of them as a sort of the whole list would give. Kept in place by insertion, so a frame makes
  // no list of every lake. The entries are left unset until filled (only the first `count` are read): an
  // array of pairs was cleared on every frame, which cost as much as a frame's lake walk.
  struct Near {
    double distance;
    std::size_t n;
  };
  // In the order of a pair (distance, n): a distance that is not a number ties with every other.
  const auto before = [](const Near& a, const Near& b) {
    return a.distance < b.distance || (!(b.distance < a.distance) && a.n < b.n);
  };
  std::array<Near, kMostLakes> near;
  std::size_t count = 0;
  for (std::size_t n = 0; n < waves.bodies.size(); ++n) {
    const ov_sim::boating::WaterBody& body = waves.bodies[n];
    const double dx = std::clamp(origin[0], body.min[0], std::max(body.min[0], body.max[0])) - origin[0];
    const double dz = std::clamp(origin[2], body.min[1], std::max(body.min[1], body.max[1])) - origin[2];
    const Near entry{dx * dx + dz * dz, n};
    if (count == kMostLakes && !before(entry, near[count - 1])) continue;
    std::size_t at = count == kMostLakes ? count - 1 : count++;
    for (; at > 0 && before(entry, near[at - 1]); --at) near[at] = near[at - 1];
    near[at] = entry;
  }
  for (std::size_t slot = 0; slot < count; ++slot) {
    const std::size_t n = near[slot].n;
    const ov_sim::boating::WaterBody& body = waves.bodies[n];
    const double height = n < waves.heights.size() ? waves.heights[n] : 0.0;
    block.lakes[2 * slot] = {static_cast<float>(body.min[0] - origin[0]), static_cast<float>(body.min[1] - origin[2]),
                             static_cast<float>(body.max[0] - origin[0]), static_cast<float>(body.max[1] - origin[2])};
    block.lakes[2 * slot + 1] = {static_cast<float>(body.level - origin[1]), static_cast<float>(height), 0.0f, 0.0f};
  }
  block.misc = {static_cast<float>(ov_world::waves::open_water_amplitude(waves.strength)), static_cast<float>(count),
                0.0f, 0.0f};
  return block;
}

namespace {

std::uint64_t input_bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Whether two lists of input bits are the same, their differences folded into one word: compared as arrays,
// each list was a call of the library's byte compare on every frame.
template <std::size_t N>
bool same_bits(const std::array<std::uint64_t, N>& a, const std::array<std::uint64_t, N>& b) {
  std::uint64_t differ = 0;
  for (std::size_t k = 0; k < N; ++k) differ |= a[k] ^ b[k];
  return differ == 0;
}

// What `wave_block` reads of a lake: its bounds and level.
std::array<std::uint64_t, 5> lake_bits(const ov_sim::boating::WaterBody& body) {
  return {input_bits(body.min[0]), input_bits(body.min[1]), input_bits(body.max[0]), input_bits(body.max[1]),
          input_bits(body.level)};
}

// The lakes' and heights' bits of `waves` kept. Kept out of line: a frame whose lakes stayed runs only the walk.
[[gnu::noinline, gnu::cold]] void keep_new_lakes(WaveBlockInputs& kept, const ov_sim::boating::WaterWaves& waves) {
  kept.bodies.clear();
  for (const ov_sim::boating::WaterBody& body : waves.bodies) kept.bodies.push_back(lake_bits(body));
  kept.heights.clear();
  for (const double height : waves.heights) kept.heights.push_back(input_bits(height));
}

// Whether `kept` holds the lakes' and heights' bits of `waves`; made so when not (a read-only walk on a frame
// whose lakes stayed, a copy only when they changed).
bool keep_lakes(WaveBlockInputs& kept, const ov_sim::boating::WaterWaves& waves) {
  bool same = kept.bodies.size() == waves.bodies.size() && kept.heights.size() == waves.heights.size();
  for (std::size_t n = 0; same && n < waves.bodies.size(); ++n) {
    same = same_bits(kept.bodies[n], lake_bits(waves.bodies[n]));
  }
  for (std::size_t n = 0; same && n < waves.heights.size(); ++n) same = kept.heights[n] == input_bits(waves.heights[n]);
  if (same) [[likely]] {
    return true;
  }
  keep_new_lakes(kept, waves);
  return false;
}

// The wave block of `host`'s waves, which `sync_boats` looked up already.
void hand_wave_block(ov_ecs::World& play_world, std::optional<ov_render::water::HandOver>& water,
                     const play::sim_host::SimHost& host,
                     const ov_sim::boating::WaterWaves* waves, const ov_world::origin::RenderOrigin* origin) {
  if (!water || waves == nullptr) return;
  const std::array<double, 3> at = origin != nullptr ? origin->origin : std::array<double, 3>{};
  WaveBlockInputs& kept = play_world.init_resource<WaveBlockInputs>();
  const std::array<std::uint64_t, 8> scalars{input_bits(waves->stamp),
                                             input_bits(host.alpha),
                                             input_bits(waves->strength),
                                             input_bits(waves->direction[0]),
                                             input_bits(waves->direction[1]),
                                             input_bits(at[0]),
                                             input_bits(at[1]),
                                             input_bits(at[2])};
  // Every input is compared, the lakes too (a walk of their bounds), before the pass's bytes are: any difference
  // makes the block afresh.
  const bool same_scalars = kept.held && same_bits(kept.scalars, scalars);
  const bool same_lakes = keep_lakes(kept, *waves);
  // The pass still holds the block when the number it holds it under is the one of this presenter's last
  // hand-in: a number compared rather than the block's 608 bytes.
  if (same_scalars && same_lakes && ov_render::water::holds_waves(*water, kept.serial)) return;
  const ov_render::water::WavesBlock block = wave_block(*waves, at, host.alpha);
  kept.serial = ov_render::water::hand_waves(*water, block);
  kept.scalars = scalars;
  kept.held = true;
}

}  // namespace

void sync_wave_block(ov_ecs::World& play_world, std::optional<ov_render::water::HandOver>& water) {
  const auto* host = play_world.get_resource<play::sim_host::SimHost>();
  if (host == nullptr) return;
  hand_wave_block(play_world, water, *host, &host->sim.world.resource<ov_sim::boating::WaterWaves>(),
                  play_world.get_resource<ov_world::origin::RenderOrigin>());
}

void BoatDraws::clear() {
  pieces.clear();
  hulls.clear();
  rowers.clear();
  bones.clear();
  tints.clear();
}

BoatsView new_boats_view(std::optional<ov_platform::assets::Assets> reader) {
  BoatsView view;
  view.models.reader = std::move(reader);
  view.rowers.push_back(rower_figure(body_of(kRowerLooks)));
  return view;
}

std::pair<ov_sim::view::Point3, ov_sim::view::Point3> eye_point(const ov_sim::view::BoatView& boat,
                                                                const BoatsView& view) {
  const std::size_t index = view.player_rower.value_or(0);
  if (index >= view.rowers.size()) ov_base::fatal("the boats have the player's rower record");
  return eye_point(boat, view.rowers[index]);
}

std::size_t take_player_rower(BoatsView& view, const LooksBytes& looks) {
  const std::size_t index = rower_record_for(view.rowers, looks);
  view.player_rower = index;
  return index;
}

std::optional<LooksBytes> looks_of(const ov_ecs::World& sim, std::uint32_t id) {
  const auto* ids = sim.get_resource<ov_sim::ids::Ids>();
  if (ids == nullptr) return std::nullopt;
  const auto it = ids->map.find(id);
  if (it == ids->map.end()) return std::nullopt;
  const auto* looks = sim.get<ov_rules::looks::Looks>(it->second);
  if (looks == nullptr) return std::nullopt;
  LooksBytes out{};
  out[0] = looks->helmet;
  std::copy(looks->fields.begin(), looks->fields.end(), out.begin() + 1);
  return out;
}

bool models_in(const BoatsView& view) {
  if (view.models.slots.size() != kBoatModels.size()) return false;
  return std::all_of(view.models.slots.begin(), view.models.slots.end(),
                     [](const BoatModelSlot& slot) { return std::holds_alternative<SlotTaken>(slot); });
}

namespace {

using ov_render::figures::Columns;
using ov_render::figures::Rgb;

ov_render::Mat4 matrix_of(const Columns& c) {
  return {c[0][0], c[0][1], c[0][2], 0.0f, c[1][0], c[1][1], c[1][2], 0.0f,
          c[2][0], c[2][1], c[2][2], 0.0f, c[3][0], c[3][1], c[3][2], 1.0f};
}

// A hull or an oar: unskinned, without a look, its sheet's part `variant` alone.
BoatFigure piece(std::uint32_t sheet, std::uint32_t variant, const Columns& place, std::uint32_t seed) {
  return {sheet, std::uint64_t{1} << variant, place, 0, 0, 0, 0, seed};
}

void add_tints(BoatDraws& draws, BoatFigure& draw, const ov_assets::figures::FigurePaint& paint) {
  draw.tints_start = draws.tints.size();
  draw.tint_count = paint.tints.size();
  for (const ov_assets::figures::Tint& t : paint.tints) draws.tints.push_back({t.r, t.g, t.b});
}

void add_bones(BoatDraws& draws, BoatFigure& draw, std::span<const ov_anim::Mat4> bones) {
  draw.bones_start = draws.bones.size();
  draw.bone_count = bones.size();
  draws.bones.insert(draws.bones.end(), bones.begin(), bones.end());
}

// The bindings of every record, tried each frame until made (Part of the frame's set-up).
void complete_bindings(BoatsView& view, const models::ModelRegistry& registry) {
  if (std::all_of(view.rowers.begin(), view.rowers.end(),
                  [](const RowerRecord& r) { return r.knight_binding && r.body_binding; })) {
    return;
  }
  const std::vector<std::string>* kit = models::model_joint_names(registry, "knight/figure");
  for (RowerRecord& r : view.rowers) {
    if (kit != nullptr && !r.knight_binding) {
      std::expected<figures::FigureBinding, std::string> bound = figures::build_figure(r.rig, *kit);
      if (bound) {
        r.knight_palette.assign(bound->skin.joints.size(), ov_anim::kIdentityMatrix);
        r.knight_binding = std::move(*bound);
      } else {
        ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "{}: {}", "knight/figure", bound.error());
      }
    }
    if (r.body_binding) continue;
    const std::vector<std::string>* names = models::model_joint_names(registry, r.body_model);
    const std::vector<std::array<float, 3>>* points = models::model_joint_points(registry, r.body_model);
    if (names == nullptr || points == nullptr) continue;
    std::expected<figures::FigureBinding, std::string> bound = figures::build_figure(r.rig, *names);
    if (!bound) {
      ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "{}: {}", r.body_model, bound.error());
      continue;
    }
    std::vector<ov_anim::Vec3> at;
    at.reserve(points->size());
    for (const auto& p : *points) at.push_back({p[0], p[1], p[2]});
    ov_anim::palette::side_frames(bound->skin.hands, at);
    r.body_palette.assign(bound->skin.joints.size(), ov_anim::kIdentityMatrix);
    r.body_binding = std::move(*bound);
  }
}

// The local player's own rower wears the dressed body's first look, bare-headed: the camera sits in his head.
std::uint64_t own_rower_parts() {
  namespace dressed = ov_assets::figures::dressed;
  const std::optional<std::size_t> head = dressed::head_part();
  if (!head) ov_base::fatal("the body has a head");
  const std::uint64_t start = dressed::part_index({}, 0, static_cast<std::uint32_t>(dressed::kDressedParts.size()));
  return start & ~(std::uint64_t{1} << *head);
}

// The rower of one boat.
void lay_out_rower(BoatsView& view, const BoatFrameInput& in, const ov_sim::view::BoatView& boat,
                   const BoatFrame& frame, std::optional<std::uint32_t> knight_tag) {
  BoatDraws& draws = view.draws;
  const std::uint32_t id = boat.seats[0];
  const bool own = in.player != 0 && id == in.player;
  const float t = boat.oars_idle != 0 ? kRestingStroke : static_cast<float>(boat.phase);
  BoatFrame seat = frame;
  for (std::size_t k = 0; k < 3; ++k) seat.position[k] += 0.2018f * frame.y[k] + 0.1f * frame.z[k];
  const Columns place = seat.columns();

  const auto found = std::lower_bound(in.views.begin(), in.views.end(), id,
                                      [](const ov_sim::view::EntityView& v, std::uint32_t key) { return v.id < key; });
  const bool knight = found != in.views.end() && found->id == id && found->kind == 0;
  if (knight && knight_tag) {
    const std::optional<LooksBytes> own_looks = in.looks ? in.looks(id) : std::nullopt;
    const LooksBytes looks = own_looks.value_or(kRowerLooks);
    const std::size_t index = own ? take_player_rower(view, looks) : rower_record_for(view.rowers, looks);
    RowerRecord& record = view.rowers[index];
    std::optional<std::uint32_t>& body = view.body_sheets[record.body_model == "body/woman_dressed" ? 1 : 0];
    if (!body && in.registry != nullptr) {
      if (const auto slot = models::model_slot_of(*in.registry, record.body_model)) body = slot->slot;
    }
    if (!body) return;  // its body model is not loaded yet
    const DressEntry& dress = record.dress[dress_entry_for(record, looks, found->looks_code)];
    if (!record.knight_binding || !record.body_binding) return;
    pose_rower(record, t, stowed_kind(found->combat_b15));
    ov_anim::palette::matrices(record.rig.rest, record.solved, std::span<const ov_anim::Mat4>(record.reference_fit),
                               record.knight_binding->skin.joints, record.knight_palette);
    // Both hands close on the oars' grips.
    ov_anim::palette::skin(record.rig.rest, record.solved, std::span<const ov_anim::Mat4>(record.body_fit),
                           record.body_binding->skin, 0.0f, 0.0f, {1.0f, 1.0f}, record.body_palette);
    const std::uint64_t body_parts = own ? own_rower_parts()
                                         : ov_assets::figures::dressed::hair_parts(looks[6], looks[9], looks[11]);
    BoatFigure worn{*body, body_parts, place, 0, 0, 0, 0, id};
    add_bones(draws, worn, record.body_palette);
    add_tints(draws, worn, dress.body_tint);
    draws.rowers.push_back(worn);
    BoatFigure kit{*knight_tag, figures::worn_kit_parts(), place, 0, 0, 0, 0, id};
    add_bones(draws, kit, record.knight_palette);
    add_tints(draws, kit, dress.kit);
    draws.rowers.push_back(kit);
    return;
  }
  if (!view.crew) return;
  CrewFigure& crew = *view.crew;
  pose_crew(crew, t);
  BoatFigure draw{kBoatModels[kManModel].key, own ? crew.headless : crew.oarsman, place, 0, 0, 0, 0, id};
  add_bones(draws, draw, crew.palette);
  draws.rowers.push_back(draw);
}

}  // namespace

void lay_out_boats(BoatsView& view, const BoatFrameInput& in) {
  view.draws.clear();
  if (in.registry != nullptr) {
    complete_bindings(view, *in.registry);
    if (!view.kit_sheet) {
      if (const auto slot = models::model_slot_of(*in.registry, "knight/figure")) view.kit_sheet = slot->slot;
    }
  }
  const std::optional<std::uint32_t> knight_tag = view.kit_sheet;
  for (const ov_sim::view::BoatView& boat : in.boats) {
    const std::uint32_t id = boat.index;
    const BoatFrame frame = boat_frame(boat, in.origin);
    const Columns hull = frame.columns();
    const std::uint32_t variant = boat_variant(id);
    view.draws.pieces.push_back(piece(kBoatModels[kHullModel].key, variant, hull, hull_seed(id)));
    view.draws.hulls.push_back(matrix_of(hull));
    for (const Columns& oar : oar_places(frame, oar_turns(boat))) {
      view.draws.pieces.push_back(piece(kBoatModels[kOarModel].key, variant, oar, oar_seed(id)));
    }
    if (boat.seats[0] != 0) lay_out_rower(view, in, boat, frame, knight_tag);
  }
}

namespace {

// Uploads every ready slot as the figure sheet of its tag, textured from the pictures its loading transcoded;
// the hull gives its mask shape, the man the crew figure.
void upload_ready(BoatsView& view, ov_render::models::MovingHandOver& drawn) {
  for (std::size_t i = 0; i < view.models.slots.size(); ++i) {
    auto* ready = std::get_if<SlotReady>(&view.models.slots[i]);
    if (ready == nullptr) continue;
    SlotReady sheet = std::move(*ready);
    view.models.slots[i] = SlotTaken{};
    ov_render::figures::queue_sheet(drawn.figures, kBoatModels[i].key, sheet.model,
                                    models::figure_pictures(sheet.textures), {});
    if (i == kHullModel) {
      view.hull_mask = hull_mask_shape(sheet.model);
      drawn.hulls.shape = view.hull_mask;
    }
    if (i != kManModel || !sheet.model.skin) continue;
    std::vector<std::string> joints, parts;
    for (const ov_assets::model::ModelJoint& joint : sheet.model.skin->joints) joints.push_back(joint.name);
    for (std::size_t p = sheet.model.variant_count; p < sheet.model.parts.size(); ++p) {
      const std::vector<std::uint64_t>& meshes = sheet.model.parts[p];
      parts.push_back(!meshes.empty() && meshes.front() < sheet.model.meshes.size()
                          ? sheet.model.meshes[meshes.front()].name
                          : std::string());
    }
    view.crew = crew_figure(joints, parts);
  }
}

void hand_over(BoatsView& view, ov_render::models::MovingHandOver& drawn, bool figures_held) {
  // Borrowed until the renderer's prepare step of this frame.
  drawn.hulls.hulls = std::span<const ov_render::Mat4>(view.draws.hulls);
  // Held figure lists stand as last frame left them, its boats and rowers among them: they are not pushed again.
  if (figures_held) return;
  ov_render::figures::FigureFrame& figures = ov_render::figures::use_figures(drawn.figures);
  for (const BoatFigure& draw : view.draws.pieces) {
    ov_render::figures::push_figure(figures, draw.sheet, draw.parts, draw.transform, {}, nullptr, draw.seed);
  }
  ov_render::figures::FigureLook& look = view.draws.look;
  for (const BoatFigure& draw : view.draws.rowers) {
    const auto tints = std::span<const Rgb>(view.draws.tints).subspan(draw.tints_start, draw.tint_count);
    look.tints.assign(tints.begin(), tints.end());
    const std::span<const ov_render::figures::Matrix> bones(view.draws.bones.data() + draw.bones_start, draw.bone_count);
    ov_render::figures::push_figure(figures, draw.sheet, draw.parts, draw.transform, bones,
                                    draw.tint_count == 0 ? nullptr : &look, draw.seed);
  }
}

// Whether the figures presenter holds the renderer's figure lists as last frame left them.
bool figures_held(const ov_ecs::World& play_world) {
  const auto* presented = play_world.get_resource<figures::Figures>();
  return presented != nullptr && presented->hold != 0;
}

void no_boats(BoatsView& view, ov_render::models::MovingHandOver& drawn) {
  view.draws.clear();
  hand_over(view, drawn, false);
}

}  // namespace

void present_boats(BoatsView& view, const std::optional<ov_render::water::HandOver>& water,
                   ov_render::models::MovingHandOver& drawn, std::uint8_t mode, const BoatFrameInput& in) {
  if (!water) {
    ov_base::fatal("a pass of the world's read before it was made (Renderer::world_ready)");
  }
  upload_ready(view, drawn);
  if (mode == 1) ov_render::figures::clear_figures(ov_render::figures::use_figures(drawn.figures));
  if (mode == 2 || !models_in(view)) {
    no_boats(view, drawn);
    return;
  }
  lay_out_boats(view, in);
  hand_over(view, drawn, in.figures_held);
}

void sync_boats(ov_ecs::World& play_world, std::optional<ov_render::water::HandOver>& water,
                ov_render::models::MovingHandOver& drawn, std::uint32_t player, std::uint8_t mode) {
  // The host, its waves and the origin looked up once for the wave block and the boats.
  const auto& host = play_world.resource<play::sim_host::SimHost>();
  const ov_ecs::World& sim = host.sim.world;
  const auto* waves = sim.get_resource<ov_sim::boating::WaterWaves>();
  const auto* origin = play_world.get_resource<ov_world::origin::RenderOrigin>();
  hand_wave_block(play_world, water, host, waves, origin);
  // A boats world without waves stops the program here, naming the missing resource.
  if (waves == nullptr) static_cast<void>(sim.resource<ov_sim::boating::WaterWaves>());
  // Worked on in its place rather than taken out of the world and put back: nothing of the step reads it
  // from the world, and the box's two moves cost more than the step's look-ups on a frame without boats.
  BoatsView& view = play_world.resource_mut<BoatsView>();
  auto* registry = play_world.get_resource_mut<models::ModelRegistry>();
  // Made whole, its function built in its place: assigned, it was built aside and swapped in, a store and a
  // wider load of the same bytes that stalled the frame.
  const BoatFrameInput in{view.boats,
                          host.views,
                          origin != nullptr ? origin->origin : std::array<double, 3>{},
                          player,
                          [&sim](std::uint32_t id) { return looks_of(sim, id); },
                          registry,
                          figures_held(play_world)};
  present_boats(view, water, drawn, mode, in);
}

void load_boat_models(ov_ecs::ResMut<BoatsView> view, ov_ecs::Res<ov_world::settle::Pending> pending,
                      ov_ecs::Res<ov_world::MenusOnly> menus) {
  static const JobStart& on_pool = *new JobStart([](std::move_only_function<void()> job) {
    ov_platform::jobs::spawn(std::move(job));
  });
  static const TextureBody& transcode = *new TextureBody(&textures::transcode_texture);
  pending->add(load_boat_models_with(view->models, menus->value, ov_render::texture_compression_byte(), on_pool,
                                     transcode));
}

void init_boats(ov_ecs::World& play_world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets reader) {
  play_world.insert_resource(new_boats_view(std::move(reader)));
  schedule.add_systems(ov_ecs::system<load_boat_models>());
}

}  // namespace ov_app::boats
