#include "ov_app/present/people/people.hpp"

#include "ov_anim/bodies.hpp"
#include "ov_anim/box_figures.hpp"
#include "ov_anim/palette.hpp"
#include "ov_anim/skin.hpp"
#include "ov_app/present/figures/figures.hpp"
#include "ov_app/present/people/acts.hpp"
#include "ov_app/present/people/bodies.hpp"
#include "ov_assets/figures/appearance.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::people {

namespace bodies = ov_anim::bodies;

namespace {

// A work station is worked at when it is of this kind and within this reach of the drawn position.
constexpr std::uint8_t kStationKind = 1;
constexpr double kStationReach = 1.5;
// The person hash's mix of a track's start point.
constexpr std::uint32_t kStartMix = 0x8ff9ebc4u;
// A look target sits this far above the body's feet.
constexpr double kEyeRaise = 1.62;
// The trader looks at the nearest body within this reach, waves at one nearer than the first and waves
// again once it went beyond the second.
constexpr double kTraderSight = 9.0, kTraderWave = 3.5, kTraderForget = 6.0;

float relative(double world, double origin) { return static_cast<float>(world - origin); }

ov_anim::Vec3 render_point(const Spot& s, const std::array<double, 3>& origin) {
  return {relative(s.x, origin[0]), relative(s.y, origin[1]), relative(s.z, origin[2])};
}

Spot mix(const Spot& a, const Spot& b, double s) {
  return {a.x * s + b.x * (1.0 - s), a.y * s + b.y * (1.0 - s), a.z * s + b.z * (1.0 - s)};
}

const BodyPoint* find_body(std::span<const BodyPoint> bodies, std::uint32_t id) {
  const auto it = std::lower_bound(bodies.begin(), bodies.end(), id,
                                   [](const BodyPoint& b, std::uint32_t key) { return b.id < key; });
  return it != bodies.end() && it->id == id ? &*it : nullptr;
}

// Sets a member's activity. A clip that does not open with an intro starts at the person's own point of its
// span, so that persons who take up one act together do not move as one.
void play_activity(People& people, std::uint32_t member, std::uint16_t activity, std::uint32_t id) {
  ov_anim::animator::Animator& a = *people.crowd.figure(member).animator;
  if (a.activity == activity) return;
  people.crowd.set_activity(people.clips->set, member, activity);
  ov_anim::Track& track = a.track;
  if (!track.playing || track.stage == 0) return;
  const auto& clip = people.clips->set.activity_set.clips[track.playing->clip];
  if (!(clip.duration > 0.0f)) return;
  track.playing->time = dress::person_hash(id, kStartMix) * clip.duration;
}

// The fit that carries a body model made on the reference body of the dress's body code onto the person's own
// rig: the build type's breadth, the girth eased toward 1 and the head's size, then the belly's girth.
std::vector<ov_anim::Mat4> body_fit(const ov_anim::Rig& rig, const Dress& dressed) {
  constexpr std::array<float, 4> kBreadth{0.94f, 1.0f, 1.1f, 1.07f};
  const ov_assets::figures::appearance::Appearance& a = dressed.appearance;
  ov_anim::palette::BodyWidths widths;
  widths.torso = kBreadth[std::min<std::uint8_t>(dressed.build, 3)];
  widths.limbs = (std::clamp(static_cast<float>(a.girth), 0.85f, 1.25f) - 1.0f) * 0.7f + 1.0f;
  widths.head = a.head_scale > 0.0 ? static_cast<float>(a.head_scale) : 1.0f;
  return ov_anim::palette::fit_pose(ov_anim::palette::fit_body(rig, dressed.height, dressed.body_code, widths), rig.rest,
                                    dressed.height, static_cast<float>(a.belly));
}

// The gear figure a dress carries its props on, with the body's fit; none without props or a gear figure.
std::optional<ov_anim::crowd::ClipOn> carried_gear(const People& people, const Dress& dressed,
                                                   const std::optional<std::vector<ov_anim::Mat4>>& fit) {
  if (!people.gear || dressed.look.prop_mask == 0) return std::nullopt;
  return ov_anim::crowd::ClipOn{people.gear->skin, fit};
}

// The crowd skin of a dress's row (the stand-in mannequin's without one).
std::uint16_t skin_of(const People& people, const Dress& dressed) {
  for (const std::optional<DrawnBody>& body : people.bodies) {
    if (body && body->row == dressed.row) return body->skin;
  }
  return 0;
}

std::uint32_t add_member(People& people, const Dress& dressed, std::int32_t seed, const Spot& at, float heading) {
  const ov_anim::PeopleClips& clips = *people.clips;
  const auto id = static_cast<std::uint32_t>(seed);
  const dress::MotionTraits traits = dress::motion_traits(id, dressed.build, dressed.age_class, dressed.garment);
  // The rare flag makes the person's tracks prefer the activities' alternative variants; the animator's own
  // draws take a seed apart from the looks'.
  ov_anim::animator::Animator a =
      ov_anim::crowd::person_animator(clips.set, id * 31u + 1u, dressed.measures, traits.rare ? 1 : 0);
  // The person walks and runs with its gait class's cycle.
  const std::uint8_t gait = dress::gait_class(dressed.age_class, dressed.female, dressed.garment,
                                              dressed.body == dress::kChild);
  a.run_clip = clips.run_table.run;
  for (const ov_anim::RunClip& run : clips.run_table.runs) {
    if (run.variant == gait) a.run_clip = run.clip;
  }
  for (const dress::PostureBone& bone : dress::posture(traits)) {
    if (const std::optional<std::uint16_t> b = a.rig.find(bone.bone)) a.posture.rotations[*b] = bone.rotation;
  }
  std::optional<std::vector<ov_anim::Mat4>> fit = body_fit(a.rig, dressed);
  std::optional<ov_anim::crowd::ClipOn> gear = carried_gear(people, dressed, fit);
  const ov_anim::Vec3 p = render_point(at, people.origin);
  const std::uint32_t handle =
      people.crowd.add(std::move(a), skin_of(people, dressed), p, heading, p, std::move(fit), std::move(gear));
  play_activity(people, handle, clips.acts[acts::kIdle], id);
  return handle;
}

// Starts gesture `gesture` (none: 255) on a member and fades every other held one out.
void play_gesture(People& people, std::uint32_t member, std::uint8_t gesture) {
  const ov_anim::PeopleClips& clips = *people.clips;
  ov_anim::animator::Animator& a = *people.crowd.figure(member).animator;
  for (std::uint8_t g = acts::kTalk; g <= acts::kRainHunch; ++g) {
    if (g == gesture) continue;
    for (ov_anim::animator::Layer& layer : a.layers) {
      if (layer.request == clips.layers[g].layer && (layer.target > 0.0f || layer.weight > 0.01f)) layer.target = 0.0f;
    }
  }
  if (gesture < clips.layers.size()) a.update(clips.set, clips.layers[gesture].layer);
}

void remove_record(People& people, std::size_t at) {
  PersonRecord& gone = people.persons[at];
  people.crowd.remove(gone.member);
  people.index[gone.person] = -1;
  if (at + 1 != people.persons.size()) {
    gone = std::move(people.persons.back());
    people.index[gone.person] = static_cast<std::int32_t>(at);
  }
  people.persons.pop_back();
}

// Whether the simulation's ground under world (x, z) is loaded; never without one.
bool ground_loaded(const PeopleFrame& frame, double x, double z) {
  return frame.world != nullptr && frame.world->area_loaded(x, z, x, z);
}

// A figure's move; `planted` lets its feet and lag follow the crowd's ground probe, else it stands at its own
// height.
ov_anim::crowd::CrowdMove place_move(const People& people, const Spot& shown, float heading, bool planted,
                                     std::optional<ov_anim::Vec3> look) {
  ov_anim::crowd::CrowdMove move;
  move.position = render_point(shown, people.origin);
  move.heading = heading;
  if (!planted) move.ground = move.position.y;
  move.look = look;
  return move;
}

std::optional<ov_anim::Vec3> look_at(const People& people, std::span<const BodyPoint> bodies, std::uint32_t id) {
  if (id == 0) return std::nullopt;
  const BodyPoint* body = find_body(bodies, id);
  if (body == nullptr) return std::nullopt;
  return render_point({body->x, body->y + kEyeRaise, body->z}, people.origin);
}

void sync_trader(People& people, const PeopleFrame& frame) {
  if (!frame.trader) {
    if (people.trader) people.crowd.remove(people.trader->member);
    people.trader.reset();
    return;
  }
  const TraderPlace& place = *frame.trader;
  const Spot at{place.x, place.y, place.z};
  if (!people.trader) {
    dress::DressRequest request;
    request.role = 11;
    request.wealth = 2;
    request.age = 45.0;
    request.seed = static_cast<std::uint32_t>(kTraderSeed);
    TraderFigure figure;
    figure.dress = make_dress(request, 0);
    dress_body(people, figure.dress);
    figure.heading = static_cast<float>(place.heading);
    figure.member = add_member(people, figure.dress, kTraderSeed, at, figure.heading);
    people.trader = figure;
  }
  TraderFigure& trader = *people.trader;
  trader.shown = at;
  const BodyPoint* nearest = nullptr;
  double best = kTraderSight * kTraderSight;
  for (const BodyPoint& body : frame.bodies) {
    const double dx = body.x - place.x, dy = body.y - place.y, dz = body.z - place.z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (d2 <= best) {
      best = d2;
      nearest = &body;
    }
  }
  std::optional<ov_anim::Vec3> look;
  if (nearest == nullptr) {
    trader.greeted = 0;
  } else {
    look = render_point({nearest->x, nearest->y + kEyeRaise, nearest->z}, people.origin);
    const double d = std::sqrt(best);
    if (d < kTraderWave && trader.greeted == 0) {
      trader.greeted = 1;
      play_gesture(people, trader.member, acts::kWave);
    } else if (d > kTraderForget) {
      trader.greeted = 0;
    }
  }
  trader.heading = static_cast<float>(turn_toward(trader.heading, place.heading, frame.dt));
  people.crowd.set_move(trader.member,
                        place_move(people, at, trader.heading, ground_loaded(frame, place.x, place.z), look));
}

void sync_person(People& people, const PeopleFrame& frame, const ov_sim::view::PersonView& view) {
  const ov_anim::PeopleClips& clips = *people.clips;
  const std::uint32_t index = view.realm_index;
  const dress::DressRequest& request = people.requests[index];
  const Planar target{view.x, view.z};
  const bool standing = view.walk == 0.0;
  const bool settled = view.settled != 0;
  const std::uint8_t doing = view.act;
  if (people.index[index] < 0) {
    PersonRecord record;
    record.person = index;
    record.seed = static_cast<std::int32_t>(request.seed);
    record.role = request.role;
    record.dress = make_dress(request, 0);
    dress_body(people, record.dress);
    record.smoothed = record.last_stand = target;
    record.talk_phase = static_cast<double>(request.seed % 200) / 10.0;
    record.heading = static_cast<float>(view.heading);
    record.member = add_member(people, record.dress, record.seed, {view.x, view.y, view.z}, record.heading);
    people.index[index] = static_cast<std::int32_t>(people.persons.size());
    people.persons.push_back(std::move(record));
  }
  PersonRecord& r = people.persons[static_cast<std::size_t>(people.index[index])];
  r.stamp = people.stamp;
  r.smoothed = follow_position(r.smoothed, target, !standing, frame.dt);
  const Spot live{r.smoothed.x, view.y, r.smoothed.z};

  const bool sleeping = doing == 19 && settled;
  if (sleeping && !r.bed) {
    if (const std::optional<std::size_t> bed = choose_bed(frame.beds, live)) {
      const Spot& b = frame.beds[*bed].at;
      // Forward is (−sin, −cos): backward along the heading is +sin, +cos.
      const ov_base::SinCos turn = ov_base::sin_cos(view.heading);
      r.bed = Spot{b.x + kBedBack * turn.sin, b.y, b.z + kBedBack * turn.cos};
      r.stand = live;
      r.bed_change = people.clock;
    }
  } else if (!sleeping && r.bed) {
    r.stand = r.bed;
    r.bed.reset();
    r.bed_change = people.clock;
  }
  const double t = people.clock - r.bed_change;
  r.shown = live;
  if (r.bed) {
    r.shown = bed_blend(true, t, *r.bed, *r.stand, live);
  } else if (r.stand && t < 3.0) {
    r.shown = bed_blend(false, t, Spot{}, *r.stand, live);
  }
  r.lying = r.bed || (r.stand && t < 3.2) ? 1 : 0;
  r.heading = static_cast<float>(turn_toward(r.heading, view.heading, frame.dt));

  // A woodworker or quarryman at work, standing short of its spot, works at its own station when that lies
  // within reach: the station's trade word gives the act and, for some, what it holds.
  std::optional<acts::StationAct> station;
  if (standing && !settled && (doing == 2 || doing == 8) && (r.role == 12 || r.role == 16) && request.station &&
      request.station->kind == kStationKind) {
    const double dx = request.station->x - r.smoothed.x, dz = request.station->z - r.smoothed.z;
    if (dx * dx + dz * dz <= kStationReach * kStationReach) station = acts::station_act(request.station->word);
  }
  const double moved = std::hypot(r.smoothed.x - r.last_stand.x, r.smoothed.z - r.last_stand.z);
  const std::uint8_t code = station && station->dress_code
                                ? *station->dress_code
                                : acts::dress_code(doing, standing, settled, r.dress.held, r.dress_code, moved);
  r.lift = acts::lift_step(r.lift, doing, standing, r.dress.height, static_cast<float>(frame.dt));
  if (code != r.dress_code) {
    const bool carried = people.crowd.figure(r.member).clip_on.has_value();
    r.dress = make_dress(request, code);
    dress_body(people, r.dress);
    // The props ride on the gear figure: it comes and goes with them.
    if (const bool carries = people.gear && r.dress.look.prop_mask != 0; carries != carried) {
      const ov_anim::crowd::CrowdFigure& member = people.crowd.figure(r.member);
      people.crowd.set_clip(r.member, carried_gear(people, r.dress, member.fit));
    }
    r.dress_code = code;
    r.gesture = acts::kUnchosen;
  }
  if (r.dress_code == 0 || doing == 6) r.last_stand = r.smoothed;

  const acts::ActChoice choice =
      acts::choose_act(doing, standing, false, station ? std::optional<std::uint8_t>(station->act) : std::nullopt,
                       r.dress.held, r.bed.has_value(), r.seed);
  const std::uint8_t gesture = acts::corrected_gesture(choice.gesture, doing, r.role, view.walk, settled, frame.rain,
                                                       r.seed, people.clock, r.talk_phase);
  Spot drawn = r.shown;
  if (r.lift > 0.01f) drawn.y += r.lift;
  // The feet follow the ground only on the move out of bed and on loaded terrain: a settled, seated or lying
  // figure keeps its clip's feet, and one on a floor (its view's own height) stands on that floor.
  const bool planted =
      !settled && r.lying == 0 && r.lift <= 0.01f && view.has_height == 0 && ground_loaded(frame, r.shown.x, r.shown.z);
  people.crowd.set_move(r.member,
                        place_move(people, drawn, r.heading, planted, look_at(people, frame.bodies, view.look_at)));
  std::uint16_t activity = clips.acts[choice.act];
  if (standing && doing == acts::kKeepShop) {
    if (!r.shop) r.shop = clips.set.activity_named(acts::shop_activity(request.shop));
    activity = *r.shop;
  }
  if (activity != r.act || gesture != r.gesture) {
    r.act = activity;
    r.gesture = gesture;
    play_activity(people, r.member, activity, static_cast<std::uint32_t>(r.seed));
    play_gesture(people, r.member, gesture);
  }
}

}  // namespace

