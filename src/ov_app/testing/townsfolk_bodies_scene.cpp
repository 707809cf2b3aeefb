/*
 * Puts five persons of a sample realm in a row and draws them once on the body models, for a
 * picture to be checked. The realm is built once per program, while the models are loaded once per
 * world and found again through its resources. Each person gets a dress request, trial dresses
 * pick who fills which place, and only then are the requests handed to the presenter, stepped and
 * drawn. Body slots must be filled before the presenter is bound to them, and the presenter must
 * be in the world before the draw pushes it.
 */
#include "ov_app/testing/townsfolk_bodies_scene.hpp"

#include "ov_app/present/models/gpu.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/people/bodies.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/sample/sample_beasts.hpp"
#include "ov_app/sample/sample_knight.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/testing/boat_scene.hpp"
#include "ov_app/testing/figures_scene.hpp"
#include "ov_app/testing/figures_step.hpp"
#include "ov_app/testing/ready_models.hpp"
#include "ov_assets/sample/model_glb.hpp"
#include "ov_base/fatal.hpp"
#include "ov_render/face/figures.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_rules/people/realm.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::testing {

namespace {

// The sample realm with its town's first building kept as a general store by the town's first household,
// viewed once for the program: the dress requests borrow its texts.
const std::shared_ptr<const ov_rules::people::realm::PeopleRealm>& store_town() {
  // The pointer is allocated and never deleted, so texts borrowed from the view stay valid even
  // while other statics are destroyed at exit.
  static const auto& view = *new std::shared_ptr<const ov_rules::people::realm::PeopleRealm>([] {
    ov_realm::Realm realm = sample::sample_people_realm();
    realm.strings.emplace_back("general store");
    ov_realm::RealmBuilding& store = realm.buildings.at(realm.places.at(0).first_building);
    // Trades name their text by index, so this points at the string appended two lines above.
    store.trade = static_cast<std::uint32_t>(realm.strings.size() - 1);
    store.flag_0 = true;
    for (ov_realm::Household& household : realm.households) {
      // Only the first household of place 0 that has members is changed; the loop breaks after it.
      if (household.place != 0 || household.members.empty()) continue;
      household.value_d = 0;  // keeps building 0
      household.flag = false;
      for (const std::uint32_t m : household.members)
        realm.persons.at(m).age = std::max<std::uint8_t>(realm.persons.at(m).age, 1);
      break;
    }
    return ov_rules::people::realm::PeopleRealm::create(std::make_shared<const ov_realm::Realm>(std::move(realm)));
  }());
  return view;
}

}  // namespace

