// This file defines `PeopleTickFixture`, a people tick over a realm (the people rules' test town unless a
// test gives a variant) for tests of what single persons do: heed, remarks, gatherings, household calls.
// The world is flat and empty but for the solids a test puts into `world.solids`; the players are
// sightings a test places by hand; calls and reports land in `events`.
//
//   PeopleTickFixture f;
//   f.at_hour(22.0);                                   // night: hour and day phase agree
//   Person p = f.person(10, 0.0, 0.0);                 // realm person 10 standing at (0, 0)
//   f.player(0.0, 5.0).forward_z = -1.0;               // a player 5 m south, looking at it
//   heed::heed_pass(f.tick, f.people, p);
//   f.calls();                                         // the `PersonCall`s sent so far
//
// Header only: the tests that use it link the rules' test library for the town.
#pragma once

#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/plans.hpp"
#include "ov_sim/records/heed.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/people/day.hpp"
#include "ov_sim/systems/people/route.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace ov_sim::testing {

// An empty flat world with the solids a test gives.
class SolidsWorld : public EmptyWorld {
 public:
  void solids_near(double x, double z, double r, std::vector<ground::Solid>& out) const override {
    out.clear();
    for (const ground::Solid& s : solids) {
      const double reach = s.radius + r;
      if ((s.x - x) * (s.x - x) + (s.z - z) * (s.z - z) < reach * reach) out.push_back(s);
    }
  }
  std::vector<ground::Solid> solids;
};

// A standing solid of radius `radius` at (x, z), from the ground up.
inline ground::Solid post_at(double x, double z, double radius) {
  ground::Solid s;
  s.x = x;
  s.z = z;
  s.radius = radius;
  s.base = -10.0;
  s.top = 10.0;
  return s;
}

class PeopleTickFixture {
 public:
  explicit PeopleTickFixture(std::shared_ptr<const ov_realm::Realm> realm = ov_rules::sample::town_realm()) {
    ov_sim::plans::reset_plans_for_realm(plans, std::move(realm));
    jobs.reset(std::make_shared<const systems::people::route::InteriorViews>(plans.plan_context()->view));
    tick.world = &world;
    tick.open_doors = &doors;
    tick.plans = &plans;
    tick.days = &days;
    tick.path_jobs = &jobs;
    tick.view = plans.plan_context()->view.get();
    tick.solids = &solids;
    tick.events = &events;
    tick.now = 30'000;
    at_hour(12.0);
  }
  PeopleTickFixture(const PeopleTickFixture&) = delete;
  PeopleTickFixture& operator=(const PeopleTickFixture&) = delete;

  const ov_realm::Realm& realm() const { return tick.realm(); }

  // Sets the people's hour (4..28 or 0..24) and the clock's day phase to the same time of day.
  void at_hour(double hour) {
    tick.hour = hour;
    const double phase = (hour - 24.0) / 24.0 + 0.73;
    tick.day_phase = phase - std::floor(phase);
  }

  // Realm person `realm_index` standing outdoors at (x, z) in its home place, facing `heading`.
  systems::people::Person person(std::uint32_t realm_index, double x, double z, double heading = 0.0) const {
    systems::people::Person p;
    p.realm_index = realm_index;
    p.place = static_cast<std::int32_t>(realm().persons[realm_index].place);
    p.x = x;
    p.z = z;
    p.heading = heading;
    return p;
  }

  // Adds a player with body id 1, 2, ... at (x, z) looking north (−z); the reference lasts until the
  // next `player`.
  systems::people::PlayerSighting& player(double x, double z) {
    systems::people::PlayerSighting s;
    s.x = x;
    s.z = z;
    s.forward_z = -1.0;
    s.body = static_cast<std::uint32_t>(sightings.size() + 1);
    sightings.push_back(s);
    tick.sightings = sightings;
    return sightings.back();
  }
  // Re-points the tick at `sightings` after a test changed the list.
  void players_changed() { tick.sightings = sightings; }

  // The calls of type E sent so far.
  template <class E>
  std::vector<E> sent() const {
    std::vector<E> out;
    for (const events::Event& e : events.log) {
      if (const E* value = e.get<E>()) out.push_back(*value);
    }
    return out;
  }
  std::vector<systems::people::PersonCall> calls() const { return sent<systems::people::PersonCall>(); }

  ov_sim::plans::Plans plans;
  systems::people::plans::Days days;
  systems::people::route::PathJobs jobs;
  SolidsWorld world;
  ground::OpenDoors doors;
  std::vector<ground::Solid> solids;
  std::vector<systems::people::PlayerSighting> sightings;
  events::Events events;
  systems::people::People people;
  systems::people::PeopleTick tick;
};

}  // namespace ov_sim::testing