Dress make_dress(const dress::DressRequest& request, std::uint8_t code) {
  namespace looks = ov_assets::figures::appearance;
  const dress::DressClass dressed = dress::dress_class(request);
  dress::DressInput input = dress::dress_input(request, dressed);
  if (code != 0) {
    const acts::Holding holding = acts::holding(code, dressed.held, request.sex);
    input.held = holding.held;
    if (holding.carry) input.options[7] = *holding.carry;
    if (holding.hand) input.options[2] = *holding.hand;
    if (holding.side) input.options[6] = *holding.side;
  }
  // The eight option bytes in the looks builder's order: armed, scabbard, pack, uniform, extra prop, sex, sack
  // and fiddle.
  looks::AppearanceOverrides overrides;
  overrides.age_given = 1;
  overrides.age = request.age;
  overrides.armed = input.options[0];
  overrides.scabbard = input.options[1];
  overrides.pack = input.options[2];
  overrides.uniform = input.options[3];
  overrides.extra_prop = input.options[4];
  overrides.sex = input.options[5];
  overrides.sack = input.options[6];
  overrides.fiddle = input.options[7];
  overrides.wealth = request.wealth;
  overrides.tool = input.held;
  const looks::Appearance a = looks::draw_appearance(request.seed, dressed.dress_class, overrides);
  Dress d;
  d.appearance = a;
  d.height = static_cast<float>(a.height);
  d.measures = bodies::body_measures(d.height, 0.0f, 0.0f, 0.0f, bodies::BodyKind::ManOrFolk);
  d.options = input.options;
  d.female = a.female != 0;
  d.age_class = static_cast<std::uint8_t>(a.age_class);
  d.build = static_cast<std::uint8_t>(a.stature);
  d.garment = static_cast<std::uint8_t>(a.garment);
  // The man's body takes a figure that needs the folk man's props, mail or kettle hat (outfit 6); a sack alone
  // is drawn beside the woman and the child.
  d.body = dress::body_slot(ov_assets::figures::looks::covered(a), static_cast<std::uint8_t>(a.hat), d.age_class,
                            d.female, d.height);
  d.held = input.held;
  d.class_item = dressed.held;
  d.skin = a.skin;
  d.main = a.main_colour;
  d.second = a.second_colour;
  d.leather = a.leather;
  return d;
}

