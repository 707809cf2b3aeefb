/*
 * Tests how townsfolk are dressed and kept on screen from one frame to the next. The first tests
 * turn persons of a realm into dress requests, and requests into dresses. The fixture tests build
 * a `People` from shared clips, hand it requests with `take_plans`, and then feed it views frame
 * by frame through `sync_people`. They read the results from the person records and the crowd
 * members those records point to. Requests must be in place before the step, because a view finds
 * its person by index among them, and where bodies matter they are bound before the first step
 * too.
 */
#include "ov_app/present/people/people.hpp"

#include "ov_app/present/people/acts.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_rules/sample/people_town.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <optional>
#include <vector>

namespace ov_app::people {
namespace {

// The test town with every person's id apart from its index, and person `worker` a craftsman whose work name is
// "carpenter" and person `idle` one of an unknown role without a work name.
ov_realm::Realm renumbered_town() {
  // The dereference copies the sample town, so a test can edit its realm freely and the shared
  // sample stays as it was.
  ov_realm::Realm realm = *ov_rules::sample::town_realm();
  // Ids run 5000, 5007, 5014 and so on, so an index used where an id belongs, or the reverse,
  // gives a visibly wrong number.
  for (std::size_t i = 0; i < realm.persons.size(); ++i) realm.persons[i].id = 5000 + 7 * static_cast<std::uint32_t>(i);
  return realm;
}

// Appends without looking for an equal text already there, and returns the new entry's index.
// Indexes handed out earlier stay valid because nothing is removed or moved.
std::uint32_t add_text(ov_realm::Realm& realm, std::string text) {
  realm.strings.push_back(std::move(text));
  return static_cast<std::uint32_t>(realm.strings.size() - 1);
}

// The requests are read from a view of the edited realm: `person` must be the index, while `seed`
// and `variation` must both be the id, 5007 for person 1.
TEST(PeopleDressRequest, TheIndexTheIdsLooksAndWithoutWorkFromTheWorkName) {
  ov_realm::Realm realm = renumbered_town();
  ASSERT_GE(realm.persons.size(), 3u);
  // `none` is an index far beyond the end of the strings, and the test expects it to read as
  // having no work name.
  const std::uint32_t craftsman = add_text(realm, "craftsman"), carpenter = add_text(realm, "carpenter");
  const std::uint32_t stranger = add_text(realm, "wanderer"), none = 0xFFFFFFF0u;
  // 0: a carpenter at work; 1: the same craftsman without work; 2: a person of no known role with a work name.
  realm.persons[0].role = craftsman;
  realm.persons[0].name_d = carpenter;
  realm.persons[1].role = craftsman;
  realm.persons[1].name_d = none;
  realm.persons[2].role = stranger;
  realm.persons[2].name_d = carpenter;
  // The view is made from its own copy of the realm, so every edit has to come before this line.
  // The ids compared below are the same in both.
  const auto view = ov_rules::people::realm::PeopleRealm::create(std::make_shared<const ov_realm::Realm>(realm));
  for (std::uint32_t i = 0; i < 3; ++i) {
    const dress::DressRequest r = dress::dress_request(*view, i);
    EXPECT_EQ(r.person, i);
    EXPECT_EQ(r.seed, realm.persons[i].id);
    EXPECT_EQ(r.variation, realm.persons[i].id);
  }
  const dress::DressRequest worker = dress::dress_request(*view, 0);
  const dress::DressRequest idle = dress::dress_request(*view, 1);
  const dress::DressRequest other = dress::dress_request(*view, 2);
  EXPECT_EQ(worker.without_work, 0);
  EXPECT_EQ(idle.without_work, 1);
  // The unknown role alone doesn't count as being without work: this person has a work name.
  EXPECT_EQ(other.without_work, 0);
  EXPECT_EQ(other.role, static_cast<std::uint8_t>(ov_rules::people::realm::Role::Other));
  EXPECT_EQ(make_dress(worker, 0).held, 1);
  EXPECT_EQ(make_dress(idle, 0).held, 0);
  // The expected item comes from the dress class instead of a literal: a carpenter's work name on
  // an unknown role must not put the carpenter's item in the hand.
  EXPECT_EQ(make_dress(other, 0).held, dress::dress_class(other).held);
}

// A guard's gear goes by the sum of variation and person modulo 3, so neighbours with the same
// variation differ: 4 + 1 leaves 2, and 4 + 2 leaves 0.
TEST(PeopleDressRequest, GuardsVariationsAndTheDressCodesOptionsReachTheLooks) {
  dress::DressRequest guard;
  guard.role = 10;
  guard.age = 30.0;
  guard.seed = 77;
  guard.variation = 4;
  guard.person = 1;  // (4 + 1) mod 3 = 2
  const Dress held_nothing = make_dress(guard, 0);
  EXPECT_EQ(held_nothing.held, 0);
  EXPECT_EQ(held_nothing.options[0], 1);
  EXPECT_EQ(held_nothing.options[1], 1);
  EXPECT_EQ(held_nothing.options[3], 1);
  guard.person = 2;  // 0: the halberd, unarmed
  EXPECT_EQ(make_dress(guard, 0).held, 7);
  EXPECT_EQ(make_dress(guard, 0).options[0], 0);

  // Dress codes 3, 4 and 5 set the carry, hand and side options (options 8, 3 and 7).
  dress::DressRequest fiddler;
  fiddler.age = 30.0;
  fiddler.seed = 12;
  // The option numbers in the comment above count from one while the array counts from zero, so
  // option 8 is `options[7]`, option 3 is `options[2]` and option 7 is `options[6]`.
  EXPECT_EQ(make_dress(fiddler, 3).options[7], 1);
  EXPECT_EQ(make_dress(fiddler, 3).held, 6);
  EXPECT_EQ(make_dress(fiddler, 4).options[7], 2);
  EXPECT_EQ(make_dress(fiddler, 5).options[2], 1);
  EXPECT_EQ(make_dress(fiddler, 5).options[6], 0);
  // Without a dress code the side option is 2, which shows that the 0 under code 5 comes from the
  // code and isn't the starting value.
  EXPECT_EQ(make_dress(fiddler, 0).options[6], 2);
}

// The body slot is chosen from what the figure carries or wears as well as from sex and age: the
// girl of 9 is a child with a sack but takes the man's body with a pack.
TEST(PeopleDressRequest, PropsMailAndFiddlesTakeTheMansBodyButASackKeepsTheWomansAndTheChilds) {
  // Role kind 0 draws a sack by default; dress code 3 gives a played fiddle, 4 one on the back, 5 a pack; a
  // guard wears mail.
  struct Case {
    const char* who;
    std::uint8_t role, sex, code;
    double age;
    std::uint8_t slot;
  };
  const Case cases[] = {
      {"a woman with a sack", 0, 1, 0, 30.0, dress::kWoman},
      {"a girl with a sack", 0, 1, 0, 9.0, dress::kChild},
      {"a boy with a sack", 0, 0, 0, 8.0, dress::kChild},
      {"a woman playing a fiddle", 0, 1, 3, 30.0, dress::kMan},
      {"a woman with a fiddle on her back", 0, 1, 4, 30.0, dress::kMan},
      {"a woman with a pack", 0, 1, 5, 30.0, dress::kMan},
      {"a girl with a pack", 0, 1, 5, 9.0, dress::kMan},
      {"a woman guard", 9, 1, 0, 30.0, dress::kMan},
  };
  for (const Case& c : cases) {
    dress::DressRequest request;
    request.role = c.role;
    request.sex = c.sex;
    request.age = c.age;
    // One seed for all cases, so a differing body can come only from the role, sex, age or dress
    // code in the table.
    request.seed = request.variation = 41;
    const Dress d = make_dress(request, c.code);
    // `female` must keep the person's sex even where the body is the man's, so the two are checked
    // apart.
    ASSERT_EQ(d.female, c.sex != 0) << c.who;
    EXPECT_EQ(d.body, c.slot) << c.who;
  }
}

// The clips are built once for the suite and shared as const, while each test makes its own
// `People`, so no presenter state passes from one test to the next.
class PeoplePresenter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { clips_ = std::make_shared<const ov_anim::PeopleClips>(ov_anim::build_people_clips()); }
  static void TearDownTestSuite() { clips_.reset(); }

