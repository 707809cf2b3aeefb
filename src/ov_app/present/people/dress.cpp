/*
 * Turns a realm person into the inputs of the looks builder and, separately, into its bearing and
 * motion. `dress_request` gathers the facts, `dress_class` reads the role from them, and
 * `dress_input` needs both results to settle the option bytes and the held item. The second path
 * starts from the person's id: `person_hash` feeds `motion_traits`, whose result `posture` turns
 * into bone rotations. The functions share no state, so the two paths can run in either order.
 */
#include "ov_app/present/people/dress.hpp"

#include "ov_rules/people/realm_fields.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::people::dress {

namespace {

// Matches inside longer words too, so "master cooper" counts as "cooper".
bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// Divides by the length, so the quaternion must not be zero; `posture` passes w = 1, which keeps
// the length at 1 or more.
ov_anim::Quat normalised(ov_anim::Quat q) {
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// The mean of two hashes bunches around 0.5, so extreme values are rarer than with a single hash.
float avg(std::uint32_t id, std::uint32_t a, std::uint32_t b) { return (person_hash(id, a) + person_hash(id, b)) * 0.5f; }

}  // namespace

std::uint8_t wealth_of(std::string_view word) {
  if (word == "poor") return 0;
  if (word == "comfortable") return 2;
  return 1;
}

// The words in the result are views, not copies, so the request must not outlive the text they
// point at.
DressRequest dress_request(const ov_rules::people::realm::PeopleRealm& view, std::uint32_t index) {
  const ov_rules::people::realm::PersonEntry entry = view.person(index);
  const ov_realm::RealmPerson& p = entry.person;
  DressRequest out;
  out.work = view.text(p.name_d);
  out.age = ov_rules::people::fields::age_years(p);
  out.person = index;
  // The realm's record keeps no looks of its own: the person's id, the key of its per-person choices, is both
  // its looks variation and its looks seed.
  out.variation = p.id;
  out.seed = p.id;
  out.role = static_cast<std::uint8_t>(entry.role);
  out.sex = ov_rules::people::fields::woman(p) ? 1 : 0;
  out.without_work = out.work.empty() ? 1 : 0;
  // A household number out of range leaves the wealth at its default of 1.
  if (p.household < view.realm().households.size()) out.wealth = wealth_of(view.text(view.household(p.household).name_b));
  // Without a valid place there is neither station nor shop; the fields filled so far still stand.
  if (p.place >= view.place_count()) return out;
  const ov_rules::people::realm::PlaceSpots& spots = view.place(p.place);
  std::int32_t building = -1;
  if (const auto it = spots.keyed_spots_2.find(static_cast<std::int32_t>(index)); it != spots.keyed_spots_2.end()) {
    const ov_rules::people::realm::PlanLocation& at = it->second;
    out.station = Station{at.kind, at.point.x, at.point.z, at.word ? view.text(*at.word) : std::string_view{}};
    building = at.building;
  }
  // Runs after the work spot so that a kept shop wins over the spot's building; the station itself
  // stays.
  if (const auto kept = spots.keepers.find(index); kept != spots.keepers.end()) {
    building = static_cast<std::int32_t>(kept->second);
  }
  const ov_realm::RealmPlace& place = view.realm().places[p.place];
  // Building numbers count from the place's first building: number 2 in a place starting at 40
  // reads `buildings[42]`. A number outside the place, or the initial -1, leaves the shop empty.
  if (building >= 0 && static_cast<std::uint32_t>(building) < place.building_count) {
    out.shop = view.text(ov_rules::people::fields::building_kind(
        view.realm().buildings[place.first_building + static_cast<std::uint32_t>(building)]));
  }
  return out;
}

DressClass dress_class(const DressRequest& r) {
  DressClass out;
  switch (r.role) {
    case 0: case 1: out = {0, static_cast<std::uint8_t>(r.sex != 0 ? 3 : 2)}; break;
    case 3: case 16: out = {1, 1}; break;
    case 4: case 5: case 6: case 13: out = {4, 0}; break;
    case 7: out = {static_cast<std::uint8_t>(r.sex != 0 ? 2 : 5), 5}; break;
    case 9: case 10: out = {5, 4}; break;
    case 12: {
      // The craft's name matters for role 12 alone: the four wood trades hold item 1, other crafts
      // item 0.
      const bool wood = contains(r.work, "cooper") || contains(r.work, "carpenter") || contains(r.work, "joiner") ||
                        contains(r.work, "turner");
      out = {5, static_cast<std::uint8_t>(wood ? 1 : 0)};
      break;
    }
    case 14: case 15: case 17: out = {1, 0}; break;
    case 18: case 19: out = {0, 0}; break;
    case 24: case 26: out = {3, 0}; break;
    case 25: out = {2, 3}; break;
    default: out = {5, 0}; break;
  }
  // Comes after the switch so that it overrides every role's item while the class stays. It goes
  // by the flag, not by an empty `work`.
  if (r.without_work != 0) out.held = 0;
  return out;
}

DressInput dress_input(const DressRequest& r, const DressClass& dressed) {
  DressInput in;
  // `make_dress` reads these bytes by position: 0 armed, 1 scabbard, 3 uniform, 5 sex. Moving one
  // here means moving it there.
  in.options[5] = r.sex;
  in.held = dressed.held;
  if (r.role == 9 || r.role == 10) {
    // Role 10 splits three ways by this remainder, while role 9 takes the first branch whatever it
    // is. With variation 0, index 5 leaves 2: item 0 with both options set.
    const std::uint32_t v = (r.variation + r.person) % 3;
    if (r.role == 9 || v == 1) {
      in.held = 4;
      in.options[0] = 1;
      in.options[1] = 0;
    } else if (v == 2) {
      in.held = 0;
      in.options[0] = 1;
      in.options[1] = 1;
    } else {
      in.held = 7;
      in.options[0] = 0;
      in.options[1] = 0;
    }
    in.options[3] = 1;
  }
  return in;
}

std::uint8_t body_slot(bool covered, std::uint8_t outfit, std::uint8_t age_class, bool female, float height) {
  // Tested before age and height, so even a small child goes to the man's body when covered.
  if (covered || outfit == 6) return kMan;
  // The limits are strict and differ by sex: at 1.45 m a young female gets the woman's body and a
  // young male the child's, while a male of exactly 1.5 m gets the man's.
  if (age_class == 0 && height < (female ? 1.42f : 1.5f)) return kChild;
  return female ? kWoman : kMan;
}

// Relies on unsigned multiplication wrapping at 32 bits. Id 0 with mix 0 stays 0 through every
// step. Changing a constant changes the motion traits and also the start points that
// `play_activity` draws from this hash.
float person_hash(std::uint32_t id, std::uint32_t mix) {
  std::uint32_t x = (id * 0x9e3779b1u) ^ mix;
  x ^= x >> 15;
  x *= 0x2c1b3c6du;
  x ^= x >> 12;
  x *= 0x297a2d39u;
  x ^= x >> 15;
  // Dividing as a double keeps all 32 bits until the single rounding to float.
  return static_cast<float>(static_cast<double>(x) / 4294967296.0);
}

// Traits use their own mix constants, so one can be retuned without moving the others. Most are a
// hashed base range, then shifted or scaled by age, build or garment.
MotionTraits motion_traits(std::uint32_t id, std::uint8_t build, std::uint8_t age, std::uint8_t garment) {
  MotionTraits t;
  const bool robed = garment == 1 || garment == 2;
  t.side = person_hash(id, 0x67ec62deu) >= 0.49999998f;
  t.rare = person_hash(id, 0xaef9dfe2u) < 0.14f;
  // The base lean runs from -0.04 to 0.11; age class 2 moves that to 0.08 to 0.23.
  t.lean = avg(id, 0x49cad3ebu, 0xf9afc21fu) * 0.15f - 0.04f;
  if (age == 2) t.lean += 0.12f;
  if (age == 0) t.lean -= 0.03f;
  if (build == 3) t.lean -= 0.03f;
  t.shoulder = person_hash(id, 0x115eebcbu) * 0.1f;
  if (build == 2) t.shoulder += 0.1f;
  if (build == 3) t.shoulder += 0.13f;
  constexpr std::array<float, 4> kBuildTrait1{0.9f, 1.0f, 1.25f, 1.12f};
  // The cap keeps the index inside the four-entry table: a build above 3 reads the last entry.
  t.trait[0] = (avg(id, 0x26441569u, 0xd629039du) * 0.5f + 0.8f) * kBuildTrait1[std::min<std::uint8_t>(build, 3)];
  t.trait[1] = person_hash(id, 0x5c14ce08u) * 0.23f + 0.03f + (build == 2 ? 0.08f : 0.0f);
  t.trait[2] = person_hash(id, 0x73c3f7b4u) * 40.0f;
  t.trait[3] = person_hash(id, 0xa3224b0cu) * 0.1f + 0.2f;
  // The floor at 0 applies before the age term: an average of 0.3 gives -0.0042, so 0, and age
  // class 2 then gets 0.022. Averages below about 0.46 all end at the floor.
  t.trait[4] = std::max(avg(id, 0x8500bc19u, 0x34e5aa4du) * 0.026f - 0.012f, 0.0f) + (age == 2 ? 0.022f : 0.0f);
  t.trait[5] = person_hash(id, 0x290e1577u) * 3.1f + 2.4f;
  t.trait[6] = (avg(id, 0xedd82d49u, 0x3df33f15u) * 0.3f + 0.86f) * (age == 2 ? 0.84f : age == 0 ? 1.06f : 1.0f);
  t.trait[7] = (avg(id, 0x503d3932u, 0xa0584afeu) * 0.24f + 0.88f) * (age == 2 ? 0.86f : 1.0f) * (robed ? 0.88f : 1.0f);
  t.trait[8] = (avg(id, 0xe2009873u, 0x321baa3fu) * 0.5f + 0.8f) * (age == 2 ? 0.8f : age == 0 ? 1.1f : 1.0f) *
               (robed ? 0.9f : 1.0f);
  t.trait[9] = avg(id, 0x7f9b8c8au, 0xcfb69e56u) * 0.17f - 0.07f - (age == 2 ? 0.04f : 0.0f);
  t.trait[10] = (avg(id, 0xe765c802u, 0x974ab636u) * 0.7f + 0.65f) * (age == 2 ? 0.75f : 1.0f) *
                (build == 0 ? 1.1f : build == 3 ? 0.85f : 1.0f);
  t.trait[11] = (avg(id, 0x6d51926du, 0x1d3680a1u) * 0.65f + 0.7f) * (age == 2 ? 0.8f : age == 0 ? 1.12f : 1.0f) *
                (build == 2 ? 0.9f : 1.0f);
  t.p1 = avg(id, 0x55a268c1u, 0x058756f5u) * 0.14f - 0.07f;
  t.p2 = avg(id, 0xdb8e332cu, 0x8b732160u) * 0.09f - 0.045f;
  return t;
}

// For small values (x, 0, 0, 1) normalised turns by about 2x radians. Spine and chest thus share
// the lean as 0.45 and 0.55 of it, the neck adds 0.3 and the head turns back 0.5. The chest rolls
// by `p2` and the head by `p1 - p2`, which leaves `p1` in sum.
std::array<PostureBone, 6> posture(const MotionTraits& t) {
  const float lean = t.lean, t10 = t.trait[9];
  return {{{"spine", normalised({-0.225f * lean, 0.0f, 0.0f, 1.0f})},
           {"chest", normalised({-0.275f * lean, 0.0f, 0.5f * t.p2, 1.0f})},
           {"neck", normalised({(-0.3f * lean - 0.4f * t10) / 2.0f, 0.0f, 0.0f, 1.0f})},
           {"head", normalised({(0.5f * lean - 0.6f * t10) / 2.0f, 0.0f, (t.p1 - t.p2) / 2.0f, 1.0f})},
           {"shoulderL", normalised({0.0f, 0.0f, -0.5f * t.shoulder, 1.0f})},
           {"shoulderR", normalised({0.0f, 0.0f, 0.5f * t.shoulder, 1.0f})}}};
}

// Age class 2 wins over everything else. `add_member` passes `child` as "drawn with the child's
// body", so a young person on another body falls through to the last line. The result is matched
// against the run table's variants there.
std::uint8_t gait_class(std::uint8_t age_class, bool female, std::uint8_t garment, bool child) {
  if (age_class == 2) return 3;
  if (age_class == 0 && child) return 2;
  return female || garment == 1 ? 1 : 0;
}

}  // namespace ov_app::people::dress