void dress_body(const People& people, Dress& dress) {
  namespace looks = ov_assets::figures::looks;
  using ov_assets::figures::appearance::Body;
  const ov_assets::figures::appearance::Appearance& a = dress.appearance;
  const auto measures = [&](bodies::BodyKind kind) {
    return bodies::body_measures(dress.height, static_cast<float>(a.leg_length), static_cast<float>(a.shoulder_width),
                                static_cast<float>(a.hip_width), kind);
  };
  dress.row = 0;
  dress.body_code = 4;
  dress.look = {};
  dress.measures = measures(bodies::BodyKind::ManOrFolk);
  if (!people.bodies[dress::kMan]) return;
  const DrawnBody* drawn = &*people.bodies[dress::kMan];
  std::optional<looks::FigureLook> look;
  if (dress.body != dress::kMan && people.bodies[dress.body]) {
    const DrawnBody& slot = *people.bodies[dress.body];
    const bool woman = dress.body == dress::kWoman;
    if (slot.row <= 3) {
      look = looks::pick_variant(a, woman ? Body::Woman : Body::Child, slot.parts);
    } else {
      // The body slot sends a figure that needs the folk man's props, mail or kettle hat to the man by the
      // test the folk looks make (`looks::covered`, the same child rule): a folk woman or child given one
      // means the two went apart.
      std::optional<looks::FigureLook> folk = looks::choose_looks(a, slot.parts);
      if (!folk || folk->body == Body::Man) ov_base::fatal("a folk body's villager is drawn by the folk");
      look = std::move(folk);
    }
    if (look) {
      drawn = &slot;
      dress.measures = measures(slot.row == 2   ? bodies::BodyKind::DressedWoman
                                : slot.row == 3 ? bodies::BodyKind::DressedChild
                                                : bodies::BodyKind::ManOrFolk);
      constexpr std::array<std::uint8_t, 6> kCodes{4, 4, 5, 6, 1, 2};
      dress.body_code = kCodes[slot.row];
    }
  }
  if (!look) look = looks::pick_variant(a, Body::Man, drawn->parts);
  dress.look = std::move(*look);
  dress.row = drawn->row;
}

