// This file defines the people presenter, `People`: the play world's record of every townsperson drawn this
// frame, one crowd member each, and `sync_people`, its frame step.
//
// Each frame the step shifts the crowd when the render origin moved, then for every person view of the frame
// (motion.hpp blends them between the two latest snapshots): a person seen for the first time is
// dressed (dress.hpp) and given a crowd member; a standing person's drawn place eases toward its view
// and jumps from 1.5 m; a sleeper settled beside a free bed of its house waits 3.4 s and lies down over 1.6 s,
// and on waking lies 1.5 s longer and gets up over 1.5 s; the heading turns the short way; the act, gesture,
// held item and seat lift follow acts.hpp; the member looks at the body the person looks at. The
// travelling trader stands at his stall and waves once at a body that comes within 3.5 m, again only after it
// went beyond 6 m. Reactions of the frame play their once-gestures. A person not seen this frame loses its
// member the same frame. Then the crowd plans its tiers under the budget and steps the due members, split
// over the job threads (`ov_anim::crowd::run`).
//
// A new day-plans snapshot (`take_plans`) removes every person and the trader; they come back as new persons
// on the next frame. Main thread only; the crowd's steps run on the job threads inside the step.
#pragma once

#include "ov_anim/crowd.hpp"
#include "ov_anim/people_clip_set.hpp"
#include "ov_app/present/people/dress.hpp"
#include "ov_app/present/people/motion.hpp"
#include "ov_assets/figures/appearance.hpp"
#include "ov_assets/figures/looks.hpp"
#include "ov_sim/view/people_views.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ov_app::people {

// The trader's looks seed; also the seed his figure is drawn with.
inline constexpr std::int32_t kTraderSeed = 31443;
// A bed is taken within this far horizontally and this far in height of the sleeper.
inline constexpr double kBedReach = 0.5;
inline constexpr double kBedRise = 1.5;
// The sleeper lies this far behind the bed's point along its heading.
inline constexpr double kBedBack = 0.17;

// What a person's figure wears, drawn once from its dress request: its height, body and colours (packed
// sRGB 0xRRGGBB), and the option bytes and held item the looks were built with. Once the presenter has its
// body models, `dress_body` adds the row that draws it, its body measures and the look of that row's model.
struct Dress {
  ov_assets::figures::appearance::Appearance appearance;
  ov_assets::figures::looks::FigureLook look;  // the parts, props and 16 tone tints of the drawing row
  ov_anim::BodyProportions measures;           // the rig's
  std::uint8_t row = 0;        // the body table row drawn with; 0 the stand-in mannequin
  std::uint8_t body_code = 4;  // the reference body of the fits: 4 man, 5 and 1 woman, 6 and 2 child
  float height = 1.72f;
  std::array<std::uint8_t, 8> options{};  // option 1 first
  std::uint8_t body = dress::kMan;
  std::uint8_t held = 0;
  std::uint8_t class_item = 0;  // the dress class's own held item
  std::uint8_t age_class = 1;
  std::uint8_t build = 1;
  std::uint8_t garment = 0;
  bool female = false;
  std::uint32_t skin = 0, main = 0, second = 0, leather = 0;
};
// The dress of a request under dress code `code` (acts.hpp): the dress input of its dress class, whose held
// item and carry, hand and side options the code replaces unless it is 0; the looks are drawn from the
// request's seed.
Dress make_dress(const dress::DressRequest& request, std::uint8_t code);

// A body model of the table the crowd draws people with, as the game hands it over once loaded: its row (0
// the gear figure, 1 man, 2 or 4 woman, 3 or 5 child), its figure sheet and part count, and its skin joints'
// names and bind points.
struct BodyModel {
  std::uint8_t row = 0;
  std::uint32_t sheet = 0;
  std::uint32_t parts = 0;
  std::span<const std::string> joints;
  std::span<const std::array<float, 3>> points;
};
// A bound body: its row, sheet and part count, and its skin in the crowd's bodies.
struct DrawnBody {
  std::uint8_t row = 0;
  std::uint32_t sheet = 0;
  std::uint32_t parts = 0;
  std::uint16_t skin = 0;
};

struct Spot {
  double x = 0.0, y = 0.0, z = 0.0;
  friend bool operator==(const Spot&, const Spot&) = default;
};

struct PersonRecord {
  std::optional<Spot> bed;    // the lying spot while in bed
  std::optional<Spot> stand;  // the spot the figure blends from or to
  Dress dress;
  Planar smoothed;
  Planar last_stand;
  Spot shown;                // where the figure is drawn this frame (world)
  double bed_change = -1e9;  // presenter clock
  double talk_phase = 0.0;
  std::uint64_t stamp = 0;
  std::uint16_t act = 0xFFFF;  // the activity in play
  std::optional<std::uint16_t> shop;  // the shopkeeper's activity, looked up once
  std::uint8_t gesture = 254;  // 255 none, 254 nothing chosen yet
  std::uint32_t person = 0;
  std::uint32_t member = 0;  // crowd handle
  std::int32_t seed = 0;
  float heading = 0.0f;
  float lift = 0.0f;
  std::uint8_t dress_code = 0;
  std::uint8_t role = 0;
  std::uint8_t lying = 0;
};