TownsfolkBodiesShot draw_townsfolk_bodies(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                          const std::array<double, 4>& clear, int frames) {
  TownsfolkBodiesShot shot;
  // A world may be drawn into again: the old presenter goes first, and a fresh one is inserted
  // after stepping.
  if (play_world.get_resource<game::TownFigures>() != nullptr) play_world.remove_resource<game::TownFigures>();
  // A registry already in the world skips the whole block, so the body slots bound below must have
  // come with it.
  if (play_world.get_resource<models::ModelRegistry>() == nullptr) {
    models::ModelRegistry registry = models::new_registry(std::nullopt);
    ready_sample_model(registry, people::kBodyTable[0], ov_assets::sample::model_glb(sample::man_model()));
    for (const std::string_view name : sample::kSampleKnight)
      ready_sample_model(registry, name, sample::sample_knight(name));
    ready_sample_model(registry, people::kBodyTable[3], sample::sample_child(people::kBodyTable[3]));
    play_world.insert_resource(std::move(registry));
    ov_render::models::Models& drawn_models = ov_render::renderer_models(renderer);
    // The renderer's model state starts anew along with the new registry, before the hand-over is
    // gathered and prepared.
    drawn_models.state = ov_render::models::model_state();
    ov_render::models::HandOver target;
    models::sync_models(play_world, target);
    ov_render::prepare_models(renderer, target);
    people::BodyModels bodies;
    bodies.requested = true;
    std::optional<std::vector<people::BodySlot>> slots =
        people::fill_body_slots(play_world.resource_mut<models::ModelRegistry>());
    if (!slots) ov_base::fatal("the sample body models did not load");
    bodies.slots = std::move(*slots);
    bodies.set = true;
    play_world.insert_resource(std::move(bodies));
  }

  game::TownFigures town;
  // This shared pointer has an empty owner: it points at the program's clips without counting or
  // freeing them.
  town.people = people::make_people(
      std::shared_ptr<const ov_anim::PeopleClips>(std::shared_ptr<void>{}, &people::people_clips()));
  if (!people::bind_people_bodies(play_world, town.people)) ov_base::fatal("the sample body models did not bind");

  // The row's persons, the first of the realm of each kind: a grown man, a grown woman and a child on their
  // own bodies, the store's keeper and a craftsman.
  const ov_rules::people::realm::PeopleRealm& view = *store_town();
  std::vector<people::dress::DressRequest> requests;
  const auto count = static_cast<std::uint32_t>(view.realm().persons.size());
  // Request i belongs to person i of the realm; the row and the station below index the requests
  // that way.
  for (std::uint32_t i = 0; i < count; ++i) requests.push_back(people::dress::dress_request(view, i));
  std::array<std::optional<std::uint32_t>, 5> row;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Keeper and craftsman are picked before the bodies, and `continue` keeps a person from
    // filling two places. Once a place is taken, later craftsmen can still become the grown man or
    // woman.
    if (!row[3] && requests[i].shop == "general store") {
      row[3] = i;
      continue;
    }
    if (!row[4] && requests[i].role == static_cast<std::uint8_t>(ov_rules::people::realm::Role::Craftsman)) {
      row[4] = i;
      continue;
    }
    // This dress is only a trial to learn the body row, age class and sex.
    people::Dress dress = people::make_dress(requests[i], 0);
    people::dress_body(town.people, dress);
    const bool grown = dress.age_class == 1;
    if (!row[0] && dress.row == 1 && grown && !dress.female) row[0] = i;
    if (!row[1] && dress.row == 2 && grown) row[1] = i;
    if (!row[2] && dress.row == 3) row[2] = i;
  }
  for (std::size_t k = 0; k < row.size(); ++k) {
    if (!row[k]) ov_base::fatal("the sample realm has no person for place {} of the bodies' row", k);
    shot.persons[k] = *row[k];
  }
  // The craftsman's station: a saw bench a metre to his right.
  requests[shot.persons[4]].station = people::dress::Station{1, kBodiesRowX[4] + 1.0, kBodiesRowZ, "saw"};
  people::take_plans(town.people, &view, std::move(requests));

  const double pi = std::acos(-1.0);
  std::vector<ov_sim::view::PersonView> views(row.size());
  for (std::size_t k = 0; k < row.size(); ++k) {
    ov_sim::view::PersonView& v = views[k];
    v.realm_index = shot.persons[k];
    v.x = kBodiesRowX[k];
    v.z = kBodiesRowZ;
    v.heading = pi;
    v.settled = k == 4 ? 0 : 1;
    v.act = k == 3 ? 38 : k == 4 ? 2 : 0;
  }
  // The views in person order, as the game hands them over.
  std::sort(views.begin(), views.end(), [](const auto& a, const auto& b) { return a.realm_index < b.realm_index; });
  people::PeopleFrame frame;
  frame.dt = 1.0 / 30.0;
  frame.views = views;
  frame.workers = 0;
  // The default 12 frames make 0.4 s of play; with 0 the presenter is drawn without having been
  // stepped.
  for (int f = 0; f < frames; ++f) people::sync_people(town.people, frame);
  // The push callback gets only the world, so the stepped presenter must be moved in before
  // drawing.
  play_world.insert_resource(std::move(town));
  shot.view = draw_pushed_figures(renderer, play_world, clear, {0.0f, 1.0f, 0.5f}, {0.0f, 0.85f, -5.0f}, 0.8f,
                                  [](ov_ecs::World& world, ov_render::Renderer& r) {
                                    people::push_people(world, LentFigures(r));
                                  });
  return shot;
}

}  // namespace ov_app::testing