bool set_bodies(People& people, std::span<const BodyModel> models) {
  const ov_anim::Rig& rig = people.clips->rig;
  std::vector<ov_anim::palette::SkinModel> skins{people.crowd.bodies.front()};
  std::optional<DrawnBody> gear;
  std::array<std::optional<DrawnBody>, 3> bodies;
  for (const BodyModel& model : models) {
    const std::vector<std::string> names(model.joints.begin(), model.joints.end());
    std::expected<figures::FigureBinding, std::string> bound = figures::build_figure(rig, names);
    if (bound) {
      if (auto checked = ov_anim::palette::check_skin_model(bound->skin, rig.bones.size()); !checked) {
        bound = std::unexpected(std::move(checked.error()));
      }
    }
    if (!bound) {
      ov_base::log(ov_base::LogLevel::Debug, "ov_app::people", "body row {}: {}", model.row, bound.error());
      ov_base::log(ov_base::LogLevel::Warn, "ov_app::people", "{}: its joints aren't the humanoid's: no people drawn",
                   kBodyTable[model.row]);
      return false;
    }
    std::vector<ov_anim::Vec3> at;
    at.reserve(model.points.size());
    for (const std::array<float, 3>& point : model.points) at.push_back({point[0], point[1], point[2]});
    if (at.size() == bound->skin.joints.size()) ov_anim::palette::side_frames(bound->skin.hands, at);
    const DrawnBody drawn{model.row, model.sheet, model.parts, static_cast<std::uint16_t>(skins.size())};
    skins.push_back(std::move(bound->skin));
    if (model.row == 0) gear = drawn;
    if (model.row == 1) bodies[dress::kMan] = drawn;
    if (model.row == 2 || (model.row == 4 && !bodies[dress::kWoman])) bodies[dress::kWoman] = drawn;
    if (model.row == 3 || (model.row == 5 && !bodies[dress::kChild])) bodies[dress::kChild] = drawn;
  }
  if (!gear || !bodies[dress::kMan]) {
    ov_base::log(ov_base::LogLevel::Warn, "ov_app::people", "no man to draw: no people drawn");
    return false;
  }
  for (const std::uint8_t body : {dress::kWoman, dress::kChild}) {
    if (bodies[body]) continue;
    ov_base::log(ov_base::LogLevel::Warn, "ov_app::people", "{}: not drawn: no people drawn",
                 kBodyTable[body == dress::kWoman ? 2 : 3]);
    return false;
  }
  // Every member is made again on its new body: the persons come back on the next frame, the trader too.
  for (const PersonRecord& r : people.persons) people.crowd.remove(r.member);
  people.persons.clear();
  std::fill(people.index.begin(), people.index.end(), -1);
  if (people.trader) people.crowd.remove(people.trader->member);
  people.trader.reset();
  people.crowd.bodies = std::move(skins);
  people.gear = gear;
  people.bodies = bodies;
  return true;
}