  // Makes a presenter with grown persons seeded 100, 101 and so on. Views and `find_person` still
  // go by position from 0, not by these numbers.
  static People town(std::uint32_t persons) {
    People people = make_people(clips_);
    std::vector<dress::DressRequest> requests(persons);
    for (std::uint32_t i = 0; i < persons; ++i) {
      requests[i].person = requests[i].seed = 100 + i;
      requests[i].age = 30.0;
    }
    // The second argument serves as the snapshot's identity, a bare address. The address of
    // `clips_` does here as one that isn't null.
    take_plans(people, &clips_, std::move(requests));
    return people;
  }
  static ov_sim::view::PersonView view(std::uint32_t index, double x, double z, double walk = 0.0,
                                       std::uint8_t act = 0) {
    ov_sim::view::PersonView v;
    v.realm_index = index;
    v.x = x;
    v.z = z;
    v.walk = walk;
    v.act = act;
    return v;
  }
  // The frame holds a span over the views, not a copy, so the caller's vector must outlive the
  // frame and must not reallocate before the step. The tests therefore pass named vectors.
  static PeopleFrame frame(std::span<const ov_sim::view::PersonView> views, double dt = 1.0 / 60.0) {
    PeopleFrame f;
    f.views = views;
    f.dt = dt;
    f.workers = 0;
    return f;
  }

  // Binds six stand-in body models whose joints are the humanoid bones: sheet 100 + row, 40 parts each.
  static void bind_bodies(People& people) {
    // Filled on the first call and kept for the whole run, so it needs `clips_` to be set already,
    // which the suite's set-up sees to.
    static const std::vector<std::string>& joints = *[] {
      auto* names = new std::vector<std::string>();
      for (const ov_anim::Bone& bone : clips_->rig.bones) names->emplace_back(bone.name);
      return names;
    }();
    std::vector<BodyModel> models;
    // Rows 0 to 3 go on sheets 100 to 103 with the humanoid's own joint names and no joint points.
    for (std::uint8_t row = 0; row < 4; ++row) models.push_back({row, 100u + row, 40u, joints, {}});
    // A failed ASSERT leaves only the function it stands in, so after a failed bind the calling
    // test still runs on.
    ASSERT_TRUE(set_bodies(people, models));
  }