struct TraderFigure {
  Dress dress;
  Spot shown;
  std::uint32_t member = 0;
  float heading = 0.0f;
  std::uint8_t greeted = 0;
};

// A bed of the houses: its lying point, whether it is free, and where a sleeper settles beside it to take it
// (the spot its day plan sends it to; none: the lying point).
struct Bed {
  Spot at;
  bool free = true;
  std::optional<Planar> spot;
};
// A body a person or the trader may look at.
struct BodyPoint {
  std::uint32_t id = 0;
  double x = 0.0, y = 0.0, z = 0.0;
};
struct Reaction {
  std::uint32_t person = 0;
  std::uint8_t kind = 0;
};
struct TraderPlace {
  double x = 0.0, y = 0.0, z = 0.0;
  double heading = 0.0;
};

// One frame's input, built by the game step.
struct PeopleFrame {
  std::optional<TraderPlace> trader;
  std::span<const ov_sim::view::PersonView> views;  // in person order
  std::span<const BodyPoint> bodies;                // by id
  std::span<const Reaction> reactions;
  std::span<const Bed> beds;
  // The simulation's ground: the crowd's feet and lag follow its heights where it is loaded; none: every
  // figure stands at its view's height.
  const ov_sim::ground::WorldAccess* world = nullptr;
  std::array<double, 3> origin{};
  std::array<double, 3> viewer{};
  double dt = 0.0;
  float rain = 0.0f;
  std::optional<std::uint64_t> workers;  // the crowd's split; none: this machine's job threads
};

struct People {
  std::shared_ptr<const ov_anim::PeopleClips> clips;
  ov_anim::Crowd crowd;  // its body 0 the stand-in mannequin
  std::optional<DrawnBody> gear;               // the gear figure, row 0
  std::array<std::optional<DrawnBody>, 3> bodies;  // man, woman, child; none before the models loaded
  std::vector<std::int32_t> index;  // person → record, −1 none
  std::vector<PersonRecord> persons;
  std::optional<TraderFigure> trader;
  std::vector<dress::DressRequest> requests;  // one per person of the snapshot in use
  const void* snapshot = nullptr;             // the day plans the requests were made from
  double clock = 0.0;
  std::uint64_t stamp = 0;
  std::array<double, 3> origin{};
  bool seen_origin = false;
};

// A new presenter over `clips` (the crowd's one body is the stand-in mannequin of the clips' rig).
People make_people(std::shared_ptr<const ov_anim::PeopleClips> clips);

// Binds the body models to the clips' rig and draws everyone with them from now on: the man's (row 1), the
// woman's (2, else 4) and the child's (3, else 5) bodies and the gear figure (row 0). Every drawn person and
// the trader are made again on the next frame. False, changing nothing, with one warning naming the cause,
// when a model's joints are not the humanoid's or the gear figure, the man, the woman or the child is missing;
// the game step tries again each frame, so the warning repeats while the cause lasts.
bool set_bodies(People& people, std::span<const BodyModel> models);

// The row, measures, fit reference and look of the presenter's body for a dress: the man's for a covered
// figure, else by its body slot. A folk body (rows 4, 5) given a figure whose looks need the folk man's stops
// the program with "a folk body's villager is drawn by the folk": the body slot never gives it one. Without
// body models the stand-in mannequin, on the man's measures.
void dress_body(const People& people, Dress& dress);

// Takes a new day-plans snapshot: every person's member and the trader's go, the requests are replaced.
void take_plans(People& people, const void* snapshot, std::vector<dress::DressRequest> requests);

// The frame step described above. Nothing without requests.
void sync_people(People& people, const PeopleFrame& frame);

// The record of person `person`, none when it is not drawn.
const PersonRecord* find_person(const People& people, std::uint32_t person);

// The bed a settled sleeper at `at` takes: the nearest free one whose spot lies within `kBedReach`
// horizontally and whose lying point within `kBedRise` in height.
std::optional<std::size_t> choose_bed(std::span<const Bed> beds, const Spot& at);

// The crowd's ground probe over the simulation's ground: for a render-space point, the terrain's height at the
// world point less the origin's height.
struct TerrainProbe final : ov_anim::GroundQuery {
  const ov_sim::ground::WorldAccess* world = nullptr;
  std::array<double, 3> origin{};
  float height_at(float x, float z) const override;
};

// Where a figure lies or stands `t` seconds after going to bed (`in_bed`) or leaving it: beside the bed for
// 3.4 s, lying down over 1.6 s; after waking lying 1.5 s longer, getting up over 1.5 s. `stand` is the spot
// beside the bed, `live` the person's place now.
Spot bed_blend(bool in_bed, double t, const Spot& bed, const Spot& stand, const Spot& live);

}  // namespace ov_app::people