People make_people(std::shared_ptr<const ov_anim::PeopleClips> clips) {
  People people;
  people.crowd.bodies.push_back(ov_anim::box_figures::mannequin_skin(clips->rig));
  people.clips = std::move(clips);
  return people;
}

void take_plans(People& people, const void* snapshot, std::vector<dress::DressRequest> requests) {
  for (const PersonRecord& r : people.persons) people.crowd.remove(r.member);
  people.persons.clear();
  people.index.clear();
  if (people.trader) people.crowd.remove(people.trader->member);
  people.trader.reset();
  people.snapshot = snapshot;
  people.requests = std::move(requests);
}

void sync_people(People& people, const PeopleFrame& frame) {
  if (people.requests.empty() || !people.clips) return;
  if (people.seen_origin && frame.origin != people.origin) {
    people.crowd.shift_origin({relative(people.origin[0], frame.origin[0]), relative(people.origin[1], frame.origin[1]),
                               relative(people.origin[2], frame.origin[2])});
  }
  people.origin = frame.origin;
  people.seen_origin = true;
  people.clock += frame.dt;
  people.stamp += 1;
  if (people.index.size() < people.requests.size()) people.index.resize(people.requests.size(), -1);

  for (const ov_sim::view::PersonView& view : frame.views) {
    if (view.realm_index < people.requests.size()) sync_person(people, frame, view);
  }
  sync_trader(people, frame);
  for (const Reaction& reaction : frame.reactions) {
    const std::optional<std::uint8_t> gesture = acts::reaction_gesture(reaction.kind);
    if (!gesture || reaction.person >= people.index.size() || people.index[reaction.person] < 0) continue;
    play_gesture(people, people.persons[static_cast<std::size_t>(people.index[reaction.person])].member, *gesture);
  }
  for (std::size_t i = people.persons.size(); i-- > 0;) {
    if (people.persons[i].stamp != people.stamp) remove_record(people, i);
  }
  if (people.crowd.figures.empty()) return;
  people.crowd.plan(render_point({frame.viewer[0], frame.viewer[1], frame.viewer[2]}, people.origin),
                    static_cast<float>(frame.dt));
  // Only planted figures ask the probe; the others carry their own ground.
  TerrainProbe probe;
  probe.world = frame.world;
  probe.origin = people.origin;
  const ov_anim::GroundQuery* ground = frame.world != nullptr ? &probe : nullptr;
  if (frame.workers) {
    const ov_anim::crowd::SplitPlan split =
        ov_anim::crowd::split_plan(people.crowd.figures.size(), people.crowd.due, *frame.workers);
    ov_anim::crowd::run(people.crowd, ground, people.clips->set, split);
  } else {
    ov_anim::crowd::run(people.crowd, ground, people.clips->set);
  }
}