  static std::shared_ptr<const ov_anim::PeopleClips> clips_;
};
std::shared_ptr<const ov_anim::PeopleClips> PeoplePresenter::clips_;

TEST_F(PeoplePresenter, StandersFollowTheirViewsAndJumpFromOneAndAHalfMetres) {
  People people = town(2);
  std::vector<ov_sim::view::PersonView> views{view(0, 0.0, 0.0), view(1, 10.0, 0.0)};
  sync_people(people, frame(views));
  ASSERT_EQ(people.persons.size(), 2u);
  EXPECT_EQ(people.crowd.figures.size(), 2u);
  views = {view(0, 1.0, 0.0), view(1, 12.0, 0.0)};
  sync_people(people, frame(views, 0.1));
  EXPECT_NEAR(find_person(people, 0)->smoothed.x, 0.16, 1e-9);
  EXPECT_NEAR(find_person(people, 1)->smoothed.x, 12.0, 1e-9);
  // A walker is drawn at its view.
  views = {view(0, 3.0, 0.0, 1.2), view(1, 12.0, 0.0)};
  sync_people(people, frame(views, 0.1));
  EXPECT_NEAR(find_person(people, 0)->smoothed.x, 3.0, 1e-9);
}

// Records and crowd members must go together. Removal moves another record into the gap, so both
// the index lookup and the record's member handle have to be right afterwards.
TEST_F(PeoplePresenter, UnseenPersonsLoseTheirMembersAndANewSnapshotRemakesEveryone) {
  People people = town(3);
  std::vector<ov_sim::view::PersonView> views{view(0, 0.0, 0.0), view(1, 2.0, 0.0), view(2, 4.0, 0.0)};
  sync_people(people, frame(views));
  ASSERT_EQ(people.crowd.figures.size(), 3u);
  // Person 0 goes unseen: person 2's record takes its place and the index map follows.
  views = {view(1, 2.0, 0.0), view(2, 4.0, 0.0)};
  sync_people(people, frame(views));
  EXPECT_EQ(people.crowd.figures.size(), 2u);
  EXPECT_EQ(find_person(people, 0), nullptr);
  ASSERT_NE(find_person(people, 2), nullptr);
  EXPECT_EQ(find_person(people, 2)->person, 2u);
  // Follows the handle from the moved record to its member: x = 4 shows that it still leads to
  // person 2's figure and not to a neighbour's.
  EXPECT_NEAR(people.crowd.figure(find_person(people, 2)->member).move.position.x, 4.0f, 1e-5f);

  // Taking new requests drops all records and members at once, before any step. The next step
  // makes them again from the views it is given.
  take_plans(people, nullptr, std::vector<dress::DressRequest>(3));
  EXPECT_TRUE(people.persons.empty());
  EXPECT_TRUE(people.crowd.figures.empty());
  sync_people(people, frame(views));
  EXPECT_EQ(people.persons.size(), 2u);
  // A view past the snapshot's persons is skipped.
  views.push_back(view(7, 0.0, 0.0));
  // Only three requests were taken, so index 7 has nothing to dress it. The frame is built anew
  // here because `push_back` may have moved the views' storage.
  sync_people(people, frame(views));
  EXPECT_EQ(people.persons.size(), 2u);
}

// Members are placed relative to the render origin: the view at x = 100 lies at 10 from an origin
// of 90.
TEST_F(PeoplePresenter, AnOriginMoveShiftsEveryMember) {
  People people = town(1);
  const std::vector<ov_sim::view::PersonView> views{view(0, 100.0, 50.0)};
  PeopleFrame f = frame(views);
  f.origin = {90.0, 0.0, 40.0};
  f.viewer = {100.0, 0.0, 50.0};
  sync_people(people, f);
  // This reference is read again after the second step, so that step has to shift the existing
  // member where it is stored.
  const ov_anim::crowd::CrowdFigure& member = people.crowd.figure(people.persons[0].member);
  EXPECT_NEAR(member.move.position.x, 10.0f, 1e-5f);
  // Only the origin changes while the view stays put: x becomes 100 − 80 = 20 and z becomes 50 −
  // 45 = 5.
  f.origin = {80.0, 0.0, 45.0};
  sync_people(people, f);
  EXPECT_NEAR(member.move.position.x, 20.0f, 1e-5f);
  EXPECT_NEAR(member.move.position.z, 5.0f, 1e-5f);
}

TEST_F(PeoplePresenter, BedsAreTakenNearestFirstAndSleepersLieDownAndGetUpOnTime) {
  const Spot at{0.0, 2.0, 0.0};
  const std::vector<Bed> beds{{{0.4, 2.0, 0.0}, true, std::nullopt},
                              {{0.0, 2.0, 0.3}, true, std::nullopt},
                              {{0.0, 2.0, 0.2}, false, std::nullopt},
                              {{0.1, 4.0, 0.0}, true, std::nullopt}};
  // Bed 3 is nearest in plan but 2 m higher, and bed 2 at 0.2 m is taken. Of the free ones on this
  // level, 0.3 m beats 0.4 m, so bed 1 wins.
  EXPECT_EQ(choose_bed(beds, at), 1u);
  const std::vector<Bed> far{{{0.6, 2.0, 0.0}, true, std::nullopt}};
  EXPECT_FALSE(choose_bed(far, at));
  // A bed is reached from its spot, where the sleeper's plan sends it, not from its lying point.
  const std::vector<Bed> beside{{{0.0, 2.0, 0.3}, true, Planar{0.0, 0.6}}, {{0.0, 2.0, 1.2}, true, Planar{0.0, 0.4}}};
  // Bed 0 lies 0.3 m off but its spot is 0.6 m away, out of reach. Bed 1 lies 1.2 m off, yet its
  // spot is at 0.4 m, so it is chosen.
  EXPECT_EQ(choose_bed(beside, at), 1u);

  // The blend takes whether the person sleeps, the seconds since that changed, and the places to
  // move between. Its ends are compared exactly, so it must return the end place itself and not a
  // rounded mix.
  const Spot bed{1.0, 0.5, 0.0}, stand{0.0, 0.0, 0.0}, live{0.0, 0.0, 2.0};
  EXPECT_EQ(bed_blend(true, 3.4, bed, stand, live), stand);
  EXPECT_EQ(bed_blend(true, 5.0, bed, stand, live), bed);
  // Lying down runs from 3.4 s to 5 s, so 4.2 s is the middle and x is halfway between 0 and 1.
  EXPECT_NEAR(bed_blend(true, 4.2, bed, stand, live).x, 0.5, 1e-12);
  // On waking the stand spot is the old bed spot.
  EXPECT_EQ(bed_blend(false, 1.5, Spot{}, bed, live), bed);
  // Getting up still shows the bed at 1.5 s and has arrived at the live place by 3 s.
  EXPECT_EQ(bed_blend(false, 3.0, Spot{}, bed, live), live);

  // Through the step: settled sleepers (doing code 19) take the bed and lie 5 s later.
  People people = town(1);
  const std::vector<Bed> one{{{0.3, 0.0, 0.0}, true, std::nullopt}};
  std::vector<ov_sim::view::PersonView> sleeping{view(0, 0.0, 0.0, 0.0, 19)};
  sleeping[0].settled = 1;
  PeopleFrame f = frame(sleeping, 0.5);
  f.beds = one;
  sync_people(people, f);
  ASSERT_TRUE(people.persons[0].bed);
  EXPECT_EQ(people.persons[0].lying, 1);
  // Ten steps of 0.5 s make up the 5 s of lying down. The first step, which took the bed, started
  // that time.
  for (int i = 0; i < 10; ++i) sync_people(people, f);
  // Compared with the place kept in the record, because a sleeper's lying place is set back from
  // the bed's own point.
  EXPECT_NEAR(people.persons[0].shown.x, people.persons[0].bed->x, 1e-9);
  const std::vector<ov_sim::view::PersonView> awake{view(0, 0.0, 0.0)};
  f.views = awake;
  sync_people(people, f);
  // The bed is given up in the very step that sees the person awake, while `lying` stays set until
  // the figure has finished getting up.
  EXPECT_FALSE(people.persons[0].bed);
  EXPECT_EQ(people.persons[0].lying, 1);
  for (int i = 0; i < 7; ++i) sync_people(people, f);  // 3.5 s after waking
  EXPECT_EQ(people.persons[0].lying, 0);
  EXPECT_NEAR(people.persons[0].shown.x, 0.0, 1e-9);
}

// The trader is drawn from the frame's trader place alone, so the step gets no views at all.
TEST_F(PeoplePresenter, TheTraderWavesOnceUntilTheBodyWentBeyondSixMetres) {
  People people = town(1);
  const std::vector<ov_sim::view::PersonView> none;
  PeopleFrame f = frame(none);
  f.trader = TraderPlace{0.0, 0.0, 0.0, 0.0};
  int waves = 0;
  std::uint8_t greeted = 0;
  const double walk[] = {8.0, 3.4, 3.0, 5.0, 3.0, 6.5, 3.4, 10.0, 3.0};
  for (const double d : walk) {
    const std::vector<BodyPoint> bodies{{5, d, 0.0, 0.0}};
    f.bodies = bodies;
    sync_people(people, f);
    ASSERT_TRUE(people.trader);
    // Counts a wave where `greeted` goes from zero to set. At 5 m the flag stays set, so coming
    // back to 3 m isn't a new wave. At 6.5 m and 10 m it is cleared.
    if (people.trader->greeted != 0 && greeted == 0) ++waves;
    greeted = people.trader->greeted;
  }
  EXPECT_EQ(waves, 3);  // at 3.4, again after 6.5, again after 10 (beyond sight)
  f.trader.reset();
  sync_people(people, f);
  EXPECT_FALSE(people.trader);
  // With no townsfolk in view the trader's was the last member, so the crowd must be empty once
  // the trader's place is gone.
  EXPECT_TRUE(people.crowd.figures.empty());
}

// One doing code gives different dresses by movement: code 7 standing is dress code 3, a fiddle
// being played, and walking at 1.2 it is dress code 4, the fiddle on the back with empty hands.
TEST_F(PeoplePresenter, ActsAndDressFollowTheDoingCode) {
  People people = town(1);
  std::vector<ov_sim::view::PersonView> views{view(0, 0.0, 0.0, 0.0, 7)};
  sync_people(people, frame(views));
  const PersonRecord& r = people.persons[0];
  EXPECT_EQ(r.dress_code, 3);
  EXPECT_EQ(r.dress.held, 6);
  EXPECT_EQ(r.act, clips_->acts[acts::kFiddle]);
  views = {view(0, 1.0, 0.0, 1.2, 7)};
  sync_people(people, frame(views));
  EXPECT_EQ(people.persons[0].dress_code, 4);
  EXPECT_EQ(people.persons[0].dress.held, 0);
  EXPECT_EQ(people.persons[0].act, clips_->acts[acts::kIdle]);
  // Seated, the figure is raised toward 0.95 − 0.46 × height / 1.72.
  views = {view(0, 1.0, 0.0, 0.0, 31)};
  // The lift is eased in, so the test runs 120 frames of 1/60 s, 2 s in all, before comparing. For
  // a height of 1.72 the goal would be 0.95 − 0.46 = 0.49.
  for (int i = 0; i < 120; ++i) sync_people(people, frame(views));
  EXPECT_NEAR(people.persons[0].lift, 0.95f - 0.46f * people.persons[0].dress.height / 1.72f, 1e-3f);
  EXPECT_EQ(people.persons[0].act, clips_->acts[acts::kSit]);
}

TEST_F(PeoplePresenter, EachPersonIsDrawnOnItsOwnBodyAndRigAtItsOwnSize) {
  // A grown woman, a grown man and a girl, by seed.
  const auto request = [](std::uint32_t seed, double age, std::uint8_t sex) {
    dress::DressRequest r;
    r.seed = seed;
    r.age = age;
    r.sex = sex;
    return r;
  };
  std::vector<dress::DressRequest> requests{request(11, 30.0, 1), request(12, 30.0, 0), request(13, 8.0, 1)};
  People people = make_people(clips_);
  // The bodies are bound before the first step, so the persons are made on them and their rigs
  // take those bodies' measures.
  bind_bodies(people);
  take_plans(people, nullptr, requests);
  const std::vector<ov_sim::view::PersonView> views{view(0, 0.0, 0.0), view(1, 2.0, 0.0), view(2, 4.0, 0.0)};
  sync_people(people, frame(views));
  ASSERT_EQ(people.persons.size(), 3u);

  const PersonRecord& woman = *find_person(people, 0);
  ASSERT_EQ(woman.dress.body, dress::kWoman);
  EXPECT_EQ(woman.dress.row, 2);
  const float h = woman.dress.height;
  const float b1 = static_cast<float>(woman.dress.appearance.leg_length);
  // The hips stand at a share of the height, changed by 5% for each unit of leg length: a height
  // of 1.6 and leg length 0 would give 0.944.
  EXPECT_FLOAT_EQ(woman.dress.measures.hip_height, 0.59f * h * (1.0f + 0.05f * b1));
  const ov_anim::crowd::CrowdFigure& member = people.crowd.figure(woman.member);
  const ov_anim::Rig& rig = member.animator->rig;
  // The measure must also reach the skeleton: the hips of this member's own rig rest at the height
  // its dress worked out.
  EXPECT_NEAR(rig.rest[*rig.find("hips")].y, woman.dress.measures.hip_height, 1e-5f);
  EXPECT_FLOAT_EQ(member.animator->height, h);
  // Drawn with the woman's skin, the parts the looks chose and their 16 tone tints.
  EXPECT_EQ(member.body, people.bodies[dress::kWoman]->skin);
  EXPECT_EQ(member.palette.size(), clips_->rig.bones.size());
  EXPECT_NE(woman.dress.look.part_mask, 0u);
  EXPECT_EQ(woman.dress.look.paint.tints.size(), 16u);
  ASSERT_TRUE(member.fit);

  const PersonRecord& man = *find_person(people, 1);
  EXPECT_EQ(man.dress.row, 1);
  EXPECT_EQ(people.crowd.figure(man.member).body, people.bodies[dress::kMan]->skin);
  // The man's share is given for a height of 1.72, where his hips stand at 0.93 before the leg
  // length counts.
  EXPECT_FLOAT_EQ(man.dress.measures.hip_height,
                  0.93f * man.dress.height / 1.72f * (1.0f + 0.05f * static_cast<float>(man.dress.appearance.leg_length)));
  const PersonRecord& girl = *find_person(people, 2);
  ASSERT_EQ(girl.dress.body, dress::kChild);
  EXPECT_EQ(girl.dress.row, 3);
  EXPECT_FLOAT_EQ(girl.dress.measures.hip_height,
                  0.5f * girl.dress.height * (1.0f + 0.05f * static_cast<float>(girl.dress.appearance.leg_length)));
  // Each rig its own size: the girl's head below the woman's, the woman's below the man's shoulders apart.
  EXPECT_LT(girl.dress.measures.height, woman.dress.measures.height);
  EXPECT_LT(woman.dress.measures.shoulder_x, man.dress.measures.shoulder_x);
}

// Binds the gear figure, the dressed man and the folk woman and child (rows 4 and 5), as bind_bodies does.
void bind_folk_bodies(People& people, const ov_anim::PeopleClips& clips) {
  // The joint names are copied from the clips' rig, so these bodies pass the humanoid check in
  // `set_bodies`.
  std::vector<std::string> joints;
  for (const ov_anim::Bone& bone : clips.rig.bones) joints.emplace_back(bone.name);
  std::vector<BodyModel> models;
  for (const std::uint8_t row : std::initializer_list<std::uint8_t>{0, 1, 4, 5}) {
    models.push_back({row, 100u + row, 40u, joints, {}});
  }
  ASSERT_TRUE(set_bodies(people, models));
}

// The body slot sends every figure that needs the folk man's props, mail or kettle hat to the man, by the same
// test the folk looks make: every dress the requests make, under every dress code, that the slot gives a folk
// woman or child finds its look on that body.
TEST_F(PeoplePresenter, EveryDressTheSlotGivesAFolkBodyIsDrawnOnIt) {
  People people = make_people(clips_);
  bind_folk_bodies(people, *clips_);
  std::size_t folk = 0;
  // 120 seeds, 5 ages, 2 sexes and 12 dress codes make 14,400 dresses.
  for (std::uint32_t seed = 1; seed <= 120; ++seed) {
    for (const double age : {5.0, 10.0, 13.0, 30.0, 70.0}) {
      for (std::uint8_t sex = 0; sex < 2; ++sex) {
        for (std::uint8_t code = 0; code < 12; ++code) {
          dress::DressRequest r;
          // The product wraps at 32 bits, which is well defined for unsigned numbers. The
          // multiplier is odd, so different small seeds stay different while spreading over the
          // whole range.
          r.seed = seed * 2654435761u;
          r.age = age;
          r.sex = sex;
          r.role = static_cast<std::uint8_t>(seed % 16);
          Dress d = make_dress(r, code);
          dress_body(people, d);
          if (d.body == dress::kMan) continue;
          ++folk;
          // The plain folk woman is row 4 and the child row 5. The unary plus in the message
          // prints the code as a number, not as a character.
          EXPECT_EQ(d.row, d.body == dress::kWoman ? 4 : 5)
              << "seed " << r.seed << ", age " << age << ", code " << +code;
        }
      }
    }
  }
  // Guards against an empty pass: if the slot sent everyone to the man, the loop above would have
  // checked nothing.
  EXPECT_GT(folk, 0u);
}

// A folk body given a figure that needs the folk man's (here his mail) is the slot and the looks gone apart: the
// presenter stops rather than draw someone else's body.
TEST_F(PeoplePresenter, AFolkBodyGivenAFigureThatNeedsTheFolkMansStops) {
  People people = make_people(clips_);
  bind_folk_bodies(people, *clips_);
  dress::DressRequest r;
  r.seed = 7;
  r.age = 30.0;
  r.sex = 1;
  Dress d = make_dress(r, 0);
  ASSERT_EQ(d.body, dress::kWoman);
  // Set after `make_dress` has picked the woman's body, so the slot no longer matches what the
  // looks will ask for.
  d.appearance.mail = 1;
  // The death test runs the call in a child process and matches the message it leaves, so the stop
  // doesn't end the test program.
  EXPECT_DEATH(dress_body(people, d), "a folk body's villager is drawn by the folk");
}

TEST_F(PeoplePresenter, WoodworkersWorkAtTheirStationWithinReachAndKeepersByTheirBuildingsTrade) {
  // Carpenters (role kind 12, holding item 1) of the test town at work (doing code 2), standing short of their
  // spot 1 m and 2 m from a sawing station, and one at its spot 1 m from it. The stations are the realm's own
  // work places of these persons, read through the day plans' people view.
  ov_realm::Realm carpenters = renumbered_town();
  std::vector<std::uint32_t> chosen;
  const std::uint32_t craftsman = add_text(carpenters, "craftsman"), carpenter = add_text(carpenters, "carpenter");
  const std::uint32_t yard = add_text(carpenters, "yard"), saw = add_text(carpenters, "saw");
  // Takes the first three persons of the town aged 20 or more and makes them carpenters. The
  // indexes are kept because views, stations and requests all name persons by them.
  for (std::uint32_t i = 0; i < carpenters.persons.size() && chosen.size() < 3; ++i) {
    ov_realm::RealmPerson& p = carpenters.persons[i];
    if (p.place != ov_rules::sample::kTown || ov_rules::people::fields::age_years(p) < 20) continue;
    p.role = craftsman;
    p.name_d = carpenter;
    chosen.push_back(i);
  }
  ASSERT_EQ(chosen.size(), 3u);
  if (carpenters.place_spots.size() <= ov_rules::sample::kTown) {
    carpenters.place_spots.resize(ov_rules::sample::kTown + 1);
  }
  // The persons stand at (0, 0), (10, 0) and (20, 0), so their stations are 1 m, 2 m and 1 m away.
  const double station_x[] = {1.0, 10.0, 21.0}, station_z[] = {0.0, 2.0, 0.0};
  for (std::size_t k = 0; k < 3; ++k) {
    ov_realm::Spot station;
    station.position.x = station_x[k];
    station.position.z = station_z[k];
    station.kind = yard;
    station.alt_name = saw;
    carpenters.place_spots[ov_rules::sample::kTown].keyed_16.push_back({chosen[k], station});
  }
  const auto plans =
      ov_rules::people::realm::PeopleRealm::create(std::make_shared<const ov_realm::Realm>(carpenters));
  People people = make_people(clips_);
  std::vector<dress::DressRequest> requests;
  // One request for each person of the realm, in order, because a view's realm index picks its
  // request by position.
  for (std::uint32_t i = 0; i < carpenters.persons.size(); ++i) requests.push_back(dress::dress_request(*plans, i));
  take_plans(people, plans.get(), std::move(requests));
  std::vector<ov_sim::view::PersonView> views{view(chosen[0], 0.0, 0.0, 0.0, 2), view(chosen[1], 10.0, 0.0, 0.0, 2),
                                              view(chosen[2], 20.0, 0.0, 0.0, 2)};
  views[2].settled = 1;
  sync_people(people, frame(views));
  // The first is 1 m from the station and unsettled, so it saws with item 12. The second is 2 m
  // away, and the third is settled at its spot, so both hammer instead.
  EXPECT_EQ(find_person(people, chosen[0])->act, clips_->acts[acts::kSaw]);
  EXPECT_EQ(find_person(people, chosen[0])->dress.held, 12);
  EXPECT_EQ(find_person(people, chosen[1])->act, clips_->acts[acts::kHammer]);
  EXPECT_EQ(find_person(people, chosen[1])->dress.held, 1);
  EXPECT_EQ(find_person(people, chosen[2])->act, clips_->acts[acts::kHammer]);

  // The test town's first building is kept, and its trade is "general store": its keeper's dress request
  // names the trade.
  ov_realm::Realm realm = renumbered_town();
  ov_realm::RealmBuilding& store = realm.buildings[realm.places[ov_rules::sample::kTown].first_building];
  store.flag_0 = true;
  // Adding the text grows only the realm's strings, so the `store` reference into the buildings
  // stays valid.
  store.trade = add_text(realm, "general store");
  for (ov_realm::Household& household : realm.households) {
    if (household.place != ov_rules::sample::kTown || household.members.empty()) continue;
    household.value_d = 0;  // keeps building 0
    household.flag = false;
    for (const std::uint32_t m : household.members) realm.persons[m].age = 2;
    break;
  }
  const auto town = ov_rules::people::realm::PeopleRealm::create(std::make_shared<const ov_realm::Realm>(realm));
  const auto& keepers = town->place(ov_rules::sample::kTown).keepers;
  // Each keeper entry pairs a person with a building, and building 0 is the store. The ASSERT
  // below must come before the iterator is read.
  const auto kept = std::find_if(keepers.begin(), keepers.end(), [](const auto& k) { return k.second == 0; });
  ASSERT_NE(kept, keepers.end()) << "the store has no keeper";
  const std::optional<std::uint32_t> keeper = kept->first;
  std::vector<dress::DressRequest> town_requests;
  for (std::uint32_t i = 0; i < realm.persons.size(); ++i) town_requests.push_back(dress::dress_request(*town, i));
  EXPECT_EQ(town_requests[*keeper].shop, "general store");
  People shop = make_people(clips_);
  take_plans(shop, town.get(), std::move(town_requests));
  const std::vector<ov_sim::view::PersonView> keeping{view(*keeper, 0.0, 0.0, 0.0, acts::kKeepShop)};
  sync_people(shop, frame(keeping));
  EXPECT_EQ(find_person(shop, *keeper)->act, clips_->set.activity_named("keep:general"));
}

TEST_F(PeoplePresenter, MembersStartAtTheirOwnPointWalkByGaitAndTakeTheRareFlag) {
  // An old man (age class 2), a grown woman and a grown man, by seed; the first seed whose rare flag is set.
  std::uint32_t rare = 1;
  while (!dress::motion_traits(rare, 1, 1, 0).rare) ++rare;
  std::vector<dress::DressRequest> requests(3);
  const double ages[] = {70.0, 30.0, 30.0};
  const std::uint32_t seeds[] = {21, 22, rare};
  for (std::uint32_t i = 0; i < 3; ++i) {
    requests[i].age = ages[i];
    requests[i].seed = seeds[i];
    requests[i].sex = i == 1 ? 1 : 0;
  }
  People people = make_people(clips_);
  take_plans(people, nullptr, std::move(requests));
  const std::vector<ov_sim::view::PersonView> views{view(0, 0.0, 0.0), view(1, 2.0, 0.0), view(2, 4.0, 0.0)};
  // A step of zero seconds makes the members without moving their clips on, so the start times can
  // be read exactly.
  sync_people(people, frame(views, 0.0));
  const auto animator = [&](std::uint32_t i) -> const ov_anim::animator::Animator& {
    return *people.crowd.figure(find_person(people, i)->member).animator;
  };
  const auto& clips = clips_->set.activity_set.clips;
  for (std::uint32_t i = 0; i < 3; ++i) {
    const ov_anim::animator::Animator& a = animator(i);
    ASSERT_TRUE(a.track.playing);
    const auto& clip = clips[a.track.playing->clip];
    // The seed's hash is the share of the clip at which the member starts: a hash of 0.25 in a
    // clip of 2 s would start at 0.5 s.
    EXPECT_NEAR(a.track.playing->time, dress::person_hash(seeds[i], 0x8ff9ebc4u) * clip.duration, 1e-5f) << i;
    EXPECT_EQ(a.seed, seeds[i] * 31u + 1u);
  }
  ASSERT_EQ(find_person(people, 0)->dress.age_class, 2);
  // The run clip follows the body: age class 2 takes run 3 and the grown woman run 1.
  EXPECT_EQ(animator(0).run_clip, clips_->run_table.runs[3].clip);
  ASSERT_TRUE(find_person(people, 1)->dress.female);
  EXPECT_EQ(animator(1).run_clip, clips_->run_table.runs[1].clip);
  EXPECT_EQ(animator(0).track.prefers_alternative, 0);
  EXPECT_EQ(animator(2).track.prefers_alternative, 1);
}

// Shopkeeping is looked up by the request's trade: "general store" has an activity of its own,
// while "candlemaker" falls back to idling. Ground work is picked by the seed.
TEST_F(PeoplePresenter, ShopkeepersPlayTheirTradesKeepingAndGroundWorkersBySeed) {
  People people = make_people(clips_);
  std::vector<dress::DressRequest> requests(3);
  requests[0].shop = "general store";
  requests[1].shop = "candlemaker";
  requests[2].seed = 512;
  take_plans(people, nullptr, std::move(requests));
  const std::vector<ov_sim::view::PersonView> views{view(0, 0.0, 0.0, 0.0, acts::kKeepShop),
                                                    view(1, 2.0, 0.0, 0.0, acts::kKeepShop),
                                                    view(2, 4.0, 0.0, 0.0, acts::kGroundWork)};
  sync_people(people, frame(views));
  EXPECT_EQ(find_person(people, 0)->act, clips_->set.activity_named("keep:general"));
  EXPECT_EQ(find_person(people, 1)->act, clips_->set.activity_named("idle"));
  EXPECT_EQ(find_person(people, 2)->act, clips_->acts[36]);
}

// Binding is all or nothing: one bad or absent row must refuse the whole set with a single
// warning.
TEST_F(PeoplePresenter, ABodySetThatCannotDrawEveryoneWarnsByTheModelAndDrawsNoOne) {
  std::vector<std::string> humanoid;
  for (const ov_anim::Bone& bone : clips_->rig.bones) humanoid.emplace_back(bone.name);
  // The odd skeleton has all the humanoid's bones and one more, so it is the extra joint that gets
  // it refused.
  std::vector<std::string> strange = humanoid;
  strange.emplace_back("tail");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> rows;
    std::uint8_t strange_row;  // the row bound with a bone the humanoid lacks; 255 for none
    const char* warning;
  };
  const std::vector<Case> cases{
      {"a gear figure with a tail", {0, 1, 2, 3}, 0, "ov_app::people: people/man: its joints aren't the humanoid's: no people drawn"},
      {"a plain woman with a tail", {0, 1, 4, 3}, 4, "ov_app::people: folk/woman: its joints aren't the humanoid's: no people drawn"},
      {"no gear figure", {1, 2, 3}, 255, "ov_app::people: no man to draw: no people drawn"},
      {"no man", {0, 2, 3}, 255, "ov_app::people: no man to draw: no people drawn"},
      {"no woman", {0, 1, 3}, 255, "ov_app::people: body/woman_dressed: not drawn: no people drawn"},
      {"no child", {0, 1, 2}, 255, "ov_app::people: body/child_dressed: not drawn: no people drawn"},
  };
  for (const Case& c : cases) {
    // The log is recorded afresh for each case and starts before the bodies are set, so the one
    // line counted below belongs to this case.
    ov_app::testing::RecordedLog log;
    People people = make_people(clips_);
    std::vector<BodyModel> models;
    for (const std::uint8_t row : c.rows) {
      models.push_back({row, 100u + row, 40u, row == c.strange_row ? strange : humanoid, {}});
    }
    EXPECT_FALSE(set_bodies(people, models)) << c.what;
    // The gear figure must stay unbound even where its own row was fine, as in the case that lacks
    // only the woman.
    EXPECT_FALSE(people.gear) << c.what;
    EXPECT_EQ(log.count_containing(c.warning), 1u) << c.what;
    EXPECT_EQ(log.lines().size(), 1u) << c.what;
  }
}

}  // namespace
}  // namespace ov_app::people