const PersonRecord* find_person(const People& people, std::uint32_t person) {
  if (person >= people.index.size() || people.index[person] < 0) return nullptr;
  return &people.persons[static_cast<std::size_t>(people.index[person])];
}

std::optional<std::size_t> choose_bed(std::span<const Bed> beds, const Spot& at) {
  std::optional<std::size_t> best;
  double best_d2 = kBedReach * kBedReach;
  for (std::size_t i = 0; i < beds.size(); ++i) {
    const Bed& bed = beds[i];
    if (!bed.free || std::abs(bed.at.y - at.y) > kBedRise) continue;
    const Planar spot = bed.spot.value_or(Planar{bed.at.x, bed.at.z});
    const double dx = spot.x - at.x, dz = spot.z - at.z;
    const double d2 = dx * dx + dz * dz;
    if (d2 <= best_d2 && (!best || d2 < best_d2)) {
      best = i;
      best_d2 = d2;
    }
  }
  return best;
}

float TerrainProbe::height_at(float x, float z) const {
  if (world == nullptr) return 0.0f;
  return static_cast<float>(world->height_at(static_cast<double>(x) + origin[0], static_cast<double>(z) + origin[2]) -
                            origin[1]);
}

Spot bed_blend(bool in_bed, double t, const Spot& bed, const Spot& stand, const Spot& live) {
  if (in_bed) return mix(bed, stand, ov_base::smoothstep01((t - 3.4) / 1.6));
  if (t >= 3.0) return live;
  return mix(live, stand, ov_base::smoothstep01((t - 1.5) / 1.5));
}

}  // namespace ov_app::people
